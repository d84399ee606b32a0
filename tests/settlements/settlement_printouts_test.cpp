// The settlements editor's printouts 140 to 146: the selection, the work tables
// and the laid-out pages, from the editor's menu and directly.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemView>
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "SettlementYear.h"
#include "core/RangeDialogs.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/ui/Grid.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/UiTestSupport.h"
#include "settlements/SettlementBook.h"
#include "settlements/SettlementPrintouts.h"
#include "settlements/TORozrach.h"
#include "shared/DateRangeDialog.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"

using namespace qz::settlements;
using qz::db::Value;
using qz::test::SettlementYear;
using qz::ui::MessageKind;

namespace {

struct Tx {
    int nr;
    bool settled;
    std::string dowod, konto, due;
    double wn, ma;
};
struct Cl {
    int id, nr;
    bool settled;
    std::string dowod, konto;
    double wn, ma;
};

void WriteSettlements(const std::string& year, const std::vector<Tx>& txs, const std::vector<Cl>& cls) {
    CreateTransactionTable(year);
    CreateClearingTable(year);
    qz::db::Table t;
    t.Open(year, qz::core::files::Transactions);
    for (const auto& x : txs) {
        t.Append();
        t.SetField("NRTRANS", Value(std::int64_t(x.nr)));
        t.SetField("CHECKROZL", Value(x.settled));
        t.SetField("DOWOD", Value(x.dowod));
        t.SetField("DATAD", Value("2019-02-01"));
        t.SetField("TERMINPL", Value(x.due));
        t.SetField("KWOTAWN", Value(x.wn));
        t.SetField("KWOTAMA", Value(x.ma));
        t.SetField("OPIS", Value("Transakcja " + std::to_string(x.nr)));
        t.SetField("KONTO", Value(x.konto));
        t.SetField("IDNOTY", Value(std::int64_t(x.nr * 10)));
        t.Post();
    }
    qz::db::Table r;
    r.Open(year, qz::core::files::Clearings);
    for (const auto& x : cls) {
        r.Append();
        r.SetField("IDROZL", Value(std::int64_t(x.id)));
        r.SetField("NRTRANS", Value(std::int64_t(x.nr)));
        r.SetField("CHECKROZL", Value(x.settled));
        r.SetField("DOWOD", Value(x.dowod));
        r.SetField("DATAD", Value("2019-03-15"));
        r.SetField("TERMINPL", Value("2019-03-15"));
        r.SetField("KWOTAWN", Value(x.wn));
        r.SetField("KWOTAMA", Value(x.ma));
        r.SetField("OPIS", Value("Rozliczenie " + std::to_string(x.id)));
        r.SetField("KONTO", Value(x.konto));
        r.SetField("IDNOTY", Value(std::int64_t(x.id * 100)));
        r.Post();
    }
}

class Printouts : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
        auto& c = qz::core::Ctx();
        c.CompanyName1 = "Firma";
        c.CompanyName2 = "Testowa";
        c.CompanyNip = "1234567890";
        c.CompanyCity = "Kraków";
    }
    void TearDown() override { qz::report::Report::SetPreviewHook({}); }

    std::string Text(std::size_t i = 0) const {
        std::string all;
        for (const auto& p : shown.at(i).pages) all += p.Dump() + "\n";
        return all;
    }
    // The master rows' transaction numbers in print order (rows whose first cell is a number).
    std::vector<std::string> Accounts145(std::size_t i = 0) const {
        std::vector<std::string> out;
        for (const auto& p : shown.at(i).pages)
            for (const auto& row : p.Rows())
                if (row.size() >= 4 && (row[2].rfind("200-", 0) == 0 || row[2].rfind("201-", 0) == 0))
                    out.push_back(row[2] + " " + row[1]);
        return out;
    }

    SettlementYear y;
    qz::test::ScriptedMessages m;
    std::vector<qz::report::Document> shown;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// Wrapped lines joined again (a wrap turns a blank into a line break).
std::string Flat(std::string text) {
    for (char& ch : text)
        if (ch == '\n') ch = ' ';
    return text;
}

}  // namespace

