// The warehouse main window's tools on a prepared year: the archive copy (the
// pending change reaching the archive, a missing NrRejMc.db, twice a day, the
// shutdown's hook), the emergency reindex (a damaged table from its mirror or
// backup, lines without a header), the CSV export, and the commands the main
// window offers.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <fstream>

#include "MagFixture.h"
#include "ToolsSupport.h"
#include "core/SharedProcedures.h"
#include "platform/os/Registry.h"
#include "platform/os/Launch.h"
#include "shared/DateRangeDialog.h"
#include "shared/YearList.h"
#include "warehouse/MagJpk.h"
#include "warehouse/TJPK_MAG_O.h"
#include "support/ScriptedUi.h"
#include <QLineEdit>
#include <QPushButton>
#include "warehouse/MagExport.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagYearTools.h"
#include "warehouse/TOFRokZbM.h"
#include "warehouse/WarehouseYear.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;

namespace {

struct Window : qz::core::MainWindowPort {};

class MagTools : public qz::test::MagFixture {
protected:
    void Prepare() {
        UseWarehouse("WZOR", 2019, 1);
        Hooks().installSystemData();
        {
            qz::test::RecordingMessages quiet;
            TOFRokZbM prep;
            ASSERT_TRUE(prep.Report().Succeeded());
        }
        const std::string common = (Mag() / "WZOR" / "WSPOLNY").string();
        if (!Table::Exists(common, "Lataks_m.db")) {
            Table::Create(common, qz::shared::YearListLayout(qz::shared::WarehouseYears()));
            Table years;
            years.Open(common, "Lataks_m.db");
            years.Append();
            years.SetField("Rok", Value(2019));
            years.Post();
        }
    }
    // The year open with one booked receipt of two lines and one unbooked issue in January.
    void OpenWithDocuments() {
        qz::test::RecordingMessages quiet;
        ASSERT_TRUE(OpenWarehouseYearData(window));
        qz::warehouse::Mag().DataEventsEnabled = true;
        TdmMain& dm = AppDataModule();
        auto header = [&](int lp, const char* dowod, int booked, const char* text) {
            dm.cdsKPRnagT.Append();
            dm.cdsKPRnagT.FieldByName("NRLP").SetValue(Value(lp));
            dm.cdsKPRnagT.FieldByName("NRLPDATA").SetValue(Value(lp));
            dm.cdsKPRnagT.FieldByName("DOWOD").SetValue(Value(dowod));
            dm.cdsKPRnagT.FieldByName("DATAD").SetValue(Value("2019-01-15"));
            dm.cdsKPRnagT.FieldByName("KSIEGN").SetValue(Value(booked));
            dm.cdsKPRnagT.FieldByName("TEKST").SetValue(Value(text));
            dm.cdsKPRnagT.FieldByName("D1NETTO22").SetValue(Value(30.0));
            dm.cdsKPRnagT.Post();
        };
        header(101, "20-01-00001-ZKP", 1, "A;B&C");
        for (int i = 1; i <= 2; ++i) {
            dm.cdsNotyM.Append();
            dm.cdsNotyM.FieldByName("IDNOTY").SetValue(Value(100 + i));
            dm.cdsNotyM.FieldByName("LP").SetValue(Value(i));
            dm.cdsNotyM.FieldByName("NAZWA").SetValue(Value("Towar \"X\""));
            dm.cdsNotyM.FieldByName("ILOSC").SetValue(Value(1.0));
            dm.cdsNotyM.FieldByName("CENA").SetValue(Value(15.0));
            dm.cdsNotyM.FieldByName("DATA").SetValue(Value("2019-01-15"));
            dm.cdsNotyM.Post();
        }
        header(102, "10-01-00001-WZ", 0, "Wydanie");
    }
    std::string Y() const { return Year("WZOR", 2019).string(); }
    std::string Archive() const { return (Mag() / "WZOR" / "ARCHIWUM" / "2019" / "2019-11-15").string(); }
    static std::int64_t Booked(const std::string& folder, const char* dowod) {
        Table t;
        t.Open(folder, "Magnag.db");
        if (!t.Locate("DOWOD", {Value(dowod)})) return -1;
        return t.FieldByName("KSIEGN").AsInt();
    }
    static void Garbage(const std::string& folder, const char* file) {
        Table::Delete(folder, file);
        std::ofstream(fs::path(folder) / file, std::ios::trunc) << "this is not a table";
    }

    Window window;
};

}  // namespace

