// The warehouse main window's tools on a prepared year: the archive copy (the
// pending change reaching the archive, a missing NrRejMc.db, twice a day, the
// shutdown's hook), the emergency reindex (a damaged table from its mirror or
// backup, lines without a header), the CSV export, and the commands the main
// window offers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <filesystem>
#include <fstream>
#include <map>

#include "MagFixture.h"
#include "ToolsSupport.h"
#include "core/SharedProcedures.h"
#include "platform/os/Registry.h"
#include "platform/os/Launch.h"
#include "shared/DateRangeDialog.h"
#include "shared/YearList.h"
#include "warehouse/MagJpk.h"
#include "warehouse/TJPK_MAG_O.h"
#include "support/FolderSnapshot.h"
#include "support/ScriptedUi.h"
#include <QLineEdit>
#include <QPushButton>
#include "warehouse/MagExport.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagStartup.h"
#include "warehouse/MagYearTools.h"
#include "warehouse/TODowMag.h"
#include "warehouse/TOFRokZbM.h"
#include "warehouse/WarehouseYear.h"
#include "platform/os/NumberText.h"
#include "shared/TORokH.h"
#include "support/ScriptedUi.h"
#include <sqlite3.h>

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;

namespace {

// Stands in for the main window and keeps the last state set for a command. The tests read it with
// at(), which throws for a name that was never set, so a check also proves that the code under
// test touched that command.
struct Window : qz::core::MainWindowPort {
    std::map<std::string, bool> enabled;
    void SetCommandEnabled(const std::string& name, bool on) override { enabled[name] = on; }
};

using qz::test::TableFiles;

class MagTools : public qz::test::MagFixture {
protected:
    // Builds the warehouse WZOR for 2019 on disk without leaving it open. The assertion inside
    // ends only this helper when it fails, not the test that called it.
    void Prepare() {
        UseWarehouse("WZOR", 2019, 1);
        Hooks().installSystemData();
        {
            // The recorder lives only in this block, so messages from preparing the year do not
            // mix with those a test counts later.
            qz::test::RecordingMessages quiet;
            TOFRokZbM prep;
            ASSERT_TRUE(prep.Report().Succeeded());
        }
        const std::string common = (Mag() / "WZOR" / "WSPOLNY").string();
        // The year list is created only where it is absent, with 2019 as its one row; a list that
        // is already there is left as it stands.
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
        // The records are posted to the open datasets and nothing here saves them. Tests rely on
        // that: a document later found in a table on disk got there through the command under
        // test.
        qz::test::RecordingMessages quiet;
        ASSERT_TRUE(OpenWarehouseYearData(window));
        qz::warehouse::Mag().DataEventsEnabled = true;
        TdmMain& dm = AppDataModule();
        // Both documents share this shape and differ in number, booking flag and text. The net
        // amount 30 matches the receipt's two lines of 1 x 15; the issue carries the same 30
        // although it has no lines.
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
        // The semicolon and the ampersand are there for the CSV test, which expects this text to
        // come out as ABC. The quotes in the goods name below serve the same purpose.
        header(101, "20-01-00001-ZKP", 1, "A;B&C");
        for (int i = 1; i <= 2; ++i) {
            // The lines set no DOWOD themselves. They are appended right after the receipt's
            // header was posted, while it is the current record, and the CSV test finds them under
            // that receipt; appending the issue's header first would change the current record.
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
    // The last folder is the day of the archive, fixed here as 2019-11-15, so the path holds only
    // while the program takes that as its current day. Two archives on that day share the folder.
    std::string Archive() const { return (Mag() / "WZOR" / "ARCHIWUM" / "2019" / "2019-11-15").string(); }
    // Reads the table in the given folder, not the open dataset, so it shows what was really
    // saved. The result is 1 for booked, 0 for unbooked and -1 when the document is not there, so
    // expecting 0 also proves that the row exists.
    static std::int64_t Booked(const std::string& folder, const char* dowod) {
        Table t;
        t.Open(folder, "Magnag.db");
        if (!t.Locate("DOWOD", {Value(dowod)})) return -1;
        return t.FieldByName("KSIEGN").AsInt();
    }
    // Replaces the table with a short text under the same name. The file is still present but
    // cannot be read as a table, which is a different case from a missing file.
    static void Garbage(const std::string& folder, const char* file) {
        Table::Delete(folder, file);
        std::ofstream(fs::path(folder) / file, std::ios::trunc) << "this is not a table";
    }

    Window window;
};

}  // namespace

TEST_F(MagTools, ArchiveTakesThePendingChangeReplacesTheDaysCopyAndSkipsAMissingCounterTable) {
    Prepare();
    // The table is removed before the year is opened, so both the opening and the archive have to
    // manage without it.
    Table::Delete(Y(), "NrRejMc.db");
    OpenWithDocuments();
    TdmMain& dm = AppDataModule();
    {
        qz::test::RecordingMessages messages;
        // One answer is enough: the first message is the question, the second only reports the
        // end.
        messages.answers = {true};
        LargeBtnNarzArchiwumClick(window);
        ASSERT_EQ(messages.shown.size(), 2u) << messages.All();
        EXPECT_NE(messages.shown[0].text.find("Czy chcesz wykonać archiwizowanie"), std::string::npos);
        EXPECT_NE(messages.shown[1].text.find("Archiwizacja zbiorów zakończona."), std::string::npos);
    }
    EXPECT_EQ(Booked(Archive(), "10-01-00001-WZ"), 0) << "the pending header reached the archive";
    for (const char* f : {"Magnag.db", "Notym.db", "Kontab.db", "Klienci.db", "Fakt_kontrahn.db"})
        EXPECT_TRUE(Table::Exists(Archive(), f)) << f;
    // The missing table neither stops the copy nor appears in the archive as an empty one.
    EXPECT_FALSE(Table::Exists(Archive(), "NrRejMc.db"));
    ASSERT_TRUE(dm.cdsKPRnagT.Active()) << "the year is open again";

    // A K-cell toggle left pending, then the second archive of the day.
    ASSERT_TRUE(dm.cdsKPRnagT.Locate("DOWOD", {Value("10-01-00001-WZ")}));
    // The booking flag goes from 0 to 1 in the dataset only. The first archive holds 0, so finding
    // 1 there afterwards shows both that the edit was saved and that the day's copy was
    // overwritten.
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
    // After No only the question itself is recorded; the closing message of a finished archive
    // would make the count 2.
    messages.answers = {false};
    LargeBtnNarzArchiwumClick(window);
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(MagTools, ShutdownArchiveQuestionRunsTheArchiveThroughTheHook) {
    Prepare();
    OpenWithDocuments();
    WarehouseHooks hooks = Hooks();
    // Creating the object runs the archive, so the hook needs no further call. Only this hook is
    // replaced; the others stay as the fixture gave them.
    hooks.archiveYear = [] { TOidxArchM archive; };
    SetWarehouseHooks(hooks);
    qz::test::RecordingMessages messages;
    messages.answers = {true};
    WarehouseShutdown(window);
    EXPECT_EQ(messages.Count("Archiwizacja zbiorów zakończona."), 1) << messages.All();
    // The receipt was only posted before the shutdown, so its presence in the archive shows that
    // the pending documents were saved before the copy was made.
    EXPECT_EQ(Booked(Archive(), "20-01-00001-ZKP"), 1);
}

TEST_F(MagTools, ReindexRestoresADamagedTableFromItsMirrorElseFromTheBackup) {
    Prepare();
    OpenWithDocuments();
    SaveWarehouseYearData();  // writes the mirrors
    Garbage(Y(), "Magnag.db");
    {
        qz::test::RecordingMessages messages;
        // The damaged header table makes the opening fail, yet the reindex stays enabled. The
        // refusal for a lock held elsewhere, tested further down, disables it instead.
        EXPECT_FALSE(OpenWarehouseYearData(window));
        EXPECT_TRUE(window.enabled.at(kWarehouseReindexCommand)) << "the way out of the failed year";
        messages.answers = {true};
        AwaryjneindeksClick(window);
        EXPECT_EQ(messages.Count("Po zakończonej indeksacji - zakończ i uruchom program ponownie."), 1) << messages.All();
        EXPECT_EQ(messages.Count("Indeksacja zbiorów zakończona."), 1);
    }
    EXPECT_FALSE(qz::warehouse::Mag().DataEngineFailed);
    EXPECT_EQ(Booked(Y(), "20-01-00001-ZKP"), 1);
    // This is the backup that the second half depends on, so its existence is checked before the
    // mirror is removed.
    EXPECT_TRUE(fs::exists(fs::path(Y()) / "kopiacdsKPRnagT.xml"));
    EXPECT_TRUE(AppDataModule().cdsKPRnagT.Active()) << "the year is open again";

    // Without the mirror the backup serves.
    {
        qz::test::RecordingMessages quiet;
        SaveWarehouseYearData();
    }
    // With cdsKPRnagT.xml gone and the table unreadable, kopiacdsKPRnagT.xml is the remaining
    // source for the headers.
    fs::remove(fs::path(Y()) / "cdsKPRnagT.xml");
    Garbage(Y(), "Magnag.db");
    qz::test::RecordingMessages messages;
    // The procedure is created directly below, not through the command, so there is no save
    // beforehand that could write the removed mirror anew. The test therefore takes the lock
    // itself.
    ASSERT_TRUE(TakeWarehouseLock(window));
    messages.answers = {true};
    TOFaktidxM reindex;
    // The value 0 means that the unbooked issue came back from the backup; a rebuilt but empty
    // table would give -1.
    EXPECT_EQ(Booked(Y(), "10-01-00001-WZ"), 0) << messages.All();
    EXPECT_FALSE(qz::warehouse::Mag().DataEngineFailed);
}

TEST_F(MagTools, LinesWithoutAHeaderAreDeletedOrGetOne) {
    Prepare();
    ASSERT_TRUE(TakeWarehouseLock(window));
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
    // Counts by walking the whole table, since Locate would find only the first match. The
    // comparison adds 1 for a matching row and 0 otherwise.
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
        // Deletion is asked line by line, so three orphans need three answers.
        messages.answers = {true, true, true};
        TOFaktidxM reindex;
        EXPECT_EQ(messages.Count("Czy usunąć nadmiarowy rekord"), 3) << messages.All();
    }
    EXPECT_EQ(count("Notym.db", "20-02-00009-ZKP"), 0);
    orphans();
    qz::test::RecordingMessages messages;
    // One No is enough: it creates the header, and the other two lines then belong to an existing
    // document and raise no question.
    messages.answers = {false};
    TOFaktidxM reindex;
    EXPECT_EQ(messages.Count("Czy usunąć nadmiarowy rekord"), 1);
    EXPECT_EQ(count("Notym.db", "20-02-00009-ZKP"), 3);
    EXPECT_EQ(count("Magnag.db", "20-02-00009-ZKP"), 1);
    Table h;
    h.Open(Y(), "Magnag.db");
    ASSERT_TRUE(h.Locate("DOWOD", {Value("20-02-00009-ZKP")}));
    // The new header takes its date from the lines, 2019-02-03, and starts unbooked.
    EXPECT_EQ(h.FieldByName("DATAD").AsString(), "2019-02-03");
    EXPECT_EQ(h.FieldByName("KSIEGN").AsInt(), 0);
    EXPECT_EQ(h.FieldByName("DSTRANSPOZ").AsString(), "000");
}

TEST_F(MagTools, CsvExportOfTheMonth) {
    Prepare();
    OpenWithDocuments();
    TdmMain& dm = AppDataModule();
    // The asterisk matches the rest of the date, so the filter keeps the documents of January
    // 2019. The export is given this filtered dataset and follows its filter.
    dm.cdsKPRnagT.SetFilter("[DATAD] = '2019-01*'");
    dm.cdsKPRnagT.SetFiltered(true);
    // The month holds only the two documents of the test.
    if (dm.cdsKPRnagT.Locate("DOWOD", {Value("00-00-00000-BO")})) dm.cdsKPRnagT.Delete();
    qz::test::RecordingMessages messages;
    const auto lines = WarehouseCsvLines(dm.cdsKPRnagT, dm.cdsNotyM);
    // The unbooked issue is named in a message and left out of the rows, which is why only the
    // receipt and its lines follow the title.
    ASSERT_EQ(messages.Count("Niezaksięgowany dowód : 10-01-00001-WZ"), 1) << messages.All();
    EXPECT_EQ(messages.shown.size(), 1u) << messages.All();
    const std::vector<std::string>& rows = lines;
    ASSERT_EQ(rows.size(), 4u) << "title, the document and its two lines";
    EXPECT_EQ(rows[0], kWarehouseCsvTitle);
    // The text A;B&C appears as ABC. A semicolon left in it would add a separator and shift the
    // later columns. The amounts at the end come from the header's net of 30.
    EXPECT_EQ(rows[1], "101;20-01-00001-ZKP;2019-01-15;01;ABC;;;;;;;;;;;;0;0;; ;;30;0;30;");
    // The first line of the receipt: quantity 1 at price 15 gives the value 15, and the goods name
    // has lost its quotes.
    EXPECT_EQ(rows[2], ";;;;;1;;15;1;15;;0;15;;Towar X;;;;;;;;;;");
    // 24 separators make 25 columns, and the title must have as many as the document and line
    // rows.
    for (const auto& r : lines) EXPECT_EQ(std::count(r.begin(), r.end(), ';'), 24) << r;
}

TEST_F(MagTools, MainWindowCommandsAreEnabled) {
    // No year is prepared or opened here, so these commands must be enabled by the installation
    // alone.
    TfrmMain w(false);
    InstallWarehouseTools(w);
    // (The reindex follows the warehouse's lock: see TheReindexGoesWithTheWarehousesLock.)
    for (const char* n : {"dxBarLargeButJPK_MAG", "FAKTEksport", "LargeBtnNarzArchiwum",
                          "PopEksportujdoExcelaCSV", "PopEksportujdoExcela", "PopExcel", "PopExcelOld", "PopNotyExcel",
                          "PopNotyExcelOld", "RibkaHelpButton", "PomocOnline1", "StronaGlowna", "SkinChooserGaleriaSkorek"}) {
        // A missing command ends the test here, before the pointer is used on the next line.
        ASSERT_NE(w.Command(n), nullptr) << n;
        EXPECT_TRUE(w.Command(n)->isEnabled()) << n;
    }
    // The ampersand marks the keyboard mnemonic in Qt, so it is part of the action's text.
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
    // The hook records the address instead of starting a browser, and its result tells the program
    // whether the page opened. It refers to local variables, so the earlier hook is put back at
    // the end of the test.
    const auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return opens;
    });
    help->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"https://pomoc.qztek.pl/varoror/wstep.html"});

    // The trailing slash matters: the start page's name is appended directly, giving a path that
    // ends in pomoc/wstep.html.
    const std::string local = (folder.Path() / "pomoc").string() + "/";
    // The address is changed while the window stays open. The next click already uses it, so the
    // setting is read when the button is pressed, not when the window is built.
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
    // From here the hook reports failure. A web address has no local file to check, so the failed
    // opening itself must produce the message.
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
    // The user table gets a single row for WZOR, and only when the fixture has not already
    // supplied one.
    if (!Table::Exists(system, "Maguzytk.db")) qz::test::WriteTable(system, "Maguzytk.db", {{{"FOLDER", Value("WZOR")}}});
    qz::test::RecordingMessages messages;
    qz::test::ScriptedDialogs dialogs;
    // The period dialog comes first and is accepted as proposed; the form is scripted after it.
    // The casts are to references, so a dialog of another type throws instead of passing
    // unnoticed.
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
        // The outcome is read before the form is cancelled, while the form still exists.
        written = f.LastOutcome().written;
        f.CancelBtn->click();
        return 0;
    });
    JpkMagCommand([&] { RunJpkMagForm(nullptr); });
    EXPECT_GE(messages.Count("Brak"), 1) << "the start company's data are incomplete: " << messages.All();
    EXPECT_FALSE(written);
}

