/*
 * Tests of the posting templates: what amount each component code stands for, how a template's
 * lines become the entries of a document, what the template editor refuses, and how the template
 * tables of a year are made. Each test of books or tables works in its own temporary pair of year
 * folders, so it starts with no tables. Template tables come in two sets, Szabl_10 for sales and
 * Szabl_20 for purchases, chosen by a bool passed to Open and PrepareTemplateTables. Results are
 * read back either from the in-memory entries or through a separate Table opened on the stored
 * files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/Templates.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Two empty year folders under one temporary root. The root has to stay declared first, because
// the initialisers of both paths use it.
struct TemplateYear {
    qz::test::TempFolder root;
    std::string year = (root / "2019").string();
    std::string previous = (root / "2018").string();
    TemplateYear() {
        std::filesystem::create_directories(year);
        std::filesystem::create_directories(previous);
        // The working context is shared by the whole process, so values set by an earlier test or
        // an earlier case of a loop would otherwise carry over into this one.
        qz::core::ResetContext();
    }
};

// Opens a table that has to exist already; the callers create it first with Table::Create.
void AddHeader(const std::string& folder, const std::string& file, int nr, const std::string& name) {
    Table t;
    t.Open(folder, file);
    t.Append();
    t.SetField("NSZABLNR", Value(std::int64_t(nr)));
    t.SetField("NSZOPIS", Value(name));
    t.Post();
}

// Writes one line with the given ID and component code as they are, without the editor's rules, so
// tests can store old codes such as "05" or the same ID twice.
void AddLine(const std::string& folder, const std::string& file, int id, int nr, const std::string& wn,
             const std::string& ma, const std::string& bnvi) {
    Table t;
    t.Open(folder, file);
    t.Append();
    t.SetField("ID", Value(std::int64_t(id)));
    t.SetField("SZABLNR", Value(std::int64_t(nr)));
    t.SetField("SZWN", Value(wn));
    t.SetField("SZMA", Value(ma));
    t.SetField("BNVI", Value(bnvi));
    t.Post();
}

// Lines of a table as "nr:wn/ma/bnvi" in ID order.
std::vector<std::string> LinesOf(const std::string& folder, const std::string& file) {
    Table t;
    t.Open(folder, file);
    std::vector<std::string> out;
    // The ID decides the order but is not part of the text, so two tables compare equal when their
    // lines match in sequence even if their IDs differ.
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(t.FieldByName("SZABLNR").AsString() + ":" + t.FieldByName("SZWN").AsString() + "/" +
                      t.FieldByName("SZMA").AsString() + "/" + t.FieldByName("BNVI").AsString());
    return out;
}

// The journal's layout as an in-memory dataset holding one empty entry of a new document.
struct NewDocumentEntries {
    qz::data::ClientDataSet ds{"cdsNotyT"};
    // ID 7 lies apart from the counter value 40 that the apply test sets. That shows whether the
    // first entry keeps its own ID or is given a new one.
    NewDocumentEntries() {
        ds.DefineFrom(qz::core::TableLayout(qz::core::files::Entries));
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName("IDNOTY").SetValue(Value(std::int64_t(7)));
        ds.FieldByName("LP").SetValue(Value(std::int64_t(1)));
        ds.Post();
    }
};

}  // namespace

TEST(TemplatesComponents, AmountOfEachComponentByGroupAndPayer) {
    // In order: gross, net, VAT, the NKUP part and the ZW part. All five differ, so a mixed-up
    // component shows in the result.
    const TemplateSums s{1230, 1000, 230, 150, 40};
    // Group 22 takes the NKUP part off 01_NETTO: 1000 - 150 = 850 for payer "0", while payer "1"
    // starts from the gross, 1230 - 150 = 1080. With edit false the gross reads 0, and so does the
    // unknown code "XX".
    struct Case {
        const char* bnvi;
        int group;
        const char* payer;
        bool edit;
        double amount;
    } cases[] = {
        {"00_BRUTTO", 10, "0", true, 1230}, {"01_NETTO", 10, "0", true, 1000}, {"02_VAT", 20, "0", true, 230},
        {"03_INNE", 20, "0", true, 0},      {"04_NKUP", 20, "0", true, 150},   {"05_ZW", 20, "0", true, 40},
        {"01_NETTO", 22, "0", true, 850},   {"01_NETTO", 22, "1", true, 1080}, {"00_BRUTTO", 10, "0", false, 0},
        {"XX", 10, "0", true, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ComponentAmount(c.bnvi, s, c.group, c.payer, c.edit), c.amount) << c.bnvi << " " << c.group;
    EXPECT_EQ(ComponentDescription("03_INNE"), "Inne-bez kwot");
    EXPECT_EQ(ComponentDescription("XX"), "");
}

TEST(TemplatesComponents, OldComponentsConvertByTextComparison) {
    // The cases sit on the edges of the ranges: "03" to "08" become 01_NETTO, "10" to "12" become
    // 02_VAT, and "14" and above become 03_INNE. The codes between them, "09" and "13", as well as
    // "01" and "02", come back unchanged.
    struct Case {
        const char* old;
        const char* now;
    } cases[] = {{"01", "01"}, {"02", "02"}, {"03", "01_NETTO"}, {"08", "01_NETTO"}, {"09", "09"},
                 {"10", "02_VAT"}, {"12", "02_VAT"}, {"13", "13"}, {"14", "03_INNE"}, {"99", "03_INNE"}};
    for (const auto& c : cases) EXPECT_EQ(ConvertOldComponent(c.old), c.now) << c.old;
}

// An account equal to the settlement prefix is replaced by the contractor's own account, on
// whichever side it stands; with no contractor account the synthetic one stays. In the purchase
// case the prefix is 201, so "200" and "200-0001" are left alone.
TEST(TemplatesApply, ContractorAnalyticAccountTakesThePlaceOfTheSyntheticOne) {
    struct Case {
        const char* what;
        bool sales;
        int group;
        const char* prefix;
        const char* contractorAccount;
        std::vector<std::string> expected;  // wn/ma/amount per entry
    } cases[] = {
        {"sale, contractor with an account", true, 10, "200", "200-0001",
         {"200-0001/730/1230", "200-0001/222/230", "490/200-0001/1000"}},
        {"sale, contractor without an account", true, 10, "200", "",
         {"200/730/1230", "200/222/230", "490/200/1000"}},
        {"purchase in group 22 of a VAT payer", false, 22, "201", "201-0002",
         {"200-0001/201-0002/1230", "200/201-0002/230", "490/201-0002/850"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemplateYear y;
        qz::test::ScriptedMessages messages;
        TemplateBook book;
        book.Open(y.year, y.previous, c.sales);
        const int nr = book.NewTemplate("Sprzedaż towarów");
        // Line 1 exists ("00_BRUTTO"); fill it and add two more.
        auto& l = book.Lines();
        l.Edit();
        l.FieldByName("SZWN").SetValue(Value(std::string(c.sales ? "200" : "200-0001")));
        l.FieldByName("SZMA").SetValue(Value(std::string(c.sales ? "730" : "201")));
        l.Post();
        ASSERT_TRUE(book.AddLine());
        l.Edit();
        l.FieldByName("SZWN").SetValue(Value(std::string(c.sales ? "200" : "200")));
        l.FieldByName("SZMA").SetValue(Value(std::string(c.sales ? "222" : "201")));
        l.FieldByName("BNVI").SetValue(Value(std::string("02_VAT")));
        l.Post();
        ASSERT_TRUE(book.AddLine());
        l.Edit();
        l.FieldByName("SZWN").SetValue(Value(std::string("490")));
        l.FieldByName("SZMA").SetValue(Value(std::string(c.sales ? "200" : "201")));
        l.FieldByName("BNVI").SetValue(Value(std::string("01_NETTO")));
        l.Post();
        book.Apply();
        // These sums give the expected amounts: 1230 gross, 230 VAT and 1000 net for group 10. In
        // group 22 the net line is 1000 - 150 = 850.
        book.SetAmountSource({1230, 1000, 230, 150, 0}, c.group, "0", true);
        EXPECT_EQ(book.StandOn(nr), 1);

        auto& c0 = qz::core::Ctx();
        c0.SettlementPrefix = c.prefix;
        c0.ContractorSettlementAccount = c.contractorAccount;
        c0.CurrentDocumentNumber = "10-05-00003-FV";
        c0.DocumentDate = "2019-05-14";
        c0.DocumentText = "Sprzedaż";
        // The counters describe the state before applying: one entry already in the document and
        // 40 as the last ID given out.
        c0.EntryLineCounter = 1;
        c0.LastEntryId = 40;
        NewDocumentEntries e;
        ApplyTemplateLines(e.ds, book.CurrentLines(), c0);

        // Three template lines add only two entries, because the first line fills the empty entry
        // already there. The line counter goes from 1 to 3 and the last ID from 40 to 42, so the
        // IDs read 7, 41, 42.
        EXPECT_EQ(c0.EntryLineCounter, 3);
        EXPECT_EQ(c0.LastEntryId, 42);
        std::vector<std::string> got;
        std::vector<std::int64_t> ids, lps;
        for (e.ds.First(); !e.ds.Eof(); e.ds.Next()) {
            // The amount passes through a float Value so that it prints as plain "1230", the form
            // used in the expected texts.
            got.push_back(e.ds.FieldByName("KONTO1").AsString() + "/" + e.ds.FieldByName("KONTO2").AsString() + "/" +
                          Value(e.ds.FieldByName("KWOTA").AsFloat()).AsString());
            ids.push_back(e.ds.FieldByName("IDNOTY").AsInteger());
            lps.push_back(e.ds.FieldByName("LP").AsInteger());
            EXPECT_EQ(e.ds.FieldByName("DOWOD").AsString(), "10-05-00003-FV");
            EXPECT_EQ(e.ds.FieldByName("DATA").AsString(), "2019-05-14");
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 41, 42}));
        EXPECT_EQ(lps, (std::vector<std::int64_t>{1, 2, 3}));
    }
}

// Follows one purchase book from an empty year, where opening it already provides template 0,
// through adding, renaming and deleting, then checks what was stored.
TEST(TemplatesEditing, RefusalsAndTheFirstTemplateOfAnEmptyYear) {
    TemplateYear y;
    qz::test::ScriptedMessages messages;
    TemplateBook book;
    book.Open(y.year, y.previous, false);
    EXPECT_EQ(book.CurrentNumber(), 0);
    EXPECT_EQ(book.Headers().FieldByName("NSZOPIS").AsString(), "Ręczne księgowanie");

    // The default template: no new name, no lines to add.
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można zmieniać domyślnych zapisów.");
    EXPECT_FALSE(book.CanRename());
    EXPECT_FALSE(book.AddLine());

    EXPECT_EQ(book.NewTemplate("Zakup materiałów"), 1);
    // Template 0 has a line of its own with empty accounts and no component, while a new template
    // starts with one line set to 00_BRUTTO.
    EXPECT_EQ(LinesOf(y.year, "Szabl_20.db"), (std::vector<std::string>{"0://", "1://00_BRUTTO"}));
    EXPECT_TRUE(book.CanRename());
    book.Rename("Zakup usług");

    // The only line stays; a second one goes only on Yes.
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można skasować jedynej pozycji szablonu.");
    EXPECT_FALSE(book.DeleteLine());
    ASSERT_TRUE(book.AddLine());
    // The last argument is the scripted answer: false is No and leaves the line in place, true is
    // Yes and lets it be deleted.
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie pozycji szablonu.\rCzy kasować rekord ?", false);
    EXPECT_FALSE(book.DeleteLine());
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie pozycji szablonu.\rCzy kasować rekord ?", true);
    EXPECT_TRUE(book.DeleteLine());
    book.Close();

    Table h;
    // The new name is read from the stored header table after the book is closed, so the check
    // does not rest on the book's own dataset.
    h.Open(y.year, "Szabl_20_Nagl.db");
    ASSERT_TRUE(h.FindKey({Value(std::int64_t(1))}));
    EXPECT_EQ(h.FieldByName("NSZOPIS").AsString(), "Zakup usług");
    // Two lines are left: the one of template 0 and the remaining one of template 1.
    EXPECT_EQ(LinesOf(y.year, "Szabl_20.db").size(), 2u);
    // Opened from the main window every amount reads 0.
    TemplateBook again;
    again.Open(y.year, y.previous, false);
    again.StandOn(1);
    // The last argument is the edit flag, the same one that makes ComponentAmount return 0 in the
    // component test.
    again.SetAmountSource({100, 80, 20, 0, 0}, 20, "0", false);
    ASSERT_EQ(again.CurrentLines().size(), 1u);
    EXPECT_EQ(again.CurrentLines()[0].amount, 0);
}

TEST(TemplatesTables, OldTablesConvertedAndDeletedOnlyWhenVerified) {
    TemplateYear y;
    qz::test::ScriptedMessages messages;
    Table::Create(y.year, TemplateHeaderLayout("Szabls.db"));
    Table::Create(y.year, TemplateLineLayout("Szablons.db"));
    Table::Create(y.year, TemplateComponentLayout());  // stands for the old Bnvi_a.db below
    std::filesystem::rename(std::filesystem::path(y.year) / "Szabl_bnvi.db", std::filesystem::path(y.year) / "Bnvi_a.db");
    AddHeader(y.year, "Szabls.db", 0, "Ręczne księgowanie");
    AddHeader(y.year, "Szabls.db", 4, "Usługi");
    // The old codes cover each converted range: "05" becomes 01_NETTO, "11" becomes 02_VAT and
    // "14" becomes 03_INNE. The fourth line already has a code in the new form and has to pass
    // through unchanged.
    AddLine(y.year, "Szablons.db", 1, 4, "200", "730", "05");
    AddLine(y.year, "Szablons.db", 2, 4, "200", "222", "11");
    AddLine(y.year, "Szablons.db", 3, 4, "200", "", "14");
    AddLine(y.year, "Szablons.db", 4, 4, "490", "200", "00_BRUTTO");

    PrepareTemplateTables(y.year, y.previous, true);
    EXPECT_EQ(LinesOf(y.year, "Szabl_10.db"),
              (std::vector<std::string>{"4:200/730/01_NETTO", "4:200/222/02_VAT", "4:200//03_INNE", "4:490/200/00_BRUTTO"}));
    Table h;
    h.Open(y.year, "Szabl_10_Nagl.db");
    EXPECT_EQ(h.RecordCount(), 2);
    h.Close();
    // The old tables go only after their rows, two headers and four lines here, are in the new
    // ones.
    EXPECT_FALSE(Table::Exists(y.year, "Szabls.db"));
    EXPECT_FALSE(Table::Exists(y.year, "Szablons.db"));
    EXPECT_FALSE(Table::Exists(y.year, "Bnvi_a.db"));
    Table b;
    b.Open(y.year, "Szabl_bnvi.db");
    // One row for each of the six component codes, from 00_BRUTTO to 05_ZW.
    EXPECT_EQ(b.RecordCount(), 6);
}

TEST(TemplatesTables, OldLinesThatCannotBeCopiedStayWithTheirTable) {
    TemplateYear y;
    qz::test::ScriptedMessages messages;
    // An old line table without a key, holding two lines with one ID: the new table refuses the second.
    qz::db::TableDef old = TemplateLineLayout("Szablonz.db");
    old.fields[0] = qz::db::I("ID");
    // With the key left in place the old table itself would refuse the second line with ID 1, and
    // the failure has to come from the copy instead.
    old.primaryKey.clear();
    Table::Create(y.year, old);
    AddLine(y.year, "Szablonz.db", 1, 1, "300", "201", "03");
    AddLine(y.year, "Szablonz.db", 1, 1, "223", "201", "10");
    messages.ExpectContaining(MessageKind::WarningOk, "Problem podczas próby utworzenia zbioru : Szabl_20.db");

    PrepareTemplateTables(y.year, y.previous, false);
    // A failed copy leaves the old table with both lines and no partly filled Szabl_20.db beside
    // it. The header table is made separately, so it exists all the same.
    EXPECT_TRUE(Table::Exists(y.year, "Szablonz.db"));
    EXPECT_EQ(LinesOf(y.year, "Szablonz.db").size(), 2u);
    EXPECT_FALSE(Table::Exists(y.year, "Szabl_20.db"));
    EXPECT_TRUE(Table::Exists(y.year, "Szabl_20_Nagl.db"));
}

// With no old tables in the year, the templates come from the previous year's folder. They are
// copied, not moved, so that year keeps its own.
TEST(TemplatesTables, PreviousYearTemplatesCopiedAndKept) {
    TemplateYear y;
    qz::test::ScriptedMessages messages;
    Table::Create(y.previous, TemplateHeaderLayout("Szabl_20_Nagl.db"));
    Table::Create(y.previous, TemplateLineLayout("Szabl_20.db"));
    AddHeader(y.previous, "Szabl_20_Nagl.db", 0, "Ręczne księgowanie");
    AddHeader(y.previous, "Szabl_20_Nagl.db", 2, "Paliwo");
    AddLine(y.previous, "Szabl_20.db", 5, 2, "403", "201", "01_NETTO");
    AddLine(y.previous, "Szabl_20.db", 9, 2, "223", "201", "02_VAT");

    PrepareTemplateTables(y.year, y.previous, false);
    // The components are already in the new form, so the copy has to match line for line.
    EXPECT_EQ(LinesOf(y.year, "Szabl_20.db"), LinesOf(y.previous, "Szabl_20.db"));
    EXPECT_TRUE(Table::Exists(y.previous, "Szabl_20.db"));
    Table h;
    h.Open(y.year, "Szabl_20_Nagl.db");
    ASSERT_TRUE(h.FindKey({Value(std::int64_t(2))}));
    EXPECT_EQ(h.FieldByName("NSZOPIS").AsString(), "Paliwo");
}