TEST_F(MagTools, ArchiveTakesThePendingChangeReplacesTheDaysCopyAndSkipsAMissingCounterTable) {
    Prepare();
    Table::Delete(Y(), "NrRejMc.db");
    OpenWithDocuments();
    TdmMain& dm = AppDataModule();
    {
        qz::test::RecordingMessages messages;
        messages.answers = {true};
        LargeBtnNarzArchiwumClick(window);
        ASSERT_EQ(messages.shown.size(), 2u) << messages.All();
        EXPECT_NE(messages.shown[0].text.find("Czy chcesz wykonać archiwizowanie"), std::string::npos);
        EXPECT_NE(messages.shown[1].text.find("Archiwizacja zbiorów zakończona."), std::string::npos);
    }
    EXPECT_EQ(Booked(Archive(), "10-01-00001-WZ"), 0) << "the pending header reached the archive";
    for (const char* f : {"Magnag.db", "Notym.db", "Kontab.db", "Klienci.db", "Fakt_kontrahn.db"})
        EXPECT_TRUE(Table::Exists(Archive(), f)) << f;
    EXPECT_FALSE(Table::Exists(Archive(), "NrRejMc.db"));
    ASSERT_TRUE(dm.cdsKPRnagT.Active()) << "the year is open again";

    // A K-cell toggle left pending, then the second archive of the day.
    ASSERT_TRUE(dm.cdsKPRnagT.Locate("DOWOD", {Value("10-01-00001-WZ")}));
    dm.cdsKPRnagT.Edit();
    dm.cdsKPRnagT.FieldByName("KSIEGN").SetValue(Value(1));
    dm.cdsKPRnagT.Post();
    {
        qz::test::RecordingMessages messages;
        messages.answers = {true};
        LargeBtnNarzArchiwumClick(window);
    }
    EXPECT_EQ(Booked(Archive(), "10-01-00001-WZ"), 1) << "the second copy replaced the first";
    EXPECT_EQ(Booked(Y(), "10-01-00001-WZ"), 1) << "and the year's own table has it";

    // No: nothing is archived, nothing saved.
    qz::test::RecordingMessages messages;
    messages.answers = {false};
    LargeBtnNarzArchiwumClick(window);
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(MagTools, ShutdownArchiveQuestionRunsTheArchiveThroughTheHook) {
    Prepare();
    OpenWithDocuments();
    WarehouseHooks hooks = Hooks();
    hooks.archiveYear = [] { TOidxArchM archive; };
    SetWarehouseHooks(hooks);
    qz::test::RecordingMessages messages;
    messages.answers = {true};
    WarehouseShutdown(window);
    EXPECT_EQ(messages.Count("Archiwizacja zbiorów zakończona."), 1) << messages.All();
    EXPECT_EQ(Booked(Archive(), "20-01-00001-ZKP"), 1);
}

TEST_F(MagTools, ReindexRestoresADamagedTableFromItsMirrorElseFromTheBackup) {
    Prepare();
    OpenWithDocuments();
    SaveWarehouseYearData();  // writes the mirrors
    Garbage(Y(), "Magnag.db");
    {
        qz::test::RecordingMessages messages;
        EXPECT_FALSE(OpenWarehouseYearData(window));
        messages.answers = {true};
        AwaryjneindeksClick(window);
        EXPECT_EQ(messages.Count("Po zakończonej indeksacji - zakończ i uruchom program ponownie."), 1) << messages.All();
        EXPECT_EQ(messages.Count("Indeksacja zbiorów zakończona."), 1);
    }
    EXPECT_FALSE(qz::warehouse::Mag().DataEngineFailed);
    EXPECT_EQ(Booked(Y(), "20-01-00001-ZKP"), 1);
    EXPECT_TRUE(fs::exists(fs::path(Y()) / "kopiacdsKPRnagT.xml"));
    EXPECT_TRUE(AppDataModule().cdsKPRnagT.Active()) << "the year is open again";

    // Without the mirror the backup serves.
    {
        qz::test::RecordingMessages quiet;
        SaveWarehouseYearData();
    }
    fs::remove(fs::path(Y()) / "cdsKPRnagT.xml");
    Garbage(Y(), "Magnag.db");
    qz::test::RecordingMessages messages;
    messages.answers = {true};
    TOFaktidxM reindex;
    EXPECT_EQ(Booked(Y(), "10-01-00001-WZ"), 0) << messages.All();
    EXPECT_FALSE(qz::warehouse::Mag().DataEngineFailed);
}

TEST_F(MagTools, LinesWithoutAHeaderAreDeletedOrGetOne) {
    Prepare();
    auto orphans = [&] {
        Table lines;
        lines.Open(Y(), "Notym.db");
        for (int i = 1; i <= 3; ++i) {
            lines.Append();
            lines.SetField("IDNOTY", Value(900 + i));
            lines.SetField("DOWOD", Value("20-02-00009-ZKP"));
            lines.SetField("LP", Value(i));
            lines.SetField("DATA", Value("2019-02-03"));
            lines.Post();
        }
    };
    auto count = [&](const char* file, const char* dowod) {
        Table t;
        t.Open(Y(), file);
        int n = 0;
        for (t.First(); !t.Eof(); t.Next()) n += t.FieldByName("DOWOD").AsString() == dowod;
        return n;
    };
    orphans();
    {
        qz::test::RecordingMessages messages;
        messages.answers = {true, true, true};
        TOFaktidxM reindex;
        EXPECT_EQ(messages.Count("Czy usunąć nadmiarowy rekord"), 3) << messages.All();
    }
    EXPECT_EQ(count("Notym.db", "20-02-00009-ZKP"), 0);
    orphans();
    qz::test::RecordingMessages messages;
    messages.answers = {false};
    TOFaktidxM reindex;
    EXPECT_EQ(messages.Count("Czy usunąć nadmiarowy rekord"), 1);
    EXPECT_EQ(count("Notym.db", "20-02-00009-ZKP"), 3);
    EXPECT_EQ(count("Magnag.db", "20-02-00009-ZKP"), 1);
    Table h;
    h.Open(Y(), "Magnag.db");
    ASSERT_TRUE(h.Locate("DOWOD", {Value("20-02-00009-ZKP")}));
    EXPECT_EQ(h.FieldByName("DATAD").AsString(), "2019-02-03");
    EXPECT_EQ(h.FieldByName("KSIEGN").AsInt(), 0);
    EXPECT_EQ(h.FieldByName("DSTRANSPOZ").AsString(), "000");
}

TEST_F(MagTools, CsvExportOfTheMonth) {
    Prepare();
    OpenWithDocuments();
    TdmMain& dm = AppDataModule();
    dm.cdsKPRnagT.SetFilter("[DATAD] = '2019-01*'");
    dm.cdsKPRnagT.SetFiltered(true);
    // The month holds only the two documents of the test.
    if (dm.cdsKPRnagT.Locate("DOWOD", {Value("00-00-00000-BO")})) dm.cdsKPRnagT.Delete();
    qz::test::RecordingMessages messages;
    const auto lines = WarehouseCsvLines(dm.cdsKPRnagT, dm.cdsNotyM);
    ASSERT_EQ(messages.Count("Niezaksięgowany dowód : 10-01-00001-WZ"), 1) << messages.All();
    EXPECT_EQ(messages.shown.size(), 1u) << messages.All();
    const std::vector<std::string>& rows = lines;
    ASSERT_EQ(rows.size(), 4u) << "title, the document and its two lines";
    EXPECT_EQ(rows[0], kWarehouseCsvTitle);
    EXPECT_EQ(rows[1], "101;20-01-00001-ZKP;2019-01-15;01;ABC;;;;;;;;;;;;0;0;; ;;30;0;30;");
    EXPECT_EQ(rows[2], ";;;;;1;;15;1;15;;0;15;;Towar X;;;;;;;;;;");
    for (const auto& r : lines) EXPECT_EQ(std::count(r.begin(), r.end(), ';'), 24) << r;
}

TEST_F(MagTools, MainWindowCommandsAreEnabled) {
    TfrmMain w(false);
    InstallWarehouseTools(w);
    for (const char* n : {"dxBarLargeButJPK_MAG", "FAKTEksport", "Awaryjneindeks", "LargeBtnNarzArchiwum",
                          "PopEksportujdoExcelaCSV", "PopEksportujdoExcela", "PopExcel", "PopExcelOld", "PopNotyExcel",
                          "PopNotyExcelOld", "RibkaHelpButton", "PomocOnline1", "StronaGlowna", "SkinChooserGaleriaSkorek"}) {
        ASSERT_NE(w.Command(n), nullptr) << n;
        EXPECT_TRUE(w.Command(n)->isEnabled()) << n;
    }
    EXPECT_EQ(w.Command("FAKTEksport")->text().toStdString(), "Eksport do pro&gramu QZ..");
    EXPECT_EQ(w.Command("dxBarLargeButJPK_MAG")->text().toStdString(), "Varoror - &JPK_MAG (1)");
    EXPECT_EQ(WarehouseHelpAddress(), "https://pomoc.qztek.pl/varoror/wstep.html");
}

// "Plik pomocy" opens the help's start page; a help kept in a local folder
// without its start file, or a page that cannot be opened, is told.
TEST_F(MagTools, HelpFileButtonOpensTheHelpOrSaysWhyNot) {
    TfrmMain w(false);
    InstallWarehouseTools(w);
    QAction* help = w.Command("BtnPlikPomocy");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isEnabled());
    EXPECT_EQ(help->text().toStdString(), "Plik pomocy");
    std::vector<std::string> opened;
    bool opens = true;
    const auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return opens;
    });
    help->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"https://pomoc.qztek.pl/varoror/wstep.html"});

    const std::string local = (folder.Path() / "pomoc").string() + "/";
    qz::os::Registry::WriteString("\\Software\\Varoror\\Linki\\", "Pomoc", local);
    {
        qz::test::ScriptedMessages m;
        m.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak pliku pomocy : " + local + "wstep.html");
        help->trigger();
        EXPECT_TRUE(m.Verify());
    }
    std::filesystem::create_directories(local);
    std::ofstream(local + "wstep.html") << "<html></html>";
    help->trigger();
    EXPECT_EQ(opened.back(), "file://" + local + "wstep.html");

    qz::os::Registry::WriteString("\\Software\\Varoror\\Linki\\", "Pomoc", "https://pomoc.example/");
    opens = false;
    {
        qz::test::ScriptedMessages m;
        m.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Nie można otworzyć pomocy : https://pomoc.example/wstep.html");
        help->trigger();
        EXPECT_TRUE(m.Verify());
    }
    qz::os::SetOpenHook(previous);
}