TEST_F(Printouts, OpenTransactionsOfTheAccountWithTheirClearingsAndSums) {
    WriteSettlements(y.year,
                     {{1, false, "10-02-00001", "200-01", "2019-02-15", 1000, 0},
                      {2, true, "10-02-00002", "200-01", "2019-02-15", 500, 0},
                      {3, false, "10-02-00003", "200-09", "2019-02-15", 70, 0}},
                     {{1, 1, true, "30-03-00001", "200-01", 0, 400},
                      {2, 2, true, "30-03-00002", "200-01", 0, 500},
                      {3, 0, false, "30-03-00003", "200-01", 0, 50}});
    auto& c = qz::core::Ctx();
    c.SelectedAccountSymbol = "200-01";
    c.ReportCode = 140;
    ASSERT_TRUE(RunSettlementPrintout(y.year, "200-01     Odbiorca 1 ", nullptr));
    ASSERT_EQ(shown.size(), 1u);
    const std::string t = Text();
    EXPECT_TRUE(Contains(Flat(t), "WDR : 140               Nierozliczone transakcje dla konta : 200-01     Odbiorca 1"));
    EXPECT_TRUE(Contains(t, "10-02-00001")) << t;
    EXPECT_TRUE(Contains(t, "30-03-00001"));
    EXPECT_FALSE(Contains(t, "10-02-00002"));  // settled
    EXPECT_FALSE(Contains(t, "30-03-00003"));  // unlinked
    EXPECT_FALSE(Contains(t, "10-02-00003"));  // another account
    EXPECT_TRUE(Contains(t, "Razem WN-MA | 1 000,00 | 400,00\n600,00")) << t;
    EXPECT_TRUE(Contains(t, "Razem wszystkie transakcje WN-MA | 1 000,00 | 400,00"));
    EXPECT_TRUE(Contains(t, "NIP : 1234567890"));
    EXPECT_TRUE(Contains(t, "Firma Testowa"));
    // The transaction row comes first, its clearing under it.
    EXPECT_LT(t.find("10-02-00001"), t.find("30-03-00001"));

    // The work tables hold what was printed.
    qz::db::Table tm;
    tm.Open(y.year, TransMastFile);
    EXPECT_EQ(tm.RecordCount(), 1);
    EXPECT_EQ(tm.FieldByName("NazwaKonta").AsString(), "");

    // 141 prints the settled one; 142 both, never the unlinked clearing.
    c.ReportCode = 141;
    ASSERT_TRUE(RunSettlementPrintout(y.year, "200-01", nullptr));
    EXPECT_TRUE(Contains(Text(1), "10-02-00002"));
    EXPECT_FALSE(Contains(Text(1), "10-02-00001"));
    EXPECT_TRUE(Contains(Text(1), "Rozliczone transakcje dla konta : 200-01"));
    c.ReportCode = 142;
    ASSERT_TRUE(RunSettlementPrintout(y.year, "200-01", nullptr));
    const std::string all = Text(2);
    EXPECT_TRUE(Contains(all, "10-02-00001") && Contains(all, "10-02-00002"));
    EXPECT_TRUE(Contains(all, "30-03-00001") && Contains(all, "30-03-00002"));
    EXPECT_FALSE(Contains(all, "30-03-00003"));
    EXPECT_TRUE(Contains(all, "Razem WN-MA | 1 500,00 | 900,00\n600,00")) << all;

    // An account without transactions: nothing printed.
    c.SelectedAccountSymbol = "200-05";
    c.ReportCode = 140;
    m.Expect(MessageKind::InformationOk, "Informacja", "Brak danych do wydruku.");
    EXPECT_FALSE(RunSettlementPrintout(y.year, "200-05", nullptr));
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(Printouts, Printout140ExportsToPdf) {
    WriteSettlements(y.year, {{1, false, "10-02-00001", "200-01", "2019-02-15", 1000, 0}},
                     {{1, 1, true, "30-03-00001", "200-01", 0, 400}});
    auto& c = qz::core::Ctx();
    c.SelectedAccountSymbol = "200-01";
    c.ReportCode = 140;
    ASSERT_TRUE(RunSettlementPrintout(y.year, "200-01", nullptr));
    const std::string pdf = qz::os::JoinPath(y.year, "wdr140.pdf");
    std::string error;
    ASSERT_TRUE(qz::report::WritePdf(shown.at(0), pdf, &error)) << error;
    QFile f(QString::fromStdString(pdf));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    f.close();
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext not installed";
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("10-02-00001"));
    EXPECT_TRUE(text.contains("600,00"));
}

