// The document list's rules: the post/unpost toggle (command, "K" cell and
// Ctrl+Space), the red row and sum rules, the quick search, and the month tab
// strip and the group combo over the register.
#include <gtest/gtest.h>

#include "core/DocumentList.h"
#include "doclist_support.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::db::Value;
using qz::test::Doc;
using qz::ui::MessageKind;

namespace {

// Four documents that differ in the posted flag and the check mark: 1 with "+", then 0 with "+",
// "?" and "-". The tests name them by number and rely on these pairs.
class DocListToggle : public qz::test::DocListYear {
protected:
    void SetUp() override {
        DocListYear::SetUp();
        Add({{1, "20-03-00001", "2019-03-01", 1, 1, "+", 100, "posted"},
             {2, "20-03-00002", "2019-03-02", 2, 0, "+", 100, "unposted, good"},
             {3, "20-03-00003", "2019-03-03", 3, 0, "?", 100, "register check failed"},
             {4, "20-03-00004", "2019-03-04", 4, 0, "-", 100, "not posted by the form"}});
    }
};

// The flag is read back from the table after each toggle, and a change count of 0 shows that
// nothing is left waiting in the register.
TEST_F(DocListToggle, CommandFlipsAndAppliesAtOnceOrRefuses) {
    qz::test::ScriptedMessages messages;
    struct Case {
        const char* dowod;
        ToggleOutcome outcome;
        std::int64_t stored;
    };
    // With the mark "+" the flag goes either way, 1 to 0 and 0 to 1. With "?" or "-" the flag of 0
    // stays and the operator is told why.
    const Case cases[] = {
        {"20-03-00001", ToggleOutcome::Unposted, 0},
        {"20-03-00002", ToggleOutcome::Posted, 1},
        {"20-03-00003", ToggleOutcome::Refused, 0},
        {"20-03-00004", ToggleOutcome::Refused, 0},
    };
    for (const Case& c : cases) {
        Focus(c.dowod);
        // The expected box is scripted before the call, because it is shown while TogglePosted
        // runs.
        if (c.outcome == ToggleOutcome::Refused)
            messages.Expect(MessageKind::WarningOk, "UWAGA !", ToggleRefusedText);
        EXPECT_EQ(TogglePosted(Reg(), Ctx()), c.outcome) << c.dowod;
        EXPECT_EQ(StoredKsiegn(c.dowod), c.stored) << c.dowod;
        EXPECT_EQ(Reg().ChangeCount(), 0) << c.dowod;
    }
    Focus("20-03-00003");
    EXPECT_EQ(Reg().FieldByName("KSIEG").AsString(), "?");  // the mark is never changed here
}

// The last document is in month 5. For operator "07" month 3 is locked and month 4 is open, so the
// limit lies between two months back and one. Operator "00" may change even month 1.
TEST_F(DocListToggle, PastPeriodLockRefusesForOperatorsButNeverForTheAdministrator) {
    qz::test::ScriptedMessages messages;
    auto& c = Ctx();
    c.LastDocumentMonth = 5;
    c.OperatorCode = "07";
    c.CurrentMonth = 3;
    // The restrictions are worked out again after each change of the month or the operator; the
    // toggles below rely on that.
    ApplyOperatorRestrictions(c);
    Focus("20-03-00002");
    messages.Expect(MessageKind::WarningOk, "UWAGA !", PastPeriodLockedText);
    EXPECT_EQ(TogglePosted(Reg(), c), ToggleOutcome::Locked);
    messages.Expect(MessageKind::WarningOk, "UWAGA !", PastPeriodLockedText);
    EXPECT_EQ(ClickPostedCell(Reg(), c), ToggleOutcome::Locked);
    messages.Expect(MessageKind::WarningOk, "UWAGA !", PastPeriodLockedText);
    // All three ways of posting meet the same lock, and the forced one gets no further than the
    // others: the stored flag is still 0 after them.
    EXPECT_EQ(ForcePosted(Reg(), c), ToggleOutcome::Locked);
    EXPECT_EQ(StoredKsiegn("20-03-00002"), 0);

    c.CurrentMonth = 4;
    ApplyOperatorRestrictions(c);
    EXPECT_EQ(TogglePosted(Reg(), c), ToggleOutcome::Posted);

    c.OperatorCode = "00";
    c.CurrentMonth = 1;
    ApplyOperatorRestrictions(c);
    // The focus has stayed on 20-03-00002, which the toggle in month 4 posted, so this one takes
    // it from 1 back to 0.
    EXPECT_EQ(TogglePosted(Reg(), c), ToggleOutcome::Unposted);
}

// A click on the cell edits the register's row only. Until something applies the register, the row
// reads 1 while the table still holds 0, and the change count is 1.
TEST_F(DocListToggle, CellClickChecksAsTheCommandButWaitsForTheNextApply) {
    qz::test::ScriptedMessages messages;
    Focus("20-03-00002");
    EXPECT_EQ(ClickPostedCell(Reg(), Ctx()), ToggleOutcome::Posted);
    EXPECT_EQ(Reg().FieldByName("KSIEGN").AsInteger(), 1);
    EXPECT_EQ(StoredKsiegn("20-03-00002"), 0);  // not applied yet
    EXPECT_EQ(Reg().ChangeCount(), 1);

    for (const char* dowod : {"20-03-00003", "20-03-00004"}) {
        Focus(dowod);
        // The cell refuses the same marks as the command, but with a text constant of its own.
        messages.Expect(MessageKind::WarningOk, "UWAGA !", CellRefusedText);
        EXPECT_EQ(ClickPostedCell(Reg(), Ctx()), ToggleOutcome::Refused) << dowod;
        EXPECT_EQ(Reg().FieldByName("KSIEGN").AsInteger(), 0) << dowod;
    }
    // The next apply of the register (here a toggle) carries the cell's change.
    Focus("20-03-00001");
    // Toggling one document applies the whole register, so the waiting change of another row is
    // stored along with it.
    EXPECT_EQ(TogglePosted(Reg(), Ctx()), ToggleOutcome::Unposted);
    EXPECT_EQ(StoredKsiegn("20-03-00002"), 1);
}

// The refusal box still appears although the outcome is Posted. The mark goes from "?" to "+" and
// the flag from 0 to 1, both in the one call.
TEST_F(DocListToggle, CtrlSpacePostsADocumentWhoseRegisterCheckFailed) {
    qz::test::ScriptedMessages messages;
    Focus("20-03-00003");
    messages.Expect(MessageKind::WarningOk, "UWAGA !", ToggleRefusedText);
    EXPECT_EQ(ForcePosted(Reg(), Ctx()), ToggleOutcome::Posted);
    EXPECT_EQ(Reg().FieldByName("KSIEG").AsString(), "+");
    EXPECT_EQ(StoredKsiegn("20-03-00003"), 1);

    // "-" is not forced: the toggle refuses and the mark stays.
    Focus("20-03-00004");
    messages.Expect(MessageKind::WarningOk, "UWAGA !", ToggleRefusedText);
    EXPECT_EQ(ForcePosted(Reg(), Ctx()), ToggleOutcome::Refused);
    EXPECT_EQ(Reg().FieldByName("KSIEG").AsString(), "-");
    EXPECT_EQ(StoredKsiegn("20-03-00004"), 0);
}

TEST(DocListLook, RedRowsAndRedSums) {
    EXPECT_TRUE(IsUnpostedRow(Value(std::int64_t(0))));
    EXPECT_FALSE(IsUnpostedRow(Value(std::int64_t(1))));
    // A null flag, unlike 0, doesn't make a row red.
    EXPECT_FALSE(IsUnpostedRow(Value()));

    struct Case {
        Value sum;
        bool red;
    };
    // The limit is half a hundredth: 0.005 is not red, 0.0049 is, and so is every negative sum
    // tried here. A null sum stays plain, whereas a null amount in the entry grid is red.
    const Case cases[] = {{Value(0.005), false}, {Value(0.0049), true}, {Value(0.0), true},
                          {Value(-12.5), true},  {Value(), false},      {Value(100.0), false}};
    for (const auto& c : cases) EXPECT_EQ(IsSumRed(c.sum), c.red) << c.sum.AsString();
}

// One document of January, two of March and two of May. "1203" stands once in an invoice number
// and once in a description, and "zakup" is written in both letter cases, so the searches must
// look past one column and one spelling.
class DocListView : public qz::test::DocListYear {
protected:
    void SetUp() override {
        DocListYear::SetUp();
        Add({{1, "00-00-00000-BO", "2019-01-01", 0, 1, "+", 500, "Bilans otwarcia"},
             {2, "10-03-00001", "2019-03-05", 2, 1, "+", 10, "Sprzedaż towaru", "KOWAL", "FV 1203/2019"},
             {3, "20-03-00001", "2019-03-12", 3, 1, "+", 20, "Zakup paliwa", "ORLEN", "F/77"},
             {4, "20-05-00001", "2019-05-03", 4, 0, "+", 30, "zakup biurowy 1203", "BIURO", "1"},
             {5, "30-05-00001", "2019-05-04", 5, 1, "+", 40, "Wyciąg", "", ""}});
    }
    // Takes the input through the same two steps as a real search, SearchTextOf and then
    // DocumentSearch, and returns the numbers of the matching rows. Rows count from 1 to
    // RecordCount, so those hidden by a register filter are not looked at, and the test turns the
    // filter off first.
    std::vector<std::string> Matching(const std::string& input) {
        const std::string text = SearchTextOf(input, int(input.size()));
        DocumentSearch s(Reg(), text);
        std::vector<std::string> out;
        for (int i = 1; i <= Reg().RecordCount(); ++i)
            if (s.Matches(Reg(), i)) out.push_back(Reg().ValueAt(i, Reg().FieldByName("DOWOD").Index()).AsString());
        return out;
    }
};

TEST_F(DocListView, SearchIgnoresBlanksAndLetterCaseOverFiveColumns) {
    Reg().SetFiltered(false);
    // The second argument limits how much of the input counts, before the blanks are dropped: the
    // first 5 characters of "12 03 xyz" are "12 03", which gives "1203".
    EXPECT_EQ(SearchTextOf("12 03 xyz", 5), "1203");
    EXPECT_EQ(Matching("12 03"), Matching("1203"));
    // The first is found by its invoice "FV 1203/2019", the second by its description "zakup
    // biurowy 1203".
    EXPECT_EQ(Matching("1203"), (std::vector<std::string>{"10-03-00001", "20-05-00001"}));
    EXPECT_EQ(Matching("ZAKUP"), (std::vector<std::string>{"20-03-00001", "20-05-00001"}));
    EXPECT_EQ(Matching("orlen"), (std::vector<std::string>{"20-03-00001"}));
    EXPECT_EQ(Matching("2019-05"), (std::vector<std::string>{"20-05-00001", "30-05-00001"}));
    // The stored text is "Wyciąg", so ignoring the letter case has to cover Polish letters as
    // well.
    EXPECT_EQ(Matching("WYCIĄG"), (std::vector<std::string>{"30-05-00001"}));
    EXPECT_EQ(Matching("F/77"), (std::vector<std::string>{"20-03-00001"}));
    EXPECT_TRUE(Matching("NIEMA").empty());
}

TEST_F(DocListView, MonthTabAndGroupComboFilterTheViewOnly) {
    auto& c = Ctx();
    DocumentListFilters f;
    FilterDocumentsToMonth(Reg(), c);
    EXPECT_EQ(Visible(), (std::vector<std::string>{"10-03-00001", "20-03-00001"}));
    EXPECT_EQ(Reg().RecNo(), 2);  // the last row is focused

    // Group 20 with the tab on "*": the whole year's purchases.
    DocumentListFilters::ControlsEntered(c);
    // Combo item 8 stands for group 20. With the tab on "*" the filter has no date condition, so
    // the purchases of March and May both show.
    f.GroupItemChanged(Reg(), c, 8);
    EXPECT_EQ(Reg().Filter(), "[DOWOD] = '20*'");
    EXPECT_EQ(Visible(), (std::vector<std::string>{"20-03-00001", "20-05-00001"}));

    // A month tab puts the combo back on its first item; the handlers stay open to
    // the operator's next choice, by key or by click.
    f.MonthTabChanged(Reg(), c, 5);
    EXPECT_EQ(Visible(), (std::vector<std::string>{"20-05-00001", "30-05-00001"}));
    EXPECT_EQ(f.GroupItem(), 0);
    // A flag left on here would make the next tab change do nothing, and the list would stay on
    // May.
    EXPECT_FALSE(c.FilterControlsMuted);
    f.MonthTabChanged(Reg(), c, 3);  // the next tab, by an arrow key
    EXPECT_EQ(Visible(), (std::vector<std::string>{"10-03-00001", "20-03-00001"}));
    f.MonthTabChanged(Reg(), c, 5);

    // The operator's own pick of group 30 on tab "05".
    f.GroupItemChanged(Reg(), c, 15);
    EXPECT_EQ(Reg().Filter(), "[DATAD] = '2019-05*' and [DOWOD] = '30*'");
    EXPECT_EQ(Visible(), (std::vector<std::string>{"30-05-00001"}));

    // The first item: the whole year, the tab back on "*"; the next item filters.
    f.GroupItemChanged(Reg(), c, 0);
    EXPECT_EQ(f.MonthTab(), 0);
    EXPECT_EQ(Visible().size(), 5u);
    f.GroupItemChanged(Reg(), c, 8);
    EXPECT_EQ(Visible(), (std::vector<std::string>{"20-03-00001", "20-05-00001"}));

    // While the program itself moves the controls, their handlers do nothing.
    c.FilterControlsMuted = true;
    f.GroupItemChanged(Reg(), c, 16);
    // Still the two documents of group 20 picked before the controls were muted.
    EXPECT_EQ(Visible().size(), 2u);
    f.GroupItemChanged(Reg(), c, 0);
    c.FilterControlsMuted = false;

    // The settlement month is untouched by the strip.
    EXPECT_EQ(c.CurrentMonth, 3);
    // The tab strip never wrote its month into the context, so filtering by the settlement month
    // brings the list back to March, whatever was picked on the strip.
    FilterDocumentsToMonth(Reg(), c);
    EXPECT_EQ(Reg().Filter(), "[DATAD] = '2019-03*'");
}

// The texts describe the focused row, which after the filtering is the last one of March. The sum
// keeps two decimals, "20,00", unlike the CSV amounts, which drop trailing zeros.
TEST_F(DocListView, StatusLineAndFolderLabel) {
    FilterDocumentsToMonth(Reg(), Ctx());
    Ctx().CurrentCompanySymbol = "FIRMA";
    const auto s = StatusLineTexts(Ctx(), Reg());
    EXPECT_EQ(s[0], "Firma: Firma testowa");
    EXPECT_EQ(s[1], "Dow.: 20-03-00001");
    EXPECT_EQ(s[2], "Data: 2019-03-12");
    EXPECT_EQ(s[3], "Suma:        20,00");
    EXPECT_EQ(s[4], "Opis: Zakup paliwa");
    EXPECT_EQ(FolderLabelText(Ctx(), false), " 2019  FIRMA  Firma testowa");
    EXPECT_EQ(FolderLabelText(Ctx(), true), " 2019  FIRMA");
    // The apostrophe inside is doubled so that it doesn't end the quoted pattern early; the star
    // passes through unchanged.
    EXPECT_EQ(QuotedPattern("O'Brien*"), "'O''Brien*'");
}

}  // namespace