TEST_F(MagTools, JpkCommandWritesTheHandOffAndOpensTheForm) {
    Prepare();
    OpenWithDocuments();
    auto& c = qz::warehouse::Mag();
    c.DateOrderIsYmd = false;
    c.DateSeparator = ".";
    const std::string system = (Mag() / "SYSTEM").string();
    if (!Table::Exists(system, "Maguzytk.db")) qz::test::WriteTable(system, "Maguzytk.db", {{{"FOLDER", Value("WZOR")}}});
    qz::test::RecordingMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("TDataQueryDlgM", [](QDialog& d) {
        auto& q = dynamic_cast<qz::shared::DateQueryDialog&>(d);
        q.OkBtn()->click();
        return q.result();
    });
    bool written = false;
    dialogs.ExpectForm("JPK_MAG_O", [&](QDialog& d) {
        auto& f = dynamic_cast<TJPK_MAG_O&>(d);
        f.UtworzBtn->click();
        f.WykonajBtn->click();
        written = f.LastOutcome().written;
        f.CancelBtn->click();
        return 0;
    });
    JpkMagCommand([&] { RunJpkMagForm(nullptr); });
    EXPECT_GE(messages.Count("Brak"), 1) << "the start company's data are incomplete: " << messages.All();
    EXPECT_FALSE(written);
}

