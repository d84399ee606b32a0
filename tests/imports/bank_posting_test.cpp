/*
 * Checks how ticked bank lines become entries of the open document, and how the stored list of
 * those lines is ticked and trimmed. Posting takes lines in memory, an entries dataset and a pair
 * of callbacks, and returns the ids it posted; it also moves the entry key and line counters in
 * the shared context, which therefore must be set before the call. Deleting from the stored list
 * is a separate step driven by such ids.
 */
#include <gtest/gtest.h>

#include <deque>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "imports/ImportPosting.h"

using namespace qz::imports;

namespace {

// The id is repeated in opis2 and ma, so an entry found later shows which line it came from: id 1
// gives "FV 1" and "200-1".
StagedBankLine Ticked(int id, std::string date, double kwota, int wyb = 1) {
    StagedBankLine r;
    r.id = id;
    r.wyb = wyb;
    r.dataTr = std::move(date);
    r.kwota = kwota;
    r.opis1 = "WPLATA";
    r.opis2 = "FV " + std::to_string(id);
    r.wn = "130-";
    r.ma = "200-" + std::to_string(id);
    return r;
}

// Stands in for the operator: questions take the queued answers in order, and captions are kept
// for counting. The callbacks hold a pointer to this object, so it must outlive the ports it hands
// out.
struct Answers {
    std::deque<bool> answers;
    std::vector<std::string> asked, warned;
    PostingPorts Ports() {
        return {[this](const std::string& c, const std::string&) { warned.push_back(c); },
                [this](const std::string& c, const std::string& t) {
                    asked.push_back(c + "|" + t.substr(0, 12));
                    EXPECT_FALSE(answers.empty());
                    // EXPECT_FALSE records the failure but does not stop, and front() on an empty
                    // deque is undefined, so an unplanned question is answered No.
                    if (answers.empty()) return false;
                    const bool a = answers.front();
                    answers.pop_front();
                    return a;
                }};
    }
};

}  // namespace

TEST(BankLineDates, Forms) {
    EXPECT_EQ(BankLineDate("15.01.2019"), "2019-01-15");
    EXPECT_EQ(BankLineDate("15-01-2019"), "2019-01-15");
    EXPECT_EQ(BankLineDate("2019-01-16"), "2019-01-16");
    EXPECT_EQ(BankLineDate("2019-1-16"), "2019-01-16");
    EXPECT_EQ(BankLineDate("DATA"), "");
}

TEST(BankPosting, FillsTheEmptyFirstLineAndAsksAboutDates) {
    qz::test::DocumentYear year;
    year.AddDocument(1, "WB/1", "2019-01-15");
    year.AddEntries({{4, "WB/1", "", "", 0}}, "2019-01-15");
    auto& dm = year.Open("WB/1");
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = "WB/1";
    c.DocumentDate = "2019-01-15";
    c.LastEntryId = 9;
    c.EntryLineCounter = 1;
    ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {qz::db::Value(4)}));

    Answers a;
    a.answers = {false, true,   // 2019-01-16 declined; keep checking
                 true};         // 2019-01-17 added (no second question)
    const std::vector<StagedBankLine> lines = {Ticked(1, "15.01.2019", 10), Ticked(2, "2019-01-16", 20),
                                               Ticked(3, "2019-01-17", 30), Ticked(4, "2019-01-18", 40, 0),
                                               Ticked(5, "", 50)};
    const auto posted = PostBankLines(lines, dm.cdsNotyT, a.Ports());
    EXPECT_EQ(posted, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(a.asked.size(), 3u);
    EXPECT_EQ(a.warned, (std::vector<std::string>{"Uwaga - brak daty !"}));
    EXPECT_EQ(c.LastEntryId, 11);
    EXPECT_EQ(c.EntryLineCounter, 3);

    // The empty line is filled and keeps its key.
    ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {qz::db::Value(4)}));
    EXPECT_EQ(dm.cdsNotyT.FieldByName("LP").AsString(), "1");
    EXPECT_EQ(dm.cdsNotyT.FieldByName("KONTO2").AsString(), "200-1");
    // The descriptions are joined with a space between them, and the empty third one leaves the
    // space at the end.
    EXPECT_EQ(dm.cdsNotyT.FieldByName("OPIS").AsString(), "WPLATA FV 1 ");
    EXPECT_FALSE(dm.cdsNotyT.Locate("IDNOTY", {qz::db::Value(12)}));
    ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {qz::db::Value(11)}));
    EXPECT_EQ(dm.cdsNotyT.FieldByName("LP").AsString(), "3");
    EXPECT_EQ(dm.cdsNotyT.FieldByName("DATA").AsString(), "2019-01-15");

    // Answering No to "keep checking" adds later rows of other dates unasked.
    Answers b;
    b.answers = {true, false};
    const auto more = PostBankLines({Ticked(6, "2019-01-20", 1), Ticked(7, "2019-01-21", 2)}, dm.cdsNotyT, b.Ports());
    EXPECT_EQ(more, (std::vector<int>{6, 7}));
    EXPECT_EQ(b.asked.size(), 2u);
}

TEST(BankPosting, DeletesOnlyThePostedLines) {
    qz::test::TempFolder folder;
    const std::string f = folder.Path().string();
    ExportBankLines(f, {Ticked(1, "", 1), Ticked(2, "", 2), Ticked(3, "", 3)});
    TickBankLines(f, 0, 1);
    TickBankLines(f, 2, 0);
    auto rows = ReadBankLines(f, true);
    EXPECT_EQ(rows[0].wyb, 1);
    EXPECT_EQ(rows[1].wyb, 0);
    // Lines go by id, and those left keep their numbers: the first row is then id 2, not
    // renumbered to 1.
    DeleteBankLines(f, {1});
    rows = ReadBankLines(f, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 2);
}
