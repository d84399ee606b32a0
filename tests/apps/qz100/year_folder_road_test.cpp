// A month's work across two folders: JPK_VAT or the VAT-7 declaration written in
// the starter company's 2019, then another year (2018, from the document list) or
// another company (from the company panel) opened. The year or company now open
// reads and writes its own folder: the trial balance and the analysis sum its
// entries, the document form offers its journals and its VAT rate, a phrase of
// the chart goes into its phrase table, the company panel shows its partners and
// stores its own parameter row; the folder written before is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "core/CompanyPanelWindow.h"
#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TKontaHO.h"
#include "documents/TODowRRH.h"
#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/Ribbon.h"
#include "settlements/TOAnalitH.h"
#include "shared/DateRangeDialog.h"
#include "shared/TORokH.h"
#include "taxfiles/TJPK_KR_O.h"
#include "FirstStart.h"
#include "MainWindowRoad.h"
#include "support/PeriodDialog.h"
#include "support/ScriptedUi.h"

namespace fs = std::filesystem;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

namespace files = qz::core::files;

enum class Written { JpkVat, Vat7 };
enum class Opened { OtherYear, OtherCompany };

struct Road {
    const char* name;
    Written written;
    Opened opened;
};

// What a folder holds of its own, told apart from the other folder's.
struct OwnData {
    std::string yearText;
    double vatRate;            // STVAT22
    double citRate;            // STCIT
    std::string receivables;   // KTOODBIOR
    std::string journal;       // the name of its second journal
    std::string partner;       // its one partner's surname
    double booked;             // the amount of its one booked entry
    std::string bookedText;    // that amount as a printout shows it
    // Its parameter row as ParamRows() gives it.
    std::string ParamRow() const {
        return yearText + "|" + std::to_string(int(citRate)) + "|" + receivables;
    }
};

const OwnData kStarter2019{"2019", 23, 19, "200", "KASA 2019 WZOR", "", 1919.19, "1 919,19"};
const OwnData kStarter2018{"2018", 22, 9, "201", "KASA 2018 WZOR", "NOWAK", 1818.18, "1 818,18"};
const OwnData kOther2019{"2019", 27, 9, "201", "KASA 2019 DRUGA", "KOWALSKA", 2727.27, "2 727,27"};

// The road's name in the test's listing.
void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

bool Holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

QString Plain(const QAction* a) { return QString(a->text()).remove(QLatin1Char('&')); }

// The values of one field over a table's rows, in key order.
std::vector<std::string> Column(const std::string& folder, const char* file, const char* field) {
    std::vector<std::string> out;
    Table t;
    t.Open(folder, file);
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(field).AsString());
    return out;
}

// The rows of a folder's parameter table as "ROK|STCIT|KTOODBIOR".
std::vector<std::string> ParamRows(const std::string& folder) {
    std::vector<std::string> out;
    Table t;
    t.Open(folder, files::YearParams);
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(t.FieldByName("ROK").AsString() + "|" + std::to_string(int(t.FieldByName("STCIT").AsDouble())) +
                      "|" + t.FieldByName("KTOODBIOR").AsString());
    return out;
}