TEST_F(Printouts, DueInMarchOverTheSettlementRangeSortedByAccount) {
    y.AddAccount("200-01", 0, 0);
    y.AddAccount("201-07", 0, 0);
    WriteSettlements(y.year,
                     {{1, false, "20-02-00001", "201-07", "2019-03-31", 0, 300},
                      {2, false, "10-02-00002", "200-02", "2019-03-10", 200, 0},
                      {3, false, "10-02-00003", "200-01", "2019-03-05", 100, 0},
                      {4, false, "10-02-00004", "200-01", "2019-04-01", 400, 0},
                      {5, true, "10-02-00005", "200-01", "2019-03-06", 500, 0},
                      {6, false, "10-02-00006", "200-01", "2019-02-28", 600, 0}},
                     {{1, 5, true, "30-03-00001", "200-01", 0, 500}});
    auto& c = qz::core::Ctx();
    c.SelectedAccountSymbol = "200-05";
    c.ReportCode = 145;
    qz::test::ScriptedDialogs d;
    d.ExpectForm("qz::shared::TDataQueryDlgH", [](QDialog& dlg) {
        auto& f = static_cast<qz::shared::DateQueryDialog&>(dlg);
        f.FromEdit()->setText("2019-03-01");
        f.ToEdit()->setText("2019-03-31");
        f.OkBtnClick();
        return f.result();
    });
    d.ExpectForm("qz::core::TOKotaOdDo", [](QDialog& dlg) {
        auto& f = dynamic_cast<qz::core::TOKotaOdDo&>(dlg);
        // The proposal covers both settlement prefixes.
        EXPECT_EQ(f.cxFromKonto()->text().trimmed().toStdString(), "200-");
        EXPECT_EQ(f.cxToKonto()->text().trimmed().toStdString(), "201-ZZZZZZZZZZZZZZZZ");
        EXPECT_TRUE(f.GrIloscDni()->isHidden());
        f.OkBtn()->click();
        return f.result();
    });
    ASSERT_TRUE(RunSettlementPrintout(y.year, "", nullptr));
    const std::string t = Text();
    EXPECT_EQ(Accounts145(), (std::vector<std::string>{"200-01 3", "200-02 2", "201-07 1"})) << t;
    EXPECT_TRUE(Contains(Flat(t), "Zestawienie transakcji (nierozliczonych) z terminem płatności od : 2019-03-01   do : 2019-03-31")) << t;
    EXPECT_TRUE(Contains(t, "konta od : 200-   do : 201-ZZZZZZZZZZZZZZZZ"));
    EXPECT_TRUE(Contains(t, "Brak nazwy konta")) << t;
    EXPECT_TRUE(Contains(t, "Do rozliczenia WN-MA | 300,00 | 300,00\n0,00")) << t;
    // The account in the working context is left as the printout found it (the
    // account the editor shows, which 140 to 142 select by), not its last row's.
    EXPECT_EQ(c.SelectedAccountSymbol, "200-05");
}