// The reindex goes with the warehouse's lock. While another program holds the
// warehouse the command is disabled, and the procedure (by the command or
// created) says the lock's warning and writes nothing: the other program's
// documents, saved through the tables it has open, stay. Once the warehouse opens
// under this program's lock the command is back, and the rebuild runs with the
// lock held from the save before it to the reopening after.
TEST_F(MagTools, TheReindexGoesWithTheWarehousesLock) {
    Prepare();
    OpenWithDocuments();
    {
        qz::test::RecordingMessages quiet;
        SaveWarehouseYearData();
    }
    const fs::path lock = Mag() / "WZOR" / "WSPOLNY" / "Openmag.log";
    // A lock from flock belongs to the open file description, so this second descriptor conflicts
    // with the program's own even within one process and can play the other program. LOCK_NB makes
    // a lock already held fail at once instead of hanging the test.
    const int other = ::open(lock.c_str(), O_RDWR);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The table stays open across the refused attempts. Had a rebuild put a new file in its place,
    // the row appended later through this handle would not show up in the folder.
    Table headers;  // the other program's headers
    headers.Open(Y(), "Magnag.db");
    {
        qz::test::RecordingMessages messages;
        EXPECT_FALSE(OpenWarehouseYearData(window));
        // Tells a refusal for the lock from a year that failed because of damaged tables; only the
        // latter leaves the reindex enabled.
        ASSERT_TRUE(YearRefusedForLock());
    }
    EXPECT_FALSE(window.enabled.at(kWarehouseReindexCommand));
    const auto before = TableFiles(Y());
    const std::string warning = qz::core::CompanyLockedText("WZOR", false);
    const std::function<void()> roads[] = {[&] { AwaryjneindeksClick(window); }, [] { TOFaktidxM reindex; }};
    for (const auto& road : roads) {
        qz::test::RecordingMessages messages;
        // Two answers are ready, so a rebuild that wrongly went ahead would not stop for want of
        // one. The single recorded message shows that no question was reached.
        messages.answers = {true, true};
        road();
        ASSERT_EQ(messages.shown.size(), 1u) << messages.All();
        EXPECT_EQ(messages.shown[0].caption, "Uwaga - Baza WZOR jest już otwarta.");
        EXPECT_EQ(messages.shown[0].text, warning);
        EXPECT_EQ(TableFiles(Y()), before);
        EXPECT_TRUE(qz::warehouse::Mag().DataEngineFailed);
    }
    headers.Append();
    headers.SetField("NRLP", Value(103));
    headers.SetField("DOWOD", Value("20-01-00002-ZKP"));
    headers.SetField("DATAD", Value("2019-01-20"));
    headers.SetField("KSIEGN", Value(1));
    headers.Post();
    headers.Close();
    EXPECT_EQ(Booked(Y(), "20-01-00002-ZKP"), 1);
    ::close(other);

    // Opened under this program's lock; the rebuild keeps the lock throughout.
    ReopenWarehouseYear(window);
    ASSERT_FALSE(qz::warehouse::Mag().DataEngineFailed);
    EXPECT_TRUE(window.enabled.at(kWarehouseReindexCommand));
    int rowsUnderLock = 0, rowsWithout = 0;
    // The hook is called for rows during the rebuild and sorts them by whether the lock is held at
    // that moment. A check only before and after would miss a lock dropped in between.
    TOFaktidxM::TestRowHook() = [&](const std::string&, int) {
        ++(qz::core::CompanyLock::Holds(lock.string()) ? rowsUnderLock : rowsWithout);
    };
    {
        qz::test::RecordingMessages messages;
        messages.answers = {true};
        AwaryjneindeksClick(window);
        EXPECT_EQ(messages.Count("Indeksacja zbiorów zakończona."), 1) << messages.All();
    }
    // The hook outlives this test and refers to its local counters, so it is cleared before they
    // go out of scope.
    TOFaktidxM::TestRowHook() = nullptr;
    // Without this check the zero below would also hold if the hook had not run at all.
    EXPECT_GT(rowsUnderLock, 0);
    EXPECT_EQ(rowsWithout, 0);
    // The receipt written by the other program is still there after the rebuild, so the rebuild
    // worked from the tables as they were last saved.
    EXPECT_EQ(Booked(Y(), "20-01-00002-ZKP"), 1);
    EXPECT_TRUE(AppDataModule().cdsKPRnagT.Active());
}

