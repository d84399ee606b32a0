// The warehouse print menu: the month journal (125) with its month history row,
// the chosen journal (127) with its period rule and booked-only filter, and the
// menu's items on the main window.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>

#include "MagDocsFixture.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "support/PrintedPages.h"
#include "shared/DateRangeDialog.h"
#include "support/ScriptedUi.h"
#include "warehouse/MagPrintMenu.h"

using namespace qz::warehouse;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Catches the documents a report would preview and keeps copies of them for the checks. The hook
// belongs to the Report class and holds `this`, so one object should be alive at a time: the
// destructor clears the hook whoever set it, and a second object would stop catching.
struct Previews {
    Previews() {
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    ~Previews() { qz::report::Report::SetPreviewHook({}); }
    std::vector<qz::report::Document> shown;
};

// Joins the text of all pages, so a search does not depend on where a page breaks.
std::string AllText(const qz::report::Document& d) {
    std::string s;
    for (const auto& p : d.pages) s += p.Dump() + "\n";
    return s;
}

// Helpers that bring documents, month history and journals into the state a report needs, through
// the same data sets and functions the program uses.
class MagPrint : public qz::test::MagDocsFixture {
protected:
    // Sets a document's sums and its journal number, where 0 is the default. A failed ASSERT
    // leaves only this helper, and the test goes on.
    void SetSums(const std::string& dowod, double bought, double sold, int journal = 0) {
        auto& h = Dm().cdsKPRnagT;
        // The list may be filtered to the open month; without this a document of another month,
        // such as the April one in a year opened on March, would not be found.
        h.SetFiltered(false);
        ASSERT_TRUE(h.Locate("DOWOD", {Value(dowod)}));
        h.Edit();
        h.FieldByName("SUMAP").SetAsFloat(bought);
        h.FieldByName("SUMAR").SetAsFloat(sold);
        h.FieldByName("TRANSR").SetAsInteger(journal);
        h.Post();
        // Post changes the data set in memory; this sends the change on to the table.
        h.ApplyUpdates();
    }
    void SetHistory(int month, int docs, double in, double out) {
        ASSERT_TRUE(UpdateMonthHistory(qz::warehouse::YearFolder(), month, docs, in, out));
    }
    MonthHistoryRow History(int month) {
        for (const auto& r : ReadMonthHistory(qz::warehouse::YearFolder()))
            if (r.month == month) return r;
        // ASSERT cannot be used in a function that returns a value, so a missing month is recorded
        // as a failure and an empty row is given back.
        ADD_FAILURE() << "no Zbhist row for month " << month;
        return {};
    }
    void Journals() {
        qz::db::Table t;
        t.Open(qz::warehouse::YearFolder(), "Dziennik.db");
        for (auto [n, name] : std::vector<std::pair<int, std::string>>{{91, "ZAKUPY"}, {92, "SPRZEDAŻ"}}) {
            // The year may already hold a journal of this number, and a second row with the same
            // key is avoided.
            if (t.FindKey({Value(n)})) continue;
            t.Append();
            t.SetField("Numer", Value(n));
            t.SetField("Nazwadz", Value(name));
            t.Post();
        }
    }
};

TEST_F(MagPrint, MonthJournalWritesTheMonthHistoryAndPrintsTheYearSummary) {
    OpenYear(3);
    // An empty month: zeros into its row, nothing to print.
    SetHistory(3, 7, 10, 20);
    {
        // The block ends this Previews before the next one is made, since its destructor clears
        // the shared hook.
        Previews previews;
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::InformationOk, "Brak danych do wydruku.");
        qz::warehouse::Mag().ReportCode = 125;
        RunWarehouseReport();
        EXPECT_TRUE(previews.shown.empty());
    }
    MonthHistoryRow r = History(3);
    EXPECT_EQ(r.documents, 0);
    EXPECT_DOUBLE_EQ(r.received, 0);
    EXPECT_DOUBLE_EQ(r.issued, 0);