TEST_F(Printouts, DaysPastDueCountWholeDaysToThePrintDate) {
    WriteSettlements(y.year,
                     {{1, false, "10-01-00001", "200-01", "2019-03-02", 100, 0},
                      {2, false, "10-01-00002", "200-01", "2019-03-03", 200, 0},
                      {3, false, "10-01-00003", "200-02", " 2019-01-0", 300, 0},
                      {4, false, "10-01-00004", "200-02", "", 400, 0},
                      {5, false, "10-01-00005", "201-03", "2019-06-30", 0, 500},
                      {6, false, "10-01-00006", "201-03", "2019-07-01", 0, 600}},
                     {});
    auto& c = qz::core::Ctx();
    c.PrintDate = "2019-06-30";
    c.ReportCode = 146;
    qz::test::ScriptedDialogs d;
    for (const char* days : {"120", ""}) {
        d.ExpectForm("qz::core::TOKotaOdDo", [days](QDialog& dlg) {
            auto& f = dynamic_cast<qz::core::TOKotaOdDo&>(dlg);
            EXPECT_FALSE(f.GrIloscDni()->isHidden());
            f.cxEdit1()->setText(days);
            f.OkBtn()->click();
            return f.result();
        });
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Brak poprawnej daty terminu płatności dla : \rKonto : 200-02\rDowód : 10-01-00003\rNr trans. 3\r\r"
                 "Popraw datę i ponownie uruchom procedurę.");
        ASSERT_TRUE(RunSettlementPrintout(y.year, "", nullptr));
    }
    EXPECT_EQ(Accounts145(0), (std::vector<std::string>{"200-01 1"})) << Text(0);
    EXPECT_TRUE(Contains(Flat(Text(0)), "146    Transakcje NIErozliczone  na dzień 2019-06-30  powyżej 120 dni od terminu płatności"))
        << Text(0);
    // An empty days field means 0: everything due by the print date.
    EXPECT_EQ(Accounts145(1), (std::vector<std::string>{"200-01 1", "200-01 2", "201-03 5"}));
    EXPECT_EQ(c.DaysPastDue, 0);

    // The day counts in the work table.
    qz::db::Table rob;
    rob.Open(y.year, TransRozRobFile);
    ASSERT_TRUE(rob.FindKey({Value(std::int64_t(2))}));
    EXPECT_EQ(rob.FieldByName("Dnidodzis").AsInt(), 119);
    ASSERT_TRUE(rob.FindKey({Value(std::int64_t(4))}));
    EXPECT_TRUE(rob.FieldByName("Dnidodzis").IsNull());
}

TEST(SettlementPrintoutRules, DueDaysAndTheProposedRange) {
    struct Case {
        const char* due;
        DueDateKind kind;
        long long days;
    } cases[] = {{"2019-03-02", DueDateKind::Valid, 120}, {"2019-06-30", DueDateKind::Valid, 0},
                 {"", DueDateKind::Empty, 0},         {" 2019-03-02", DueDateKind::Blank, 0},
                 {"2019-02-30", DueDateKind::Blank, 0}};
    for (const auto& k : cases) {
        const DueDays d = DaysFromDueDate(k.due, "2019-06-30");
        EXPECT_EQ(d.kind, k.kind) << k.due;
        EXPECT_EQ(d.days, k.days) << k.due;
    }
    qz::core::WorkingContext c;
    c.ReceivablesAccount = "202";
    c.PayablesAccount = "201";
    ProposeSettlementAccountRange(c);
    EXPECT_EQ(c.AccountFrom, "201-");
    EXPECT_EQ(c.AccountTo, "202-ZZZZZZZZZZZZZZZ");
    EXPECT_EQ(c.DialogText, "Zakres kont rozrachunkowych od ... do");
    c.DateOrderIsYmd = false;
    c.DateSeparator = ".";
    c.PrintDate = "30.06.2019";
    EXPECT_EQ(PrintDateIso(c), "2019-06-30");
}

