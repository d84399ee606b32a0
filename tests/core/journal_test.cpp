// The journal printouts over a small prepared year: the month's journal (125 with
// the printout's or the year's line numbers), the journal with entries (126)
// through its work tables, the year rule of the period, the empty selections,
// a work table that cannot be made, and the export of the pages to PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/JournalPrintouts.h"
#include "core/ReportDispatcher.h"
#include "doclist_support.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include <QLineEdit>
#include <QPushButton>

#include "shared/DateRangeDialog.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::test::Doc;
using qz::test::Entry;
using qz::ui::MessageKind;
namespace fs = std::filesystem;

namespace {

// --- The year rule -------------------------------------------------------------------

TEST(JournalPeriodRuleTest, PeriodIsHeldToTheFiscalYear) {
    // A start outside the fiscal year becomes January 1. An end outside it becomes the last day of
    // the given month, not of the year: month 1 turns 2020-02-10 into 2019-01-31. Dates within the
    // year stand even when they pass that month, as in the third row, and empty dates are replaced
    // like those outside the year.
    struct Case {
        int month;
        const char *from, *to, *start, *end;
        bool startFixed, endFixed;
    } cases[] = {
        {1, "2018-12-01", "2019-01-31", "2019-01-01", "2019-01-31", true, false},
        {1, "2019-01-01", "2020-02-10", "2019-01-01", "2019-01-31", false, true},
        {3, "2019-03-05", "2019-06-20", "2019-03-05", "2019-06-20", false, false},
        {2, "", "", "2019-01-01", "2019-02-28", true, true},
        {12, "2018-01-01", "2021-01-01", "2019-01-01", "2019-12-31", true, true},
    };
    for (const Case& k : cases) {
        const JournalPeriod p = JournalPeriodRule("2019", k.month, k.from, k.to);
        EXPECT_EQ(p.start, k.start) << k.from;
        EXPECT_EQ(p.end, k.end) << k.to;
        // The two flags are independent, and each is set only where its own date was changed, so a
        // caller can tell which end was moved.
        EXPECT_EQ(p.startCorrected, k.startFixed) << k.from;
        EXPECT_EQ(p.endCorrected, k.endFixed) << k.to;
    }
}

// --- Printouts over a prepared year ------------------------------------------------------

class JournalYear : public qz::test::DocListYear {
protected:
    void SetUp() override {
        // Qt widgets need an application object, so it must exist before any test opens the date
        // dialog.
        qz::test::EnsureApplication();
        DocListYear::SetUp();
        WorkingContext& c = Ctx();
        c.DateOrderIsYmd = true;
        c.DateSeparator = "-";
        c.TodayIso = "2019-04-02";
        c.PrintDate = "2019-04-02";
        c.CompanyName1 = "FIRMA HANDLOWA";
        c.CompanyName2 = "SP. J.";
        c.CompanyAddress = "00-950 WARSZAWA, UL. DŁUGA 5";
        c.CompanyCity = "WARSZAWA";
        c.CompanyNip = "526-10-40-828";
        // The fourth value of a document is its line number in the year and the fifth tells
        // whether it is posted. The year numbers 5, 7 and 3 differ from the printout's 1, 2, 3, so
        // a test can tell which numbering was used. The unposted document and the February one are
        // there to be left out of the March journal.
        Add({Doc(1, "20/03/0001", "2019-03-02", 5, 1, "+", 1000.50, "Zakup towaru", "", "FZ 12/2019"),
             Doc(2, "10/03/0001", "2019-03-05", 7, 1, "+", 123.00, "Sprzedaż towaru", "", "FS 1/03"),
             Doc(3, "20/03/0002", "2019-03-10", 9, 0, "-", 50.00, "Niezaksięgowany"),
             Doc(4, "10/02/0001", "2019-02-10", 3, 1, "+", 77.00, "Luty")},
            {{"20/03/0001", 1, "330", "201-01", 1000.50, "towar"},
             {"20/03/0001", 2, "", "", 0, "pusty wiersz"},
             {"10/03/0001", 1, "200-01", "700", 123.00, "sprzedaż"},
             {"10/02/0001", 1, "200-02", "700", 77.00, "luty"}});
        // The entries carry their documents' dates.
        qz::db::Query q(year.year);
        // This has to follow Add, since the subquery looks up each entry's document by its number.
        // An entry without a matching document would get a null date.
        q.SetSQL("UPDATE Notyqz SET DATA = (SELECT DATAD FROM Rejestrqz WHERE Rejestrqz.DOWOD = Notyqz.DOWOD)");
        q.ExecSQL();
        // The hook takes the place of the preview window and keeps a copy of every document, so
        // the tests can read the pages after the report has finished.
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    void TearDown() override {
        // The hook is static and holds a pointer to this fixture, so it must be cleared before the
        // fixture is destroyed.
        qz::report::Report::SetPreviewHook({});
        DocListYear::TearDown();
    }

    // Queues the answer to the date dialog, so it has to be called before RunReportItem. The dates
    // are captured by value because the handler runs after this function has returned. The cast to
    // a reference throws if a different dialog appears.
    void ExpectPeriod(const std::string& from, const std::string& to) {
        dialogs.ExpectForm("TDataQueryDlgH", [from, to](QDialog& d) {
            auto& dlg = dynamic_cast<qz::shared::DateQueryDialog&>(d);
            dlg.FromEdit()->setText(QString::fromStdString(from));
            dlg.ToEdit()->setText(QString::fromStdString(to));
            dlg.OkBtn()->click();
            return dlg.result();
        });
    }
    // A yes selects the line numbers of the year, a no those of the printout. The texts of the two
    // journals differ only in the blanks before the line break, two for 125 and one for 126, hence
    // the parameter.
    void ExpectJournalQuestion(bool yes, const char* blanks) {
        messages.Expect(MessageKind::InformationYesNo, "Informacja !",
                        std::string("TAK -dziennik z liczbą porządkową od początku ROKU") + blanks +
                            "\r\rNIE -dziennik z liczbą porządkową od 1 dla każdego MIESIĄCA",
                        yes);
    }
    // Reads the first captured document only, so a test that runs several reports must clear the
    // list or index it directly. With nothing captured, at() throws instead of reading past the
    // end.
    std::string Text(std::size_t page = 0) const { return shown.at(0).pages.at(page).Dump(); }

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    std::vector<qz::report::Document> shown;
};

TEST_F(JournalYear, Journal125NumbersByPrintoutOrByYear) {
    for (bool yes : {false, true}) {
        // Without this, the second pass would read the first pass's document again through Text().
        shown.clear();
        ExpectJournalQuestion(yes, "  ");
        RunReportItem(125);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].name, yes ? "frxReport125c" : "frxReport125");
        const auto rows = shown[0].pages[0].Rows();
        const std::string text = Text();
        EXPECT_NE(text.find("WDR : 125   DZIENNIK  DOWODÓW  BILANSOWYCH  (sort wg DATY księg. )"), std::string::npos);
        EXPECT_NE(text.find("za okres  :  2019r. MARZEC"), std::string::npos);
        EXPECT_NE(text.find("NIP : 526-10-40-828"), std::string::npos);
        EXPECT_NE(text.find("FIRMA HANDLOWA SP. J."), std::string::npos);
        EXPECT_NE(text.find("Strona 1 z 1"), std::string::npos);
        // Posted documents of March only, by booking date.
        const auto first = text.find("20/03/0001"), second = text.find("10/03/0001");
        ASSERT_NE(first, std::string::npos);
        ASSERT_NE(second, std::string::npos);
        // By number alone 10/03/0001 would come first, so this order shows that the rows are
        // sorted by date, March 2 before March 5.
        EXPECT_LT(first, second);
        EXPECT_EQ(text.find("20/03/0002"), std::string::npos);
        EXPECT_EQ(text.find("10/02/0001"), std::string::npos);
        EXPECT_NE(text.find(yes ? "5 | 20/03/0001" : "1 | 20/03/0001"), std::string::npos) << text;
        EXPECT_NE(text.find(yes ? "7 | 10/03/0001" : "2 | 10/03/0001"), std::string::npos) << text;
        // The sum is 1000.50 + 123.00; the unposted 50.00 and February's 77.00 are not in it.
        EXPECT_NE(text.find("Suma dowodów | 1 123,50"), std::string::npos) << text;
    }
}