TEST_F(MagTools, ReindexAnsweredNoStillSavesAndReopensTheYear) {
    Prepare();
    OpenWithDocuments();
    qz::test::RecordingMessages messages;
    // No declines only the rebuild. The save comes before it and the reopening after it, and the
    // data events are switched on again.
    messages.answers = {false};
    AwaryjneindeksClick(window);
    EXPECT_EQ(messages.shown.size(), 2u) << messages.All();
    EXPECT_EQ(Booked(Y(), "20-01-00001-ZKP"), 1) << "the pending documents were saved";
    EXPECT_TRUE(AppDataModule().cdsKPRnagT.Active());
    EXPECT_TRUE(qz::warehouse::Mag().DataEventsEnabled);
}

// Every command that saves the year and opens it again (the archive copy, the
// reindex answered either way, the change to the same warehouse and year) leaves
// the issue form the year's stock: a receipt of 2 kg at 5 zł, the command, then
// an issue of the goods is proposed the layer's price, takes the 2 kg whole
// without a word about the stock, and is stored so.
TEST_F(MagTools, AnIssueAfterASaveAndReopenOfTheYearTakesTheWholeStockOfALayer) {
    Prepare();
    {
        // The parameter is changed on disk while the year is still closed, so the opening below
        // already reads the new value.
        Table p;
        p.Open(Y(), "Param.db");
        ASSERT_TRUE(p.FindKey({Value("2019")}));
        p.Edit();
        p.SetField("NrRejMc", Value("0"));
        p.Post();
    }
    {
        qz::test::RecordingMessages quiet;
        ASSERT_TRUE(OpenWarehouseYearData(window));
    }
    auto& c = qz::warehouse::Mag();
    c.DataEventsEnabled = true;
    c.OperatorCode = "00";
    c.PreviousCompanySymbol = c.OpenedCompanySymbol = "WZOR";
    c.PrintDate = "2019-01-20";
    c.DateOrderIsYmd = true;
    c.DateSeparator = "-";
    // The new month's settings question opens no settings form; the hooks go with the test.
    SetSettingsCommandHook({});
    // A failed assertion returns from the test early, and the destructor still clears the hook,
    // which refers to the test's local variables.
    struct ClearedHooks {
        ~ClearedHooks() { SetDocumentFormHook({}); }
    } cleared;
    // The form as the operator fills it: goods, the price proposed or typed, the quantity, Enter.
    std::string symbol, price, quantity;
    std::string proposedPrice;
    SetDocumentFormHook([&] {
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        f.AddLine();
        f.CBWinien->setText(QString::fromStdString(symbol));
        f.CBWinienExit();
        // Entering the price field brings up the proposal, so it is read before a typed price can
        // replace it. An empty price leaves the proposal in place, which is how the issue takes
        // the layer's price.
        f.cxEKWOTAEnter();
        proposedPrice = f.cxEKWOTA->text().toStdString();
        if (!price.empty()) f.cxEKWOTA->setText(QString::fromStdString(price));
        // The assertion leaves only the hook, before the document is saved; the later check of the
        // stored lines then fails as well.
        ASSERT_TRUE(f.cxEKWOTAExit());
        f.cxDBIlosc->setText(QString::fromStdString(quantity));
        ASSERT_TRUE(f.cxDBIloscExit());
        f.ZapisDowClick();
    });
    // The stored lines of a goods in one group, as quantity @ price.
    auto stored = [&](const std::string& goods, const char* group) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((fs::path(Y()) / "Notym.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT ILOSC, CENA FROM Notym WHERE SYMBTOW = ? AND substr(DOWOD, 1, 2) = ?", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, goods.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, group, -1, SQLITE_TRANSIENT);
        std::vector<std::string> out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back(qz::os::GeneralText(sqlite3_column_double(st, 0), 15) + " @ " +
                          qz::os::GeneralText(sqlite3_column_double(st, 1), 15));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    };
    qz::test::ScriptedDialogs dialogs;
    const auto archive = [&] { LargeBtnNarzArchiwumClick(window); };
    const fs::path layers = Mag() / "WZOR" / "Stankont.db";
    // Each row uses goods of its own, so stock left by an earlier road cannot hide a loss in a
    // later one. The row with the unbuilt layers comes last because its damage to the layer table
    // stays.
    const struct {
        const char* road;
        const char* goods;
        bool yes;
        std::function<void()> run;
        // A layer table that cannot be built is never taken for no stock: it is
        // said, no layer is proposed, and the typed price takes its stock.
        bool unbuilt = false;
    } roads[] = {
        {"the archive copy", "AAAAA", true, archive},
        {"the reindex answered Yes", "BBBBB", true, [&] { AwaryjneindeksClick(window); }},
        {"the reindex answered No", "CCCCC", false, [&] { AwaryjneindeksClick(window); }},
        {"the change to the same warehouse and year", "DDDDD", true,
         [&] {
             // The form is scripted inside the road, just before the command that opens it, so the
             // other roads do not wait for it.
             dialogs.ExpectForm("qz::shared::TORokM", [](QDialog& dlg) {
                 auto& r = dynamic_cast<qz::shared::TORokM&>(dlg);
                 r.OKBtn->click();
                 return r.result();
             });
             ASSERT_TRUE(WybrZmianauytkownika1Click(window));
         }},
        {"the archive copy, the layers then not to be built", "EEEEE", true,
         [&] {
             archive();
             // A folder where the layer table lies: no table can be built in its place.
             fs::remove(layers);
             fs::create_directories(layers);
             // The file inside keeps the folder from being empty, so a plain remove cannot clear
             // it out of the way.
             std::ofstream(layers / "x") << "x";
         },
         true},
    };
    for (const auto& r : roads) {
        {
            TdmMain& dm = AppDataModule();
            qz::test::RecordingMessages quiet;
            dm.cdsKontaM.Append();
            dm.cdsKontaM.FieldByName("SYMBOL").SetAsString(r.goods);
            dm.cdsKontaM.FieldByName("NAZWA").SetAsString(std::string("Mąka ") + r.goods);
            dm.cdsKontaM.FieldByName("JM").SetAsString("kg");
            dm.cdsKontaM.FieldByName("VAT").SetAsString("23");
            dm.cdsKontaM.FieldByName("GRTOWUSL").SetAsString("1");
            dm.cdsKontaM.Post();
            // The new goods are written to their table at once, so the receipt that follows does
            // not depend on a later save.
            ASSERT_EQ(dm.cdsKontaM.ApplyUpdates().errorCount, 0);
            // The goods are new and have no layer yet, so the receipt's price is typed; this 5 is
            // the price the issue should later be offered.
            symbol = r.goods, price = "5", quantity = "2";
            ASSERT_TRUE(StartNewDocument(20)) << r.road << quiet.All();
        }
        ASSERT_EQ(stored(r.goods, "20"), std::vector<std::string>{"2 @ 5"}) << r.road;
        {
            qz::test::RecordingMessages messages;
            messages.answers = {r.yes};
            r.run();
            EXPECT_FALSE(c.DataEngineFailed) << r.road << messages.All();
        }
        qz::test::RecordingMessages messages;
        symbol = r.goods, price = r.unbuilt ? "5" : "", quantity = "2";
        ASSERT_TRUE(StartNewDocument(10)) << r.road << messages.All();
        // With the layers readable, the proposal is the receipt's price with a decimal comma. When
        // they cannot be built it is 0,00, and the 5 typed by the hook makes the issue match the
        // receipt's layer.
        EXPECT_EQ(proposedPrice, r.unbuilt ? "0,00" : "5,00") << r.road << " proposes the layer's price";
        EXPECT_EQ(messages.Count("Przekroczenie"), 0) << r.road << messages.All();
        EXPECT_EQ(messages.Count("Stany warstw cenowych nie zostały odczytane."), r.unbuilt ? 1 : 0)
            << r.road << messages.All();
        EXPECT_EQ(stored(r.goods, "10"), std::vector<std::string>{"2 @ 5"}) << r.road << messages.All();
    }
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
        // The dates are typed in the year-month-day order with a dash, as set above.
        q.FromEdit()->setText("2019-01-01");
        q.ToEdit()->setText("2019-01-31");
        q.OkBtn()->click();
        return q.result();
    });
    // The chosen name is in lower case, but the result is read back as WZOR_M_IMP.txt: the name is
    // put in capitals and the extension kept. On a case-sensitive file system these are different
    // files.
    dialogs.ExpectSaveFile((folder.Path() / "wzor_m_imp.txt").string());
    TOEksportM form;
    EXPECT_EQ(form.windowTitle().toStdString(), c.ProgramTitle + "  Eksport z programu VAROROR za: 2019 r.  dla : WZOR");
    form.ZrobExporttBtn->click();
    ASSERT_EQ(dialogs.FileRequests().size(), 1u);
    EXPECT_EQ(dialogs.FileRequests()[0].fileName, "WZOR_M_IMP.TXT");
    EXPECT_EQ(dialogs.FileRequests()[0].initialFolder, folder.Str() + "/RQ/-PARAM-");
    const std::string text = qz::test::ReadWhole((folder.Path() / "WZOR_M_IMP.txt").string());
    // The number 20-01-00001-ZKP is split into fields, 00001 under [12] and ZKP under [13], with
    // lines ending in CR and LF.
    EXPECT_NE(text.find("[12]00001;\r\n[13]ZKP;\r\n"), std::string::npos) << text;
    // The issue 10-01-00001-WZ lies in the same period, so its absence shows that the period alone
    // does not decide what is exported.
    EXPECT_EQ(text.find("10-01"), std::string::npos);
    EXPECT_FALSE(c.ReportDataEmpty);
    EXPECT_EQ(messages.Count("należy importować z programu QZ."), 1) << messages.All();
}
