// The document form's phrase list, sums panel, entry-grid keys and entry rules.
#include <gtest/gtest.h>

#include "DocumentYear.h"
#include "core/SharedProcedures.h"
#include "documents/Phrases.h"
#include "platform/db/Table.h"

using namespace qz::documents;
using qz::db::Value;

namespace {

// Stores each phrase as a row of its own, in the order given. The caller passes them unsorted, so
// the order of Visible() shows the list's own sorting.
void SeedPhrases(const qz::test::DocumentYear& y, const std::vector<std::string>& phrases) {
    qz::db::Table t;
    t.Open(y.year, "Dopisz.db");
    for (const auto& p : phrases) {
        t.Append();
        t.SetField("DOPISZ", Value(p));
        t.Post();
    }
}

}  // namespace

// One PhraseList serves the cases in turn, so each Filter call must replace the filter before it:
// after "ZAK" leaves two rows, "ŁATA" still has to find two others.
TEST(PhraseList, FiltersByTypedText) {
    qz::test::DocumentYear y;
    SeedPhrases(y, {"Zakup towarów", "Zapłata za fakturę", "Sprzedaż usług", "Opłata bankowa", "O'Neil - zwrot",
                    "ZAKUP PALIWA"});
    PhraseList list;
    list.Open(y.year);
    ASSERT_EQ(list.Visible().size(), 6u);

    // `visible` is compared in order as well as content: "ZAKUP PALIWA" comes before "Zakup
    // towarów" although it was stored last. "z a k" must give the same two rows as "ZAK", since
    // neither case nor blanks between the letters count.
    struct Case {
        const char* typed;
        bool show, hide;
        std::vector<std::string> visible;
    } cases[] = {
        // Three letters or more: the grid shows when some phrase contains them.
        {"ZAK", true, false, {"ZAKUP PALIWA", "Zakup towarów"}},
        {"ŁATA", true, false, {"Opłata bankowa", "Zapłata za fakturę"}},
        {"z a k", true, false, {"ZAKUP PALIWA", "Zakup towarów"}},
        // Two letters filter without showing.
        {"ZA", false, false, {"ZAKUP PALIWA", "Zakup towarów", "Zapłata za fakturę"}},
        // Nothing matches: the grid is hidden.
        {"XYZ", false, true, {}},
        // The typed text is a value: quotes, brackets and wildcards are plain characters.
        {"O'N", true, false, {"O'Neil - zwrot"}},
        {"%' OR '1'='1", false, true, {}},
        {"[DOPISZ]", false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PhraseList::Outcome o;
        // The outcome is declared outside the macro, whose statement runs in a block of its own. A
        // quote or bracket that upset the filter would throw here and end the test with this case
        // named.
        ASSERT_NO_THROW(o = list.Filter(c.typed));
        EXPECT_TRUE(o.filtered);
        EXPECT_EQ(o.show, c.show);
        EXPECT_EQ(o.hide, c.hide);
        EXPECT_EQ(list.Visible(), c.visible);
        EXPECT_EQ(o.rows, static_cast<int>(c.visible.size()));
    }
    // Only blanks: the filter stays as it was.
    const auto before = list.Visible();
    // The last case left no row visible, so a blank text that reset the filter would bring phrases
    // back and fail the comparison below.
    EXPECT_FALSE(list.Filter("   ").filtered);
    EXPECT_EQ(list.Visible(), before);
}

TEST(PhraseList, MissingTableIsAnEmptyList) {
    qz::test::DocumentYear y;
    PhraseList list;
    // Nothing creates this folder, so Open has to cope with a missing table without throwing, and
    // three typed letters then hide the grid as for any text without a match.
    list.Open(y.root.Str() + "/nowhere");
    EXPECT_TRUE(list.Visible().empty());
    EXPECT_TRUE(list.Filter("ABC").hide);
}

TEST(DocumentSumsPanel, TotalsAndDifference) {
    using qz::core::FormatAmountGrouped;
    const std::string doc = "20-05-00001";
    // `panelSum` is the document's sum when the totals agree and debit minus credit when they do
    // not: 50 against 49.99 shows 0.01, with a `documentSum` of 0. `sumRed` follows `sumBrutto`
    // against `documentSum`, compared to the grosz: 80.004 against 80 is not red, 10 against 0 is,
    // and the unbalanced storno, 0 against 0, is not.
    struct Case {
        std::vector<SumEntry> entries;
        double sumBrutto;
        double debit, credit, documentSum;
        bool balanced;
        const char* caption;
        double panelSum;
        int count;
        bool sumRed;
    } cases[] = {
        {{{doc, "402", "", 50}, {doc, "", "201", 50}}, 50, 50, 50, 50, true, "Suma DOWODU", 50, 2, false},
        {{{doc, "402", "", 50}, {doc, "", "201", 49.99}}, 50, 50, 49.99, 0, false, "Różnica Wn-Ma", 0.01, 2, true},
        // Both sides of one entry count on both totals; other documents' entries do not count.
        {{{doc, "402", "201", 80}, {"20-05-00002", "402", "", 5}}, 80.004, 80, 80, 80, true, "Suma DOWODU", 80, 1, false},
        // Totals below half a grosz are zero.
        {{{doc, "402", "", 0.004}}, 0, 0, 0, 0, true, "Suma DOWODU", 0, 1, false},
        // Negative totals (storno).
        {{{doc, "402", "", -30}}, 0, -30, 0, 0, false, "Różnica Wn-Ma", -30, 1, false},
        {{}, 10, 0, 0, 0, true, "Suma DOWODU", 0, 0, true},
    };
    for (const auto& c : cases) {
        const DocumentSums s = ComputeDocumentSums(c.entries, doc, c.sumBrutto);
        SCOPED_TRACE(c.caption + std::to_string(c.debit) + "/" + std::to_string(c.credit));
        EXPECT_DOUBLE_EQ(s.debitTotal, c.debit);
        EXPECT_DOUBLE_EQ(s.creditTotal, c.credit);
        EXPECT_DOUBLE_EQ(s.documentSum, c.documentSum);
        EXPECT_EQ(s.balanced, c.balanced);
        EXPECT_EQ(s.caption, c.caption);
        EXPECT_EQ(s.panelSUM, FormatAmountGrouped(c.panelSum) + " ");
        EXPECT_EQ(s.panelWN, FormatAmountGrouped(c.debit) + " ");
        EXPECT_EQ(s.entryCount, c.count);
        EXPECT_EQ(s.debitRed, c.debit < 0);
        EXPECT_EQ(s.sumRed, c.sumRed);
    }
}

TEST(EntryGrid, KeysAndEntryRules) {
    // The flags stand in the order shift, ctrl, alt.
    const KeyMods none, ctrl{false, true, false}, alt{false, false, true}, shift{true, false, false};
    // Enter moves to the debit account only with both `edit` and `group` set; otherwise it saves.
    // With both flags off, Insert and Ctrl+Delete act as Tab instead of changing entries.
    struct Case {
        GridKey key;
        KeyMods mods;
        bool edit, group;
        GridAction action;
    } cases[] = {
        {GridKey::Enter, none, true, true, GridAction::FocusDebitAccount},
        {GridKey::Enter, none, true, false, GridAction::Save},
        {GridKey::Enter, none, false, false, GridAction::Save},
        {GridKey::Insert, none, true, true, GridAction::NewEntry},
        {GridKey::KeypadPlus, none, true, true, GridAction::NewEntry},
        {GridKey::Insert, shift, true, true, GridAction::None},
        {GridKey::Delete, ctrl, true, true, GridAction::DeleteAndMoveDown},
        {GridKey::Delete, none, true, true, GridAction::None},
        {GridKey::Insert, none, false, false, GridAction::AsTab},
        {GridKey::Delete, ctrl, false, false, GridAction::AsTab},
        {GridKey::Delete, alt, false, false, GridAction::None},
        {GridKey::F1, none, false, false, GridAction::Help},
        {GridKey::F1, none, true, true, GridAction::Help},
    };
    for (const auto& c : cases) EXPECT_EQ(EntryGridKey(c.key, c.mods, c.edit, c.group), c.action);

    // With the first argument false a new entry is needed whatever the accounts hold; with it
    // true, an account on either side is enough.
    EXPECT_TRUE(NewEntryNeeded(false, "", ""));
    EXPECT_TRUE(NewEntryNeeded(true, "402", ""));
    EXPECT_TRUE(NewEntryNeeded(true, "", "201"));
    EXPECT_FALSE(NewEntryNeeded(true, "", ""));  // the last entry without an account is reused

    // Null and -1 are the deletable values here. As -2 is refused along with 0 and 7, a test for a
    // negative number would not do.
    EXPECT_TRUE(EntryDeletable(Value()));
    EXPECT_TRUE(EntryDeletable(Value(std::int64_t(-1))));
    EXPECT_FALSE(EntryDeletable(Value(std::int64_t(0))));
    EXPECT_FALSE(EntryDeletable(Value(std::int64_t(7))));
    EXPECT_FALSE(EntryDeletable(Value(std::int64_t(-2))));
}
