// Document numbers and the numbering counters: both numbering modes for every
// group and suffix, the internal suffixes without a dash, the new-month rule,
// the booking date, the month counters with their 9999 limit and give-back, and
// the counters given back after a deletion.
#include <gtest/gtest.h>

#include <filesystem>

#include "YearFolder.h"
#include "core/Numbering.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::ui::MessageKind;

namespace {

TEST(Numbering, DocumentNumberInBothModesForEveryGroup) {
    for (const RegisterGroup& g : RegisterGroups()) {
        SCOPED_TRACE(g.group);
        const std::string yearly = BuildDocumentNumber(g.group, "03", NumberingMode::Yearly, "127", GroupSuffix(g.group));
        const std::string monthly =
            BuildDocumentNumber(g.group, "03", NumberingMode::PerRegisterMonth, "12", GroupSuffix(g.group));
        char head[8];
        std::snprintf(head, sizeof head, "%02d-03-", g.group);
        EXPECT_EQ(yearly, std::string(head) + "00127" + g.suffix);
        EXPECT_EQ(monthly, std::string(head) + " 0012" + g.suffix);
        EXPECT_EQ(yearly.size(), 15u);
        EXPECT_EQ(monthly.size(), 15u);
        EXPECT_EQ(std::string(g.suffix).size(), 4u);
    }
    EXPECT_EQ(RegisterGroups().size(), 17u);
    EXPECT_EQ(FindRegisterGroup(12), nullptr);
    EXPECT_EQ(FindRegisterGroup(24), nullptr);
    EXPECT_EQ(GroupSuffix(12), "");
}

TEST(Numbering, InternalPurchaseSuffixes) {
    struct Case {
        const char* type;
        int code;
        const char* number;  // group 20, May, yearly number 5
    } cases[] = {{"WNT", 90, "20-05-00005-WNT"},
                 {"WTT", 91, "20-05-00005-WTT"},
                 {"IMP", 92, "20-05-00005-IMP"},
                 {"IMPa", 93, "20-05-00005IMPa"},
                 {"DTUn", 94, "20-05-00005DTUn"}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.type);
        EXPECT_EQ(InternalGroupCode(cs.type), cs.code);
        const std::string n = BuildDocumentNumber(20, "05", NumberingMode::Yearly, "5", GroupSuffix(cs.code));
        EXPECT_EQ(n, cs.number);
        EXPECT_EQ(n.size(), 15u);
        EXPECT_TRUE(IsInternalSuffix(n.substr(11, 4)));
    }
    EXPECT_EQ(InternalGroupCode("000"), 0);
    EXPECT_EQ(InternalGroupCode("impa"), 0);  // the type is compared as stored
    EXPECT_FALSE(IsInternalSuffix("-ZAV"));
}

TEST(Numbering, NewMonthAndBookingDate) {
    EXPECT_TRUE(IsNewMonth(0, 3));
    EXPECT_FALSE(IsNewMonth(1, 3));
    EXPECT_TRUE(IsNewMonth(1, 1));  // January's one document is the opening balance
    EXPECT_FALSE(IsNewMonth(2, 1));

    EXPECT_EQ(NewDocumentDate("2019-01-31", "2019-07-07", 2019, 2), "2019-02-28");
    EXPECT_EQ(NewDocumentDate("2019-03-15", "2019-07-07", 2019, 5), "2019-05-15");
    EXPECT_EQ(NewDocumentDate("", "2019-07-31", 2019, 4), "2019-04-30");
    EXPECT_EQ(NewDocumentDate("2019-12-31", "", 2020, 2), "2020-02-29");

    EXPECT_EQ(NewMonthQuestionText("Marzec", true),
              "Nowy dowód za miesiąc Marzec .\r\rNumeracja dowodów od 1 dla każdego rejestru w miesiącu. "
              "\r\rOtworzyć nowy miesiąc i dodać nowy dowód ?");
}

TEST(Numbering, NumberDialogRules) {
    EXPECT_EQ(NumberDialogCounterText("7", 42), "0007");
    EXPECT_EQ(NumberDialogCounterText("0000", 42), "0042");
    EXPECT_EQ(NumberDialogCounterText("", 42), "0042");
    EXPECT_EQ(NumberWithCounter("10-11- 0042-SPV", "0060"), "10-11- 0060-SPV");
    EXPECT_EQ(NumberDialogCounterOnClose(3, 8), 7);
    EXPECT_EQ(NumberDialogCounterOnClose(12, 8), 12);
    EXPECT_EQ(NumberDialogCounterOnClose(8, 8), 8);
}

class NumberingYear : public ::testing::Test {
protected:
    void SetUp() override {
        ResetContext();
        year.SetContext();
        auto& c = Ctx();
        c.CurrentMonth = 11;
        c.CurrentMonthText = "11";
        c.MonthlyRegisterNumbering = "1";
    }
    void SetCounter(int group, int month, int value) {
        ReadMonthCounter(year.year, group, month);  // makes the row
        qz::db::Table t;
        t.Open(year.year, files::MonthCounters);
        ASSERT_TRUE(t.Locate("GrDow", {qz::db::Value(std::int64_t(group))}));
        t.Edit();
        char name[8];
        std::snprintf(name, sizeof name, "GrDow%02d", month);
        t.SetField(name, qz::db::Value(std::int64_t(value)));
        t.Post();
    }
    qz::test::PreparedYear year;
};