TEST_F(JournalYear, Journal125WithNothingPostedInTheMonth) {
    // The month's number and its text are separate fields of the context and are changed together.
    // Only the notice is expected, so the numbering question must not come up for an empty month.
    Ctx().CurrentMonth = 4;
    Ctx().CurrentMonthText = "04";
    messages.Expect(MessageKind::InformationOk, "Uwaga !", "Brak danych do wydruku.");
    RunReportItem(125);
    EXPECT_TRUE(shown.empty());
}

TEST_F(JournalYear, Journal126PrintsEachDocumentWithItsEntriesFromTheWorkTables) {
    ExpectPeriod("2019-03-01", "2019-03-31");
    ExpectJournalQuestion(true, " ");
    RunReportItem(126);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "frxReport126b");
    const std::string text = Text();
    EXPECT_NE(text.find("WDR : 126"), std::string::npos);
    EXPECT_NE(text.find("za okres  :  od: 2019-03-01  do: 2019-03-31"), std::string::npos) << text;
    // Under each document only its own entries; the empty entry is left out.
    const auto doc1 = text.find("20/03/0001"), doc2 = text.find("10/03/0001");
    const auto e1 = text.find("201-01"), e2 = text.find("200-01");
    // The accounts 201-01 and 200-01 each occur in one March document, so their places in the text
    // show which document the entries were printed under.
    ASSERT_TRUE(doc1 < e1 && e1 < doc2 && doc2 < e2) << text;
    EXPECT_EQ(text.find("pusty wiersz"), std::string::npos);
    EXPECT_NE(text.find("5 | 20/03/0001"), std::string::npos) << text;
    EXPECT_TRUE(qz::report::WritePdf(shown[0], (fs::path(year.program) / "126.pdf").string()));

    // The work tables stay in the company folder with this run's rows.
    qz::db::Query q(year.company);
    q.SetSQL("SELECT COUNT(*) AS N FROM NotyrejaMaster");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInt(), 2);
    q.SetSQL("SELECT COUNT(*) AS N FROM NotyDetail");
    q.Open();
    // March has three entries, but the one without accounts does not reach the work table.
    EXPECT_EQ(q.FieldByName("N").AsInt(), 2);
}