    // Booked and unbooked documents of the month all count; another month's does not.
    AddHeader("10-03-00001-PZ", "2019-03-04", 1, 1, 1, "ZAKUP CEGŁY");
    AddHeader("20-03-00001-WZ", "2019-03-05", 2, 2, 0, "SPRZEDAŻ");
    AddHeader("20-04-00001-WZ", "2019-04-02", 3, 3, 1);
    SetSums("10-03-00001-PZ", 1234.5, 0);
    SetSums("20-03-00001-WZ", 0, 200.25);
    SetSums("20-04-00001-WZ", 0, 999);
    // February gives the yearly summary a second month: 100 - 40 = 60,00 there, 1234,50 - 200,25 =
    // 1 034,25 in March, and 1 094,25 together.
    SetHistory(2, 4, 100, 40);
    Previews previews;
    qz::warehouse::Mag().ReportCode = 125;
    RunWarehouseReport();
    r = History(3);
    // The unbooked sale is counted, so the month has two documents; the 999 of April stays out of
    // the issued sum.
    EXPECT_EQ(r.documents, 2);
    EXPECT_DOUBLE_EQ(r.received, 1234.5);
    EXPECT_DOUBLE_EQ(r.issued, 200.25);
    ASSERT_EQ(previews.shown.size(), 1u);
    const std::string text = AllText(previews.shown[0]);
    for (const char* s : {"DZIENNIK  DOWODÓW  sort wg DATY", "2019r. MARZEC", "ZAKUP CEGŁY", "1 234,50", "200,25",
                          "Suma dowodów", "PODSUMOWANIE ROCZNE dla varororu", "ZAKUP-SPRZEDAŻ", "1 034,25", "60,00",
                          "1 094,25"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    EXPECT_EQ(text.find("20-04-00001-WZ"), std::string::npos);
    // The list is back on the month's documents.
    EXPECT_EQ(Dm().cdsKPRnagT.RecordCount(), 2);
}

// A purchase and a sale of the largest amount a document takes, and the months
// before them as large: the journal prints each amount and their sums whole in
// type of 6 pt or larger, and the yearly summary its months and their sums with
// every digit, nothing over anything.
TEST_F(MagPrint, AmountsAtTheLimitPrintWholeInTheJournalAndItsYearSummary) {
    // Fifteen significant digits, which a double still holds to the hundredth; the sum of three
    // such amounts must print exactly too.
    const double limit = 9999999999999.99;
    OpenYear(3);
    AddHeader("10-03-00001-PZ", "2019-03-04", 1, 1, 1, "ZAKUP");
    AddHeader("20-03-00001-WZ", "2019-03-05", 2, 2, 1, "SPRZEDAŻ");
    SetSums("10-03-00001-PZ", limit, 0);
    SetSums("20-03-00001-WZ", 0, limit);
    // With March these make three purchases and one sale at the limit: 3 x 9 999 999 999 999,99 =
    // 29 999 999 999 999,97 received, less one limit issued leaves 19 999 999 999 999,98, over 1 +
    // 1 + 2 = 4 documents.
    SetHistory(1, 1, limit, 0);
    SetHistory(2, 1, limit, 0);
    Previews previews;
    qz::warehouse::Mag().ReportCode = 125;
    RunWarehouseReport();
    ASSERT_EQ(previews.shown.size(), 1u);
    // The journal and the summary are both looked for on the first page; at() throws if nothing
    // was laid out.
    const qz::report::Page& page = previews.shown[0].pages.at(0);
    for (const char* row : {"ZAKUP | 9 999 999 999 999,99 | 0,00", "SPRZEDAŻ | 0,00 | 9 999 999 999 999,99",
                            "Suma dowodów | 9 999 999 999 999,99 | 9 999 999 999 999,99",
                            "02 | 1 | 9 999 999 999 999,99 | 0,00 | 9 999 999 999 999,99",
                            "03 | 2 | 9 999 999 999 999,99 | 9 999 999 999 999,99 | 0,00",
                            "Suma | 4 | 29 999 999 999 999,97 | 9 999 999 999 999,99 | 19 999 999 999 999,98"})
        EXPECT_NE(page.Dump().find(row), std::string::npos) << row << "\n" << page.Dump();
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // faults found.
    EXPECT_EQ(qz::test::LayoutFaults(page, *measurer), std::vector<std::string>{}) << page.Dump();
}

// Answers the journal picker and then the period dialog, and checks what the report takes from
// both. The period ends up in the context's DocumentDate and DocumentVatDate.
TEST_F(MagPrint, ChosenJournalCorrectsThePeriodAndTakesBookedDocumentsOfTheJournal) {
    OpenYear(1);
    // The dates typed into the dialog below are written year first, so the context must read them
    // in that order.
    qz::warehouse::Mag().DateOrderIsYmd = true;
    Journals();
    // Just the first document meets both conditions: the second is in journal 92 but not booked,
    // the third is booked but in journal 91. Their texts tell them apart in the print.
    AddHeader("10-01-00001-PZ", "2019-01-04", 1, 1, 1, "W DZIENNIKU 92");
    AddHeader("10-01-00002-PZ", "2019-01-05", 2, 2, 0, "NIEZAKSIEGOWANY");
    AddHeader("10-01-00003-PZ", "2019-01-06", 3, 3, 1, "W DZIENNIKU 91");
    SetSums("10-01-00001-PZ", 10, 0, 92);
    SetSums("10-01-00002-PZ", 20, 0, 92);
    SetSums("10-01-00003-PZ", 30, 0, 91);

    // `from` and `to` are typed into the dialog; `start` and `end` are the period expected after
    // the correction.
    struct Case {
        const char *from, *to;
        int warnings;
        const char *start, *end;
    };
    // The first period begins in December 2018, outside the open year 2019, so its start is moved
    // to 2019-01-01 with one warning. The second lies within the year and is kept as typed.
    for (const Case& k : {Case{"2018-12-01", "2019-01-31", 1, "2019-01-01", "2019-01-31"},
                          Case{"2019-01-02", "2019-01-20", 0, "2019-01-02", "2019-01-20"}}) {
        SCOPED_TRACE(k.from);
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages m;
        dialogs.ExpectForm("qz::warehouse::TOWybdzM", [](QDialog& d) {
            auto& w = dynamic_cast<TOWybdzM&>(d);
            // The row is found by its text; the space after 92 keeps a longer number such as 920
            // from matching.
            for (int i = 0; i < w.List->count(); ++i)
                if (w.List->item(i)->text().startsWith("92 ")) w.List->setCurrentRow(i);
            w.OKBtn->click();
            return w.result();
        });
        dialogs.ExpectForm("TDataQueryDlgM", [&](QDialog& d) {
            auto& q = dynamic_cast<qz::shared::DateQueryDialog&>(d);
            q.FromEdit()->setText(k.from);
            q.ToEdit()->setText(k.to);
            q.OkBtn()->click();
            return q.result();
        });
        for (int i = 0; i < k.warnings; ++i)
            m.ExpectContaining(MessageKind::WarningOk, "Zakres dat może obejmować jedynie rok bieżący.");
        Previews previews;
        qz::warehouse::Mag().ReportCode = 127;
        RunWarehouseReport();
        EXPECT_EQ(qz::warehouse::Mag().DocumentDate, k.start);
        EXPECT_EQ(qz::warehouse::Mag().DocumentVatDate, k.end);
        EXPECT_EQ(qz::warehouse::Mag().SelectedJournalNumber, 92);
        ASSERT_EQ(previews.shown.size(), 1u);
        const std::string text = AllText(previews.shown[0]);
        // The printed mark is 125c although the report was asked for by code 127.
        EXPECT_NE(text.find("125c"), std::string::npos);
        EXPECT_NE(text.find("WYBRANY DZIENNIK nr 92 SPRZEDAŻ"), std::string::npos) << text;
        EXPECT_NE(text.find("W DZIENNIKU 92"), std::string::npos);
        EXPECT_EQ(text.find("NIEZAKSIEGOWANY"), std::string::npos);
        EXPECT_EQ(text.find("W DZIENNIKU 91"), std::string::npos);
    }
}

}  // namespace