TEST_F(NumberingYear, ProposalPerRegisterAndMonth) {
    auto& c = Ctx();
    // A group without a row gets one with twelve zero counters and proposes 1.
    c.DocumentGroupCode = 25;
    ProposeNextDocumentNumber(c);
    EXPECT_EQ(c.DialogText, "1");
    EXPECT_EQ(ReadMonthCounter(year.year, 25, 1), 0);

    SetCounter(10, 11, 41);
    c.DocumentGroupCode = 10;
    ProposeNextDocumentNumber(c);
    EXPECT_EQ(c.DialogText, "42");
    EXPECT_EQ(c.NextRegisterNumber, 42);
    EXPECT_EQ(ReadMonthCounter(year.year, 10, 11), 41);  // not written back by the proposal

    SetCounter(10, 11, 9998);
    ProposeNextDocumentNumber(c);
    EXPECT_EQ(c.DialogText, "9999");

    SetCounter(10, 11, 9999);
    {
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "Przekroczona maksymalna wartość nr rejestru w miesiącu : 9999");
        ProposeNextDocumentNumber(c);
    }
    EXPECT_EQ(c.DialogText, "9999");

    // Yearly numbering proposes NextDocumentLp; another mode value leaves DialogText.
    c.MonthlyRegisterNumbering = "0";
    c.NextDocumentLp = 127;
    ProposeNextDocumentNumber(c);
    EXPECT_EQ(c.DialogText, "127");
    c.MonthlyRegisterNumbering = "7";
    c.DialogText = "x";
    ProposeNextDocumentNumber(c);
    EXPECT_EQ(c.DialogText, "x");
}

TEST_F(NumberingYear, MonthCountersOnlyGrowAndGiveBackTheLastNumber) {
    SetCounter(20, 3, 12);
    EXPECT_FALSE(StoreMonthCounter(year.year, 20, 3, 11));
    EXPECT_EQ(ReadMonthCounter(year.year, 20, 3), 12);
    EXPECT_TRUE(StoreMonthCounter(year.year, 20, 3, 60));
    EXPECT_EQ(ReadMonthCounter(year.year, 20, 3), 60);
    SetCounter(20, 3, 12);

    struct Case {
        const char* dowod;
        bool hasCounter;
        int deleted;
        bool lowered;
        int after;
    } cases[] = {
        {"20-03- 0010-ZAV", true, 10, false, 12},  // not the month's last number
        {"20-03- 0012-ZAV", true, 12, true, 11},   // the last one is given back
        {"20-03- 0012-ZAV", true, 12, false, 11},  // now 11 is the last
        {"20-03-00012-ZAV", false, 0, false, 11},  // a yearly number has no month counter
        {"20-04- 0011-ZAV", true, 11, false, 11},  // another month
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.dowod);
        bool lowered = true;
        auto deleted = GiveBackMonthCounter(year.year, cs.dowod, &lowered);
        EXPECT_EQ(deleted.has_value(), cs.hasCounter);
        if (deleted) {
            EXPECT_EQ(*deleted, cs.deleted);
        }
        EXPECT_EQ(lowered, cs.lowered);
        EXPECT_EQ(ReadMonthCounter(year.year, 20, 3), cs.after);
    }
}

TEST(NumberingCounters, DeletedDocumentGivesBackOnlyTheHighestNumbers) {
    struct Case {
        int nrlp, nrlpdata;
        int countAfter, lpAfter;
    } cases[] = {
        {10, 8, 7, 9},  // the journal's last and the highest running number
        {5, 8, 7, 10},  // the journal's last, but an earlier running number
        {10, 6, 8, 10}, // not the journal's last: nothing given back
    };
    for (const auto& cs : cases) {
        WorkingContext c;
        c.DocumentCount = 8;
        c.NextDocumentLp = 10;
        GiveBackDeletedCounters(c, cs.nrlp, cs.nrlpdata);
        EXPECT_EQ(c.DocumentCount, cs.countAfter);
        EXPECT_EQ(c.NextDocumentLp, cs.lpAfter);
    }
    WorkingContext c;
    c.DocumentCount = 8;
    c.NextDocumentLp = 10;
    GiveBackDuplicateCount(c);
    EXPECT_EQ(c.DocumentCount, 7);
    EXPECT_EQ(c.NextDocumentLp, 10);
}

TEST_F(NumberingYear, LastEntryIdAndAnUnreadableJournal) {
    {
        qz::db::Table t;
        t.Open(year.year, files::Entries);
        for (int id : {4, 17, 9}) {
            t.Append();
            t.SetField("IDNOTY", qz::db::Value(std::int64_t(id)));
            t.Post();
        }
    }
    EXPECT_EQ(ReadLastEntryId(year.year), 17);
    std::filesystem::remove(qz::db::Table::FilePath(year.year, files::Entries));
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningOk, "Problem podczas próby otwarcia zbioru : Notyqz.db");
    EXPECT_FALSE(ReadLastEntryId(year.year).has_value());
}

}  // namespace