TEST_F(JournalYear, Journal126StartInThePreviousYearIsMovedToJanuaryFirst) {
    ExpectPeriod("2018-12-01", "2019-03-31");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Zakres dat może obejmować jedynie rok bieżący.");
    ExpectJournalQuestion(false, " ");
    RunReportItem(126);
    // The corrected start is written back to the context, while the end, already within the year,
    // stays as entered.
    EXPECT_EQ(Ctx().DateFrom, "2019-01-01");
    EXPECT_EQ(Ctx().DocumentDate, "2019-01-01");
    EXPECT_EQ(Ctx().DocumentVatDate, "2019-03-31");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "frxReport126a");
    const std::string text = Text();
    // The numbers run on across the months of the period: February's document is 1 and the March
    // ones are 2 and 3. With the year's numbers they would be 3, 5 and 7.
    EXPECT_NE(text.find("1 | 10/02/0001"), std::string::npos) << text;
    EXPECT_NE(text.find("3 | 10/03/0001"), std::string::npos) << text;
}

TEST_F(JournalYear, Journal126WithNoDocumentInThePeriodNeverAsks) {
    ExpectPeriod("2019-01-01", "2019-01-31");
    // The check for documents comes before the numbering question, so no answer to it is queued.
    messages.Expect(MessageKind::InformationOk, "Uwaga !", "Brak danych do wydruku.");
    RunReportItem(126);
    EXPECT_TRUE(shown.empty());
}

TEST_F(JournalYear, Journal126StopsWhenAWorkTableCannotBeMade) {
    // An old table with rows of an earlier run, which cannot be replaced.
    qz::db::Table::Delete(year.company, "NotyrejaMaster.db");
    // A directory that is not empty now holds the table's name, so no file can be created there
    // and a plain delete fails as well. The run must end with the warning, before the numbering
    // question.
    fs::create_directories(fs::path(year.company) / "NotyrejaMaster.db" / "blocked");
    ExpectPeriod("2019-03-01", "2019-03-31");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Problem podczas próby utworzenia zbioru : NotyrejaMaster.db");
    RunReportItem(126);
    EXPECT_TRUE(shown.empty());
}