// Writes the folder's own rows: its parameter row, a second journal, a partner
// and a booked document with one entry in January.
void SeedFolder(const std::string& folder, const OwnData& d) {
    {
        Table t;
        t.Open(folder, files::YearParams);
        ASSERT_TRUE(t.FindKey({Value(d.yearText)})) << folder;
        t.Edit();
        t.SetField("STVAT22", Value(d.vatRate));
        t.SetField("STCIT", Value(d.citRate));
        t.SetField("KTOODBIOR", Value(d.receivables));
        t.SetField("CITPIT", Value(std::string(d.partner.empty() ? "0" : "1")));
        t.Post();
    }
    {
        Table t;
        t.Open(folder, files::Journals);
        t.Append();
        t.SetField("Numer", Value(std::int64_t(2)));
        t.SetField("Nazwadz", Value(d.journal));
        t.Post();
    }
    if (!d.partner.empty()) {
        Table t;
        t.Open(folder, files::Partners);
        t.Append();
        t.SetField("FOLDNIP", Value("P1"));
        t.SetField("NAZWISKO", Value(d.partner));
        t.Post();
    }
    {
        Table t;
        t.Open(folder, files::Accounts);
        for (const char* a : {"100-01", "130-01"}) {
            if (t.FindKey({Value(a)})) continue;
            t.Append();
            t.SetField("SYMBOL", Value(a));
            t.SetField("NAZWA", Value(std::string("KONTO ") + a));
            t.Post();
        }
    }
    const std::string dowod = "80-01-00900";
    const std::string date = d.yearText + "-01-15";
    {
        Table t;
        t.Open(folder, files::Register);
        t.Append();
        t.SetField("NRLP", Value(std::int64_t(900)));
        t.SetField("DOWOD", Value(dowod));
        t.SetField("DATAD", Value(date));
        t.SetField("KSIEGN", Value(std::int64_t(1)));
        t.SetField("SUMAD", Value(d.booked));
        t.SetField("NRLPDATA", Value(std::int64_t(900)));
        t.Post();
    }
    Table t;
    t.Open(folder, files::Entries);
    t.Append();
    t.SetField("IDNOTY", Value(std::int64_t(9000)));
    t.SetField("DOWOD", Value(dowod));
    t.SetField("LP", Value(std::int64_t(1)));
    t.SetField("DATA", Value(date));
    t.SetField("KONTO1", Value("100-01"));
    t.SetField("KONTO2", Value("130-01"));
    t.SetField("KWOTA", Value(d.booked));
    t.Post();
}

class YearFolderRoad : public qz::test::MainWindowRoad, public ::testing::WithParamInterface<Road> {
protected:
    void SetUp() override {
        MainWindowRoad::SetUp();
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
        // Programs are never started for real: their file names are recorded.
        previousHook = qz::os::SetStartHook(
            [this](const std::string& p, const std::vector<std::string>&, const std::string&) {
                started.push_back(fs::path(p).filename().string());
                return true;
            });
    }
    void TearDown() override {
        qz::os::SetStartHook(previousHook);
        qz::report::Report::SetPreviewHook({});
        MainWindowRoad::TearDown();
    }

    qz::core::TfrmMain& Window() { return *window; }
    std::string Folder(const std::string& company, const std::string& year) const {
        return qz::os::JoinPath(qz::core::Ctx().RqRootFolder + company, year);
    }

    // The period dialog: a year added, or one of the list taken.
    void ExpectPeriod(int year, bool added) {
        qz::test::ExpectPeriodYear(messages, dialogs, "qz::shared::TORokH", year, added);
    }
    // The chart of the year prepared first.
    void ExpectNewChart() { messages.ExpectContaining(MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true); }

    // The document list's "Zmień rok księgowy dla wybranej firmy"; the company
    // panel it leaves open is closed as it stands.
    void ChangeYear(int year, bool added) {
        auto* list = Window().findChild<qz::core::DocumentListPanel*>();
        ASSERT_TRUE(list);
        QAction* change = nullptr;
        for (QAction* a : list->PopupMenu1()->actions())
            if (Plain(a) == QString::fromUtf8("Zmień rok księgowy dla wybranej firmy")) change = a;
        ASSERT_TRUE(change);
        emit list->PopupMenu1()->aboutToShow();
        ExpectPeriod(year, added);
        if (added) ExpectNewChart();
        dialogs.ExpectForm("BackstageView", [](QDialog&) { return 0; });
        change->trigger();
        ASSERT_EQ(qz::core::Ctx().CurrentYear, year);
    }