TEST_F(Printouts, TheEditorsMenuAppliesItsChangesAndPrints) {
    y.Account("200-01");
    y.Register({"10-05-00001", 1000, 0}, 1);
    y.Register({"30-05-00001"}, 2);
    y.Entries({{1, "10-05-00001", "200-01", "700", 1000}, {2, "30-05-00001", "130", "200-01", 400}});
    auto& c = qz::core::Ctx();
    c.CompanyVatPayer = "0";
    c.SelectedAccountSymbol = "200-01";
    auto& dm = y.Open();
    m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
    TORozrach f(dm);
    EXPECT_TRUE(f.DrukujBtn->isEnabled());
    const auto actions = f.PrintMenu->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[0]->text().toStdString(), "&1   140  Transakcje NIErozliczone - dla wybranego konta");
    EXPECT_EQ(actions[5]->text().toStdString(), "&5   146  Transakcje NIErozliczone - Ilość dni od terminu płatności");
    f.ShowAccountSettlements();
    // The clearing linked in the editor is in the printout.
    f.ListEntered(3);
    f.Book().Link({});
    f.Wdr1->trigger();
    EXPECT_EQ(c.ReportCode, 140);
    ASSERT_EQ(shown.size(), 1u);
    const std::string t = Text();
    EXPECT_TRUE(Contains(t, "30-05-00001")) << t;
    EXPECT_TRUE(Contains(t, "Razem WN-MA | 1 000,00 | 400,00\n600,00")) << t;
    f.reject();
}

namespace {

// What the editor's printout menu prints for an account of the fixture below:
// the documents on the page and the sums "Razem WN-MA" (debit | credit, then
// their difference).
struct AccountPage {
    std::vector<std::string> documents;
    std::string sums;
};
AccountPage ExpectedPage(const std::string& account, int code) {
    const bool first = account == "200-01";
    const std::string open = first ? "10-05-00001" : "10-05-00002";
    const std::string settled = first ? "10-05-00003" : "10-05-00004";
    const std::string payment = first ? "30-05-00001" : "30-05-00002";
    switch (code) {
    case 140: return {{open}, first ? "1 000,00 | 0,00\n1 000,00" : "70,00 | 0,00\n70,00"};
    case 141: return {{settled, payment}, first ? "300,00 | 300,00\n0,00" : "50,00 | 50,00\n0,00"};
    default: return {{open, settled, payment}, first ? "1 300,00 | 300,00\n1 000,00" : "120,00 | 50,00\n70,00"};
    }
}

// Two customers' settlement accounts: 200-01 with an open sale of 1 000,00 and
// a sale of 300,00 settled by a payment; 200-09 with an open sale of 70,00 and a
// sale of 50,00 settled by a payment. Both open sales fall due in January, more
// than 120 days before the print date.
void TwoCustomers(SettlementYear& y) {
    y.AddRow(qz::core::files::Accounts, {{"SYMBOL", Value("200-01")}, {"NAZWA", Value("Odbiorca Jeden")},
                                         {"STANWN", Value(0.0)}, {"STANMA", Value(0.0)}});
    y.AddRow(qz::core::files::Accounts, {{"SYMBOL", Value("200-09")}, {"NAZWA", Value("Odbiorca Dziewięć")},
                                         {"STANWN", Value(0.0)}, {"STANMA", Value(0.0)}});
    WriteSettlements(y.year,
                     {{1, false, "10-05-00001", "200-01", "2019-01-10", 1000, 0},
                      {2, false, "10-05-00002", "200-09", "2019-01-20", 70, 0},
                      {3, true, "10-05-00003", "200-01", "2019-05-24", 300, 0},
                      {4, true, "10-05-00004", "200-09", "2019-05-24", 50, 0}},
                     {{1, 3, true, "30-05-00001", "200-01", 0, 300}, {2, 4, true, "30-05-00002", "200-09", 0, 50}});
    qz::core::Ctx().CompanyVatPayer = "0";
}

// The page printout `code` (140-142) laid out for `account` of TwoCustomers:
// its title, its documents and no other, its sums.
void ExpectAccountPage(const std::string& t, const std::string& account, int code) {
    const std::vector<std::string> all = {"10-05-00001", "10-05-00002", "10-05-00003",
                                          "10-05-00004", "30-05-00001", "30-05-00002"};
    const std::string name = account == "200-01" ? "Odbiorca Jeden" : "Odbiorca Dziewięć";
    EXPECT_TRUE(Contains(Flat(t), "dla konta : " + account + "     " + name)) << t;
    const AccountPage page = ExpectedPage(account, code);
    for (const auto& doc : all) {
        const bool expected = std::find(page.documents.begin(), page.documents.end(), doc) != page.documents.end();
        EXPECT_EQ(Contains(t, doc), expected) << doc << "\n" << t;
    }
    EXPECT_TRUE(Contains(t, "Razem WN-MA | " + page.sums)) << t;
    EXPECT_TRUE(Contains(t, "Razem wszystkie transakcje WN-MA | " + page.sums)) << t;
}

// "&Drukuj" by its Alt letter, then the menu's item by its digit (1 for 140 ... 5 for 146).
void PrintFromTheMenu(TORozrach& f, int code) {
    qz::test::PressButtonLetter(f.DrukujBtn, Qt::Key_D, "d");
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_EQ(menu, f.PrintMenu) << "Alt+D opens the printout menu";
    const int digit = code < 145 ? code - 139 : code - 141;
    const QString text = QString::number(digit);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + digit, Qt::NoModifier, text);
    QApplication::sendEvent(menu, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + digit, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : menu, &release);
    qz::test::Settle();
}