TEST_F(JournalYear, PostedListAndPdfExport) {
    RunReportItem(210);
    ASSERT_EQ(shown.size(), 1u);
    const std::string text = Text();
    EXPECT_NE(text.find("WDR : 210   LISTA ZAKSIĘGOWANYCH DOWODÓW"), std::string::npos) << text;
    // The list covers the year from January to the current month and asks for no dates, so the
    // February document comes first.
    EXPECT_NE(text.find("2019r.  od: STYCZEŃ   do: MARZEC"), std::string::npos);
    EXPECT_NE(text.find("1 | 10/02/0001"), std::string::npos) << text;

    const std::string pdf = (fs::path(year.program) / "dziennik.pdf").string();
    ASSERT_TRUE(qz::report::WritePdf(shown[0], pdf));
    const std::string txt = pdf + ".txt";
    // Needs the pdftotext program on the path. Reading the text back from the PDF shows that the
    // Polish letters survive the export as text and not just as shapes.
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
    std::ifstream in(txt);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("LISTA ZAKSIĘGOWANYCH DOWODÓW"), std::string::npos);
    EXPECT_NE(content.find("10/03/0001"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(JournalYear, BudgetPrintoutOverThePlanRows) {
    WorkingContext& c = Ctx();
    c.ReportCode = 221;
    c.ReportTitle = "PLAN ROCZNY - WYDATKI";
    c.DateFrom = "2019-01-01";
    c.DateTo = "2019-03-31";
    // The value agrees with the rows below, 450 / 1200 = 37.5 percent, so changed rows need a new
    // percentage here and in the expected total.
    c.BudgetPercent = 37.5;
    auto& rows = AppDataModule().MemBudzetDetailT;
    // The data set belongs to the shared data module and may already be open, so it is created
    // only when closed, emptied of earlier rows, and closed again at the end.
    if (!rows.Active()) rows.CreateDataSet();
    rows.EmptyDataSet();
    // The first field is left null; then come the account, the plan, the amount used and the name.
    // The printed percentage is the amount used over the plan, 400 / 1000 = 40,00.
    rows.AppendRecord({qz::db::Value(), qz::db::Value("401"), qz::db::Value(1000.0), qz::db::Value(400.0),
                       qz::db::Value("Zużycie materiałów")});
    rows.AppendRecord({qz::db::Value(), qz::db::Value("402"), qz::db::Value(200.0), qz::db::Value(50.0),
                       qz::db::Value("Usługi obce")});
    PrintBudget();
    ASSERT_EQ(shown.size(), 1u);
    const std::string text = Text();
    EXPECT_NE(text.find("WDR : 220b   PLAN ROCZNY - WYDATKI"), std::string::npos) << text;
    EXPECT_NE(text.find("401 | Zużycie materiałów | 1 000,00 | 400,00 | 40,00"), std::string::npos) << text;
    EXPECT_NE(text.find("Razem | 1 200,00 | 450,00 | 37,50"), std::string::npos) << text;
    rows.Close();
}

}  // namespace

// A document number is printed whole in both journals (and so in their PDF):
// one too wide for its column is printed smaller, never cut.
TEST_F(JournalYear, LongDocumentNumbersArePrintedWhole) {
    // The document is added without entries, and journal 126 must print it all the same.
    Add({Doc(5, "30-03-00001-WWW", "2019-03-20", 11, 1, "+", 10.00, "Wyciąg")});
    ExpectJournalQuestion(false, "  ");
    RunReportItem(125);
    ExpectPeriod("2019-03-01", "2019-03-31");
    ExpectJournalQuestion(false, " ");
    RunReportItem(126);
    // Both runs add to the same list, so the loop checks the 125 and 126 printouts in turn.
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& doc : shown) {
        SCOPED_TRACE(doc.name);
        EXPECT_NE(doc.pages.at(0).Dump().find("30-03-00001-WWW"), std::string::npos) << doc.pages.at(0).Dump();
    }
}