    // The company panel's "Zmień Firmę / Rok" on another company of the list.
    void ChangeCompany(const std::string& symbol, bool added = false) {
        dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
            auto& p = dynamic_cast<qz::core::TCompanyPanel&>(d);
            p.SelectCompany(symbol);
            EXPECT_EQ(p.FocusedSymbol(), symbol);
            p.findChild<QPushButton*>("ZmienUzytkownika")->click();
            return 0;
        });
        ExpectPeriod(2019, false);
        if (added) {
            // A company's first period makes its year list.
            messages.ExpectContaining(MessageKind::WarningOk, "Program sprawdza istnienie folderów rocznych");
            ExpectNewChart();
        }
        Window().Ribbon()->ApplicationButton()->click();
        ASSERT_EQ(qz::core::Ctx().CurrentCompanySymbol, symbol);
    }

    // Opens the other year or company, the road's way.
    void OpenOther() {
        if (GetParam().opened == Opened::OtherYear) ChangeYear(2018, false);
        else ChangeCompany("DRUGA");
    }

    // JPK_VAT of the month, or the VAT-7 add-in (started as a recorded program).
    void WriteTaxFile() {
        auto& c = qz::core::Ctx();
        if (GetParam().written == Written::Vat7) {
            std::ofstream(fs::path(c.ProgramFolder) / "Dekl6.dll") << "x";
            Window().Command("DeklVat7")->trigger();
            EXPECT_EQ(started, std::vector<std::string>{"Dekl6.exe"});
            return;
        }
        dialogs.ExpectForm("", [](QDialog& dlg) {
            auto& d = dynamic_cast<qz::shared::DateQueryDialog&>(dlg);
            d.OkBtn()->click();
            return d.result();
        });
        dialogs.ExpectForm("qz::taxfiles::TJPK_KR_O", [&](QDialog& dlg) {
            auto& form = dynamic_cast<qz::taxfiles::TJPK_KR_O&>(dlg);
            form.UtworzBtn->click();
            // The run ends with one of its closing messages, checked by the tax-file tests.
            messages.SetFailureHandler([](const std::string&) {});
            form.WykonajBtn->click();
            form.CancelBtn->click();
            messages.SetFailureHandler([](const std::string& what) { ADD_FAILURE() << "message box: " << what; });
            return 0;
        });
        Window().Ribbon()->Action("dxBarLargeButtonOpcjeJPK_SprzZak")->trigger();
    }

    // The text of the printout a print-menu item lays out for January.
    std::string Printout(const char* item) {
        const int year = qz::core::Ctx().CurrentYear;
        dialogs.ExpectForm("", [year](QDialog& d) {
            auto& dlg = dynamic_cast<qz::shared::DateQueryDialog&>(d);
            dlg.FromEdit()->setText(QString::fromStdString(qz::test::TypedDate(year, 1, 1)));
            dlg.ToEdit()->setText(QString::fromStdString(qz::test::TypedDate(year, 1, 31)));
            dlg.OkBtn()->click();
            return dlg.result();
        });
        dialogs.ExpectForm("qz::settlements::TOAnalitH", [](QDialog& d) {
            auto& w = dynamic_cast<qz::settlements::TOAnalitH&>(d);
            w.OKBtn->click();
            w.ZakonczBtn->click();
            return 0;
        });
        // The analytic turnovers offer a check of the year's documents first: declined.
        if (std::string(item) == "Wydr150")
            messages.ExpectContaining(MessageKind::StopYesNo, "Wstępna weryfikacja poprawności danych.", false);
        shown.clear();
        auto* a = Window().findChild<QAction*>(item);
        EXPECT_TRUE(a) << item;
        if (a) a->trigger();
        std::string text;
        for (const auto& d : shown)
            for (const auto& p : d.pages) text += p.Dump() + "\n";
        return text;
    }

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    std::unique_ptr<qz::core::TfrmMain> window;
    std::vector<qz::report::Document> shown;
    std::vector<std::string> started;
    qz::os::StartHook previousHook;
};