TEST_F(MagTools, ReindexAnsweredNoStillSavesAndReopensTheYear) {
    Prepare();
    OpenWithDocuments();
    qz::test::RecordingMessages messages;
    messages.answers = {false};
    AwaryjneindeksClick(window);
    EXPECT_EQ(messages.shown.size(), 2u) << messages.All();
    EXPECT_EQ(Booked(Y(), "20-01-00001-ZKP"), 1) << "the pending documents were saved";
    EXPECT_TRUE(AppDataModule().cdsKPRnagT.Active());
    EXPECT_TRUE(qz::warehouse::Mag().DataEventsEnabled);
}

TEST_F(MagTools, ReceiptExportFormAsksThePeriodAndTheFile) {
    Prepare();
    OpenWithDocuments();
    auto& c = qz::warehouse::Mag();
    c.DateOrderIsYmd = true;
    c.DateSeparator = "-";
    qz::test::RecordingMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("TDataQueryDlgM", [](QDialog& d) {
        auto& q = dynamic_cast<qz::shared::DateQueryDialog&>(d);
        q.FromEdit()->setText("2019-01-01");
        q.ToEdit()->setText("2019-01-31");
        q.OkBtn()->click();
        return q.result();
    });
    dialogs.ExpectSaveFile((folder.Path() / "wzor_m_imp.txt").string());
    TOEksportM form;
    EXPECT_EQ(form.windowTitle().toStdString(), c.ProgramTitle + "  Eksport z programu VAROROR za: 2019 r.  dla : WZOR");
    form.ZrobExporttBtn->click();
    ASSERT_EQ(dialogs.FileRequests().size(), 1u);
    EXPECT_EQ(dialogs.FileRequests()[0].fileName, "WZOR_M_IMP.TXT");
    EXPECT_EQ(dialogs.FileRequests()[0].initialFolder, folder.Str() + "/RQ/-PARAM-");
    const std::string text = qz::test::ReadWhole((folder.Path() / "WZOR_M_IMP.txt").string());
    EXPECT_NE(text.find("[12]00001;\r\n[13]ZKP;\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("10-01"), std::string::npos);
    EXPECT_FALSE(c.ReportDataEmpty);
    EXPECT_EQ(messages.Count("należy importować z programu QZ."), 1) << messages.All();
}
