// Every declared table is created from its declaration with its indexes, and the
// tables keep the declared widths and index rules.
#include <gtest/gtest.h>

#include <cmath>

#include "YearFolder.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "platform/db/Errors.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::db::Table;
using qz::db::Value;

namespace {

TEST(Tables, LookupByFileNameRegardlessOfCase) {
    ASSERT_NE(FindTableDecl("REJESTRQZ.DB"), nullptr);
    EXPECT_EQ(FindTableDecl("rejestrqz.db")->component, "NotyRejT");
    EXPECT_EQ(FindTableDecl("Nieznany.db"), nullptr);
    // An unknown name gives null from FindTableDecl but an exception from TableLayout, so a caller
    // with a doubtful name has to check the first or catch from the second.
    EXPECT_THROW(TableLayout("Nieznany.db"), std::out_of_range);
    EXPECT_EQ(TableLayout("Notyqz.db").fields.size(), 10u);
    EXPECT_EQ(TableLayout("Rejestrqz.db").fields.size(), 40u);
    EXPECT_EQ(TableLayout("Uzytk_QZ.db").fields.size(), 27u);
    EXPECT_EQ(TableLayout("Kprwlas.db").fields.size(), 25u);
    EXPECT_EQ(TableLayout("Paramqz.db").fields.size(), 23u);
    EXPECT_EQ(TableLayout("Klienciqz.db").fields.size(), 21u);
    EXPECT_EQ(TableLayout("NrRejMc.db").fields.back().name, "GrDow12");
    EXPECT_EQ(FindTableDecl("Uzytk_QZ.db")->folder, TableFolder::System);
    EXPECT_EQ(FindTableDecl("Lataksqz.db")->folder, TableFolder::Common);
    EXPECT_EQ(FindTableDecl("NotyDetail.db")->folder, TableFolder::Company);
    for (const TableDecl* t : TablesOfFolder(TableFolder::Year)) EXPECT_EQ(t->folder, TableFolder::Year);
}

TEST(Tables, EveryTableIsCreatedWithItsFieldsAndIndexes) {
    qz::test::PreparedYear y;
    for (const auto& decl : DeclaredTables()) {
        SCOPED_TRACE(decl.def.fileName);
        // The declaration names just the kind of folder; the prepared year gives its path.
        // Whatever isn't Year, Company or Common falls to the system folder, so a new kind would
        // need its own branch here.
        std::string folder = decl.folder == TableFolder::Year      ? y.year
                             : decl.folder == TableFolder::Company ? y.company
                             : decl.folder == TableFolder::Common  ? y.common
                                                                   : y.system;
        Table t;
        t.Open(folder, decl.def.fileName);
        const auto& got = t.Definition();
        // The sizes are asserted first, because the loop below indexes both lists by position and
        // would read past the end of a shorter declaration. Position counts: the same fields in
        // another order fail.
        ASSERT_EQ(got.fields.size(), decl.def.fields.size());
        for (std::size_t i = 0; i < got.fields.size(); ++i) {
            EXPECT_EQ(got.fields[i].name, decl.def.fields[i].name);
            EXPECT_EQ(got.fields[i].type, decl.def.fields[i].type) << got.fields[i].name;
            EXPECT_EQ(got.fields[i].size, decl.def.fields[i].size) << got.fields[i].name;
            EXPECT_EQ(got.fields[i].kind, decl.def.fields[i].kind) << got.fields[i].name;
            EXPECT_EQ(got.fields[i].decimals, decl.def.fields[i].decimals) << got.fields[i].name;
        }
        EXPECT_EQ(got.primaryKey, decl.def.primaryKey);
        ASSERT_EQ(got.indexes.size(), decl.def.indexes.size());
        for (std::size_t i = 0; i < got.indexes.size(); ++i) {
            EXPECT_EQ(got.indexes[i].name, decl.def.indexes[i].name);
            EXPECT_EQ(got.indexes[i].fields, decl.def.indexes[i].fields);
            EXPECT_EQ(got.indexes[i].unique, decl.def.indexes[i].unique);
            EXPECT_EQ(got.indexes[i].caseInsensitive, decl.def.indexes[i].caseInsensitive);
            t.SetIndexName(got.indexes[i].name);  // usable by name
        }
    }
}

// The declared kinds of the number fields hold wherever a row is written: an
// entry, a document and a plan are amounts below 10^13 zł, the balances are
// running totals that may pass it; the texts keep the text rule.
TEST(Tables, TheDeclaredKindsHoldAtTheStore) {
    qz::test::PreparedYear y;
    // The limit goes by field, not by table: Bdoch.db refuses 1e20 in KWOTAPLAN but stores 2e15 in
    // KWOTAREAL. The sign doesn't matter, so -1e13 is refused, and 9999999999999.99 is the last
    // grosz below the limit. Infinity is refused as well.
    const struct {
        const char* file;
        // The last pair is the field under trial; the pairs in front of it fill the rest of the
        // row.
        std::vector<std::pair<const char*, Value>> row;
        const char* field;  // of the refusal; nullptr: stored
    } cases[] = {
        {"Notyqz.db", {{"IDNOTY", Value(1)}, {"KWOTA", Value(9999999999999.99)}}, nullptr},
        {"Notyqz.db", {{"IDNOTY", Value(2)}, {"KWOTA", Value(-1e13)}}, "KWOTA"},
        {"Rejestrqz.db", {{"NRLP", Value(1)}, {"DOWOD", Value("40-05-1")}, {"D1VAT22", Value(1e16)}}, "D1VAT22"},
        {"Kontaqz.db", {{"SYMBOL", Value("402")}, {"STANWN", Value(2e15)}, {"STANMA", Value(2e15)}}, nullptr},
        {"Bdoch.db", {{"SYMBOL", Value("700")}, {"KWOTAPLAN", Value(1e20)}}, "KWOTAPLAN"},
        {"Bdoch.db", {{"SYMBOL", Value("700")}, {"KWOTAREAL", Value(2e15)}}, nullptr},
        {"Transroz.db", {{"NRTRANS", Value(1)}, {"KWOTAWN", Value(HUGE_VAL)}}, "KWOTAWN"},
        {"Klienciqz.db", {{"SYMBOLKL", Value("K1")}, {"NAZWA1", Value("Firma\xc2\x85\tSp.\x7F")}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.row.back().first);
        Table t;
        t.Open(y.year, c.file);
        t.Append();
        // A value over the limit has to pass SetField; the refusal is expected from Post, inside
        // the try below.
        for (const auto& [f, v] : c.row) t.SetField(f, v);
        if (c.field) {
            try {
                t.Post();
                ADD_FAILURE() << "stored";
            } catch (const qz::db::StoreRuleError& e) {
                // rfind with start 0 can match at the beginning alone, so this asks whether the
                // message starts with the field and the table.
                EXPECT_EQ(std::string(e.what()).rfind(std::string("Wartość pola ") + c.field + " w zbiorze " + c.file, 0),
                          0u)
                    << e.what();
            }
            t.Cancel();
            continue;
        }
        t.Post();
        const auto& [f, v] = c.row.back();
        // Control characters become blanks one for one: U+0085, two bytes in UTF-8, and the tab
        // give the two blanks after Firma, and 7F gives the one at the end. A number must read
        // back as the text of the value that was set.
        EXPECT_EQ(t.FieldByName(f).AsString(), v.IsText() ? "Firma  Sp. " : v.AsString());
    }
}

// A dataset's own apply that meets the rule says the rule's message alone; nothing
// is written and the change waits in the change log.
TEST(Tables, AnApplyRefusedByTheRuleSaysWhichTableAndField) {
    qz::test::PreparedYear y;
    Table t;
    t.Open(y.year, "Bdoch.db");
    qz::data::ClientDataSet plan("cdsBdoch");
    plan.SetTable(&t);
    plan.Open();
    plan.Append();
    plan.FieldByName("SYMBOL").SetAsString("700");
    plan.FieldByName("KWOTAPLAN").SetAsFloat(1e20);
    // This Post succeeds with 1e20, as it enters the row in the dataset's change log; the limit is
    // met when the log is applied to the table.
    plan.Post();
    qz::test::ScriptedMessages m;
    m.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !",
             "Wartość pola KWOTAPLAN w zbiorze Bdoch.db nie może być zapisana:\rkwota "
             "100 000 000 000 000 000 000,00 zł nie jest mniejsza niż 10 000 000 000 000,00 zł.");
    EXPECT_FALSE(ApplyAndReport(plan, "Bdoch.db"));
    EXPECT_EQ(plan.ChangeCount(), 1);
    // A second Table shows what is stored, apart from anything that t and plan still hold in
    // memory.
    Table stored;
    stored.Open(y.year, "Bdoch.db");
    EXPECT_TRUE(stored.IsEmpty());
}

TEST(Tables, RegisterRefusesASecondDocumentNumber) {
    qz::test::PreparedYear y;
    Table t;
    t.Open(y.year, "Rejestrqz.db");
    t.Append();
    t.SetField("NRLP", 1);
    t.SetField("DOWOD", "20-03-0001");
    t.SetField("TEKST", std::string(70, 'x'));
    t.Post();
    t.Append();
    t.SetField("NRLP", 2);
    // NRLP differs from the first row's, so the repeated DOWOD alone causes the refusal.
    t.SetField("DOWOD", "20-03-0001");
    EXPECT_THROW(t.Post(), qz::db::DbError);
    t.Cancel();
    t.First();
    // A text too long for this field is no error: Post took the 70 characters and kept the first
    // 60.
    EXPECT_EQ(t.FieldByName("TEKST").AsString(), std::string(60, 'x'));
}

TEST(Tables, EntriesFoundByDocumentRegardlessOfCaseAndCutToWidth) {
    qz::test::PreparedYear y;
    Table t;
    t.Open(y.year, "Notyqz.db");
    t.Append();
    t.SetField("IDNOTY", 1);
    t.SetField("DOWOD", "20-03-0001-A");
    t.SetField("KONTO1", "401-01-0123456789ABCDEFG");
    t.SetField("OPIS", std::string(90, 'o'));
    t.Post();
    // The index is chosen first, since FindKey matches its values against the fields of the
    // current index. DOWODX ignores case, so the small a finds the A.
    t.SetIndexName("DOWODX");
    ASSERT_TRUE(t.FindKey({Value("20-03-0001-a")}));
    // Cut to 20 characters: 401-01- takes seven, the digits ten and ABC the last three.
    EXPECT_EQ(t.FieldByName("KONTO1").AsString(), "401-01-0123456789ABC");
    EXPECT_EQ(t.FieldByName("OPIS").AsString(), std::string(80, 'o'));
}

// The company symbol is the company list's key: one longer than its eight
// characters is refused naming table and field, never cut to another company's.
TEST(Tables, CompanySymbolKeepsAtMostEightCharacters) {
    qz::test::PreparedYear y;
    Table t;
    t.Open(y.system, "Uzytk_QZ.db");
    t.Append();
    // Ten characters. Cutting them to eight would leave FIRMA123, the valid symbol stored further
    // down, and two companies would share one key.
    t.SetField("FOLDER", "FIRMA12345");
    try {
        t.Post();
        ADD_FAILURE() << "stored";
    } catch (const qz::db::StoreRuleError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Wartość pola FOLDER w zbiorze Uzytk_QZ.db nie może być zapisana:\r", 0), 0u)
            << e.what();
        t.Cancel();
    }
    t.Append();
    t.SetField("FOLDER", "FIRMA123");
    t.Post();
    t.First();
    EXPECT_EQ(t.FieldByName("FOLDER").AsString(), "FIRMA123");
    // A count of one shows that the refused row left nothing behind.
    EXPECT_EQ(t.RecordCount(), 1);
}

}  // namespace