TEST_P(YearFolderRoad, TheOpenYearReadsAndWritesItsOwnFolder) {
    qz::test::ExpectFirstStart(messages, dialogs);
    window = std::make_unique<qz::core::TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    auto& c = qz::core::Ctx();
    ASSERT_EQ(c.CurrentYear, 2019);
    const std::string starter2019 = Folder("WZOR", "2019");
    {
        // A NIP the JPK schema takes, and a second company in the list.
        Table companies;
        companies.Open(c.RqRootFolder + c.SystemFolderName, files::CompanyList);
        ASSERT_TRUE(companies.FindKey({Value("WZOR")}));
        companies.Edit();
        companies.SetField("NIP", Value("526-104-08-28"));
        companies.Post();
        companies.Append();
        companies.SetField("FOLDER", Value("DRUGA"));
        companies.SetField("NAZWASKR", Value("DRUGA"));
        companies.SetField("NIP", Value("526-000-12-46"));
        companies.SetField("VATOWIEC", Value("0"));
        companies.Post();
    }
    SeedFolder(starter2019, kStarter2019);

    // The other folder is made and given its own rows, and the starter's 2019 opened again.
    const bool otherYear = GetParam().opened == Opened::OtherYear;
    const OwnData& own = otherYear ? kStarter2018 : kOther2019;
    std::string other;
    if (otherYear) {
        ChangeYear(2018, true);
        other = Folder("WZOR", "2018");
        SeedFolder(other, own);
        ChangeYear(2019, false);
    } else {
        ChangeCompany("DRUGA", true);
        other = Folder("DRUGA", "2019");
        SeedFolder(other, own);
        ChangeCompany("WZOR");
    }
    ASSERT_EQ(c.CurrentCompanySymbol, "WZOR");
    ASSERT_EQ(c.CurrentYear, 2019);

    WriteTaxFile();
    OpenOther();
    // The year opened works on its own parameters.
    EXPECT_EQ(c.CitRate, own.citRate);
    EXPECT_EQ(c.ReceivablesAccount, own.receivables);

    // The trial balance and the analytic turnovers sum its own entry.
    for (const char* item : {"Wydr154", "Wydr150"}) {
        SCOPED_TRACE(item);
        const std::string text = Printout(item);
        EXPECT_NE(text.find(own.bookedText), std::string::npos) << text;
        EXPECT_EQ(text.find(kStarter2019.bookedText), std::string::npos) << text;
    }

    // A new purchase document: its journals and its VAT rate.
    std::vector<std::string> journals;
    std::string rate;
    dialogs.ExpectForm("qz::documents::TODowRR2H", [](QDialog& d) {
        d.accept();
        return d.result();
    });
    dialogs.ExpectForm("qz::documents::TODowRRH", [&](QDialog& d) {
        auto& form = dynamic_cast<qz::documents::TODowRRH&>(d);
        for (int i = 0; i < form.cxDziennik->count(); ++i)
            journals.push_back(form.cxDziennik->itemText(i).toStdString());
        rate = form.LabStawka22->text().toStdString();
        // Left empty, the document stays unbooked in the list.
        messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
        messages.ExpectContaining(MessageKind::WarningOk, "D A N E     N I E P O P R A W N E");
        d.reject();
        return d.result();
    });
    Window().Command("Nowy20")->trigger();
    EXPECT_TRUE(Holds(journals, "2 " + own.journal));
    EXPECT_EQ(rate, std::to_string(int(own.vatRate)) + " %");

    // A phrase added in the chart.
    dialogs.ExpectForm("qz::documents::TKontaHO", [](QDialog& d) {
        auto& chart = dynamic_cast<qz::documents::TKontaHO&>(d);
        chart.EdytujClick();
        chart.edtNazwa->setText("KASA POMOCNICZA");
        chart.findChild<QPushButton*>("BtnDodajNazwe")->click();
        chart.reject();
        return 0;
    });
    Window().Ribbon()->Action("Plankont1")->trigger();
    EXPECT_TRUE(Holds(Column(other, files::Phrases, "DOPISZ"), "KASA POMOCNICZA"));
    EXPECT_FALSE(Holds(Column(starter2019, files::Phrases, "DOPISZ"), "KASA POMOCNICZA"));

    // The company panel: its partners, its parameters, stored back into its own row.
    std::vector<std::string> partners;
    dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
        auto& p = dynamic_cast<qz::core::TCompanyPanel&>(d);
        p.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(1);
        auto* grid = p.findChild<QTableWidget*>("gvKprWlasT");
        for (int r = 0; r < grid->rowCount(); ++r) partners.push_back(grid->item(r, 0)->text().toStdString());
        return 0;
    });
    Window().Ribbon()->ApplicationButton()->click();
    EXPECT_EQ(partners, std::vector<std::string>{own.partner});
    EXPECT_EQ(c.CitRate, own.citRate);
    EXPECT_EQ(c.ReceivablesAccount, own.receivables);

    // Each folder's parameter table holds its own row, as it was.
    EXPECT_EQ(ParamRows(starter2019), std::vector<std::string>{kStarter2019.ParamRow()});
    EXPECT_EQ(ParamRows(other), std::vector<std::string>{own.ParamRow()});

    messages.AnswerNo(MessageKind::InformationYesNo);  // no archive copy at the close
    window->close();
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(Roads, YearFolderRoad,
                         ::testing::Values(Road{"JpkVatThenYear", Written::JpkVat, Opened::OtherYear},
                                           Road{"JpkVatThenCompany", Written::JpkVat, Opened::OtherCompany},
                                           Road{"Vat7ThenYear", Written::Vat7, Opened::OtherYear},
                                           Road{"Vat7ThenCompany", Written::Vat7, Opened::OtherCompany}),
                         [](const ::testing::TestParamInfo<Road>& i) { return std::string(i.param.name); });

}  // namespace