// An account is blue when it belongs to one of the two given groups, "200" or "201", and its
// nrtrans is null or negative; 0 and 4 both leave it normal. An amount is red at zero or null,
// while 0.01 is already normal. The description column stays normal even with an account number in
// it.
TEST(DocListRules, EntryGridColours) {
    using qz::db::Value;
    struct Case {
        const char* field;
        Value nrtrans, cell;
        EntryCellColour colour;
    } cases[] = {
        {"KONTO1", Value(), Value("200-01"), EntryCellColour::Blue},
        {"KONTO1", Value(std::int64_t(-1)), Value("200-01"), EntryCellColour::Blue},
        {"KONTO2", Value(), Value("201-05"), EntryCellColour::Blue},
        {"KONTO1", Value(std::int64_t(4)), Value("200-01"), EntryCellColour::Normal},
        {"KONTO1", Value(std::int64_t(0)), Value("200-01"), EntryCellColour::Normal},
        {"KONTO2", Value(), Value("700"), EntryCellColour::Normal},
        {"CalcKwota", Value(), Value(0.0), EntryCellColour::Red},
        {"CalcKwota", Value(), Value(), EntryCellColour::Red},
        {"CalcKwota", Value(), Value(0.01), EntryCellColour::Normal},
        {"OPIS", Value(), Value("200-01"), EntryCellColour::Normal},
    };
    for (const auto& k : cases)
        EXPECT_EQ(EntryGridCellColour(k.field, k.nrtrans, k.cell, "200", "201"), k.colour)
            << k.field << " " << k.cell.AsString();
}