std::string MarkedAccount(const TORozrach& f) {
    const QModelIndex at = f.AccountGrid->View()->currentIndex();
    return at.isValid() ? at.siblingAtColumn(0).data().toString().toStdString() : std::string();
}

}  // namespace

// The editor opened on 200-01 prints, from its menu, the account it shows: also
// after a printout over the range of settlement accounts, whose last account is
// 200-09, and the window stays on 200-01 through it; also after a search typed
// into its account list ("09": 200-09 alone, which the window then shows)
// while the keyboard went to another program and back and a box was over the
// editor: the search stays, and 200-09 is printed.
TEST_F(Printouts, TheAccountPrintoutsPrintTheAccountTheEditorShows) {
    TwoCustomers(y);
    auto& c = qz::core::Ctx();
    auto& dm = y.Open();
    struct Road {
        const char* name;
        int range;           // the range printout first (145, 146), or none (0)
        const char* marked;  // the account the operator marks after it ("": none)
        int code;            // the account printout
        const char* printed; // the account whose page it is
        const char* search = "";  // typed into the account list first, then the keyboard away and back
        bool removed = false;     // the search then removed by a click back into the box
    } roads[] = {
        {"control: 140 alone", 0, "", 140, "200-01"},
        {"control: 141 alone", 0, "", 141, "200-01"},
        {"control: 142 alone", 0, "", 142, "200-01"},
        {"145 then 140", 145, "", 140, "200-01"},
        {"145 then 141", 145, "", 141, "200-01"},
        {"145 then 142", 145, "", 142, "200-01"},
        {"146 then 140", 146, "", 140, "200-01"},
        {"146 then 142", 146, "", 142, "200-01"},
        {"control: 145, then 200-09 marked and 140", 145, "200-09", 140, "200-09"},
        {"200-09 found by a search, the keyboard away and back, then 140", 0, "", 140, "200-09", "09"},
        {"control: the search removed by a click back into the box, then 140", 0, "", 140, "200-01", "09", true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        shown.clear();
        c.SelectedAccountSymbol = "200-01";
        m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", false);
        TORozrach f(dm);
        qz::test::ShowActive(f);
        if (*road.search) {
            qz::test::ClickAsTheMouseDoes(f.Szukaj);
            qz::test::Type(road.search);
            ASSERT_EQ(f.Book().Account(), "200-09");
            qz::test::ToAnotherProgramAndBack(f);
            qz::test::BoxOverTheWindow(f);
            if (road.removed) {
                f.AccountGrid->View()->setFocus(Qt::TabFocusReason);
                qz::test::ClickAsTheMouseDoes(f.Szukaj);
            } else {
                EXPECT_EQ(f.Szukaj->text().toStdString(), road.search);
                EXPECT_EQ(QApplication::focusWidget(), f.Szukaj);
            }
            EXPECT_EQ(MarkedAccount(f), road.printed);
            EXPECT_EQ(f.AktualneKonto->title().toStdString().rfind(std::string(road.printed) + "     ", 0), 0u)
                << f.AktualneKonto->title().toStdString();
        }
        if (road.range) {
            qz::test::ScriptedDialogs d;
            // The proposed due dates and account range are accepted as they stand.
            if (road.range == 145)
                d.ExpectForm("qz::shared::TDataQueryDlgH", [](QDialog& dlg) {
                    auto& q = static_cast<qz::shared::DateQueryDialog&>(dlg);
                    q.OkBtnClick();
                    return q.result();
                });
            d.ExpectForm("qz::core::TOKotaOdDo", [](QDialog& dlg) {
                auto& r = dynamic_cast<qz::core::TOKotaOdDo&>(dlg);
                r.OkBtn()->click();
                return r.result();
            });
            PrintFromTheMenu(f, road.range);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(Accounts145(0), (std::vector<std::string>{"200-01 1", "200-09 2"})) << Text(0);
            // The window is still on 200-01: caption, list mark and right side.
            EXPECT_EQ(f.Book().Account(), "200-01");
            EXPECT_EQ(MarkedAccount(f), "200-01");
            EXPECT_EQ(f.AktualneKonto->title().toStdString(), "200-01     Odbiorca Jeden ");
        }
        if (*road.marked) {
            QAbstractItemView* list = f.AccountGrid->View();
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (list->model()->index(row, 0).data().toString().toStdString() == road.marked)
                    qz::test::ClickCellAsTheMouseDoes(list, list->model()->index(row, 0));
            ASSERT_EQ(f.Book().Account(), road.marked);
        }
        PrintFromTheMenu(f, road.code);
        ASSERT_EQ(shown.size(), road.range ? 2u : 1u);
        ExpectAccountPage(Text(shown.size() - 1), road.printed, road.code);
        EXPECT_EQ(f.Book().Account(), road.printed);
        f.reject();
    }
}


// A range printout from the editor's menu asks the due dates (145), then the
// range of accounts. Each dialog comes up where the last one was, under the
// resting pointer, so the window manager takes the keyboard off the program just
// after the dialog asked for it and then offers it to the dialog: each dialog
// has the keyboard, its Alt+D ("Dalej") goes on, and the editor has the
// keyboard back after the printout.
TEST_F(Printouts, EachDialogOfARangePrintoutHasTheKeyboard) {
    qz::ui::KeyboardRules::Install(*qApp);  // the program's keyboard rules
    y.AddRow(qz::core::files::Accounts, {{"SYMBOL", Value("200-01")}, {"NAZWA", Value("Odbiorca Jeden")},
                                         {"STANWN", Value(0.0)}, {"STANMA", Value(0.0)}});
    WriteSettlements(y.year, {{1, false, "10-01-00001", "200-01", "2019-01-10", 1000, 0}}, {});
    auto& c = qz::core::Ctx();
    c.CompanyVatPayer = "0";
    auto& dm = y.Open();
    const auto next = [](QWidget& dialog) {
        for (auto* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "&Dalej") return qz::test::PressButtonLetter(b, Qt::Key_D, "d");
        ADD_FAILURE() << "no Dalej in " << dialog.metaObject()->className();
    };
    for (int code : {145, 146}) {
        SCOPED_TRACE(code);
        shown.clear();
        c.SelectedAccountSymbol = "200-01";
        m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", false);
        TORozrach f(dm);
        qz::test::ShowActive(f);
        {
            qz::test::ModalSteps steps;
            steps.OpenUnderThePointer();
            if (code == 145) steps.Then("qz::shared::TDataQueryDlgH", next, 300);
            steps.Then("qz::core::TOKotaOdDo", next, 300);
            PrintFromTheMenu(f, code);
            EXPECT_TRUE(steps.Done());
            EXPECT_EQ(steps.Failures(), std::vector<std::string>{});
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < 1000 && QApplication::activeWindow() != &f)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(QApplication::activeWindow(), &f) << "the editor has the keyboard back";
        f.reject();
    }
}
