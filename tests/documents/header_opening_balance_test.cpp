// The opening-balance document reads the previous year's closing-balance file
// BZ_<year>.XML into its entries: missing and empty files, the accounts created on
// the fly, the replacement of earlier entries and its refusal when one of them is a
// settlement transaction; the imported and the re-dated entries wait for the
// document's save, and a row the table refuses there is reported, never taken for
// stored.
#include <gtest/gtest.h>

#include <filesystem>

#include "DocumentYear.h"
#include "core/CompanyYear.h"
#include "core/WorkingContext.h"
#include "documents/HeaderFields.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::ui::MessageKind;
using Outcome = OpeningBalanceResult::Outcome;

namespace {

const std::string Bo = "00-00-00000-BO";

struct BzRow {
    std::string konto;
    double l3, l4;
};

void WriteBz(const qz::test::DocumentYear& y, const std::vector<BzRow>& rows, const std::string& name = "BZ_2018.XML") {
    std::filesystem::create_directories(y.company + "/2018");
    qz::data::ClientDataSet bz("cdsBZ");
    bz.AddField("Konto", qz::data::DataType::String, 20);
    bz.AddField("Tekst3", qz::data::DataType::String, 60);
    bz.AddField("Liczba3", qz::data::DataType::Float);
    bz.AddField("Liczba4", qz::data::DataType::Float);
    bz.CreateDataSet();
    for (const auto& r : rows) bz.AppendRecord({Value(r.konto), Value("x"), Value(r.l3), Value(r.l4)});
    bz.SaveToFile(y.company + "/2018/" + name);
}

struct BoYear {
    qz::test::DocumentYear y;
    qz::core::TDM* dm = nullptr;

    void Open() {
        y.AddDocument(0, Bo, "2019-01-01");
        dm = &y.Open(Bo);
        auto& c = qz::core::Ctx();
        c.CurrentDocumentNumber = Bo;
        c.DocumentDate = "2019-01-01";
        c.DocumentGroupCode = 0;
        c.EntryLineCounter = dm->cdsNotyT.RecordCount();
        c.LastEntryId = 100;
    }
    OpeningBalanceResult Import() {
        DocumentData d = DocumentData::Of(*dm);
        return ImportOpeningBalance(d, y.company, 2019);
    }
    // The document's save: its entries and the chart as one unit.
    bool Save() { return qz::core::ApplyUnitAndReport({&dm->cdsNotyT, &dm->cdsKontaT}); }
    std::vector<std::tuple<std::string, std::string, double, std::string>> Stored() const {
        std::vector<std::tuple<std::string, std::string, double, std::string>> out;
        qz::db::Table t;
        t.Open(y.year, "Notyqz.db");
        t.ForEachRow([&](const std::vector<Value>& r) {
            if (r[1].AsString() == Bo) out.emplace_back(r[4].AsString(), r[5].AsString(), r[6].AsDouble(), r[7].AsString());
        });
        return out;
    }
};

const char* kInfo =
    "Program importuje zapisy z BZ poprzedniego roku.\r\rW zbiorze pomijane są konta z saldem 0\roraz konta 4xx,5xx,7xx";

}  // namespace

TEST(HeaderOpeningBalance, MissingOrEmptyFile) {
    BoYear f;
    f.Open();
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningOk, "Brak zbioru : ");
    EXPECT_EQ(f.Import().outcome, Outcome::MissingFile);

    WriteBz(f.y, {});
    m.Expect(MessageKind::InformationOk, "Uwaga !", "Brak danych do importu");
    EXPECT_EQ(f.Import().outcome, Outcome::NoRows);
    EXPECT_TRUE(f.Stored().empty());
}

TEST(HeaderOpeningBalance, ImportsRowsAndAddsMissingAccounts) {
    BoYear f;
    f.y.AddAccount("100", 0, 0);
    f.y.AddAccount("201-5", 0, 0);
    // The file name is found whatever its letter case.
    WriteBz(f.y, {{"100", 1500.456, 0}, {"201-5", 0, 320.1}, {"300-9", 0, 0}, {"010", 99.999, 5}}, "bz_2018.xml");
    f.Open();
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::InformationOk, "Informacja !", kInfo);
    m.Expect(MessageKind::WarningOk, "Uwaga !", "Brak konta : 300-9\r\r- dodaję konto w bazie kont");
    m.Expect(MessageKind::WarningOk, "Uwaga !", "Brak konta : 010\r\r- dodaję konto w bazie kont");
    const OpeningBalanceResult r = f.Import();
    EXPECT_EQ(r.outcome, Outcome::Imported);
    EXPECT_EQ(r.imported, 4);
    EXPECT_EQ(r.accountsAdded, (std::vector<std::string>{"300-9", "010"}));
    ASSERT_TRUE(f.Save());
    using Row = std::tuple<std::string, std::string, double, std::string>;
    EXPECT_EQ(f.Stored(), (std::vector<Row>{{"100", "", 1500.46, "BO - Konto 100"},
                                            {"", "201-5", 320.1, "BO - Konto 201-5"},
                                            {"", "300-9", 0, "BO - (?) brak konta : 300-9"},
                                            {"010", "", 100.0, "BO - (?) brak konta : 010"}}));
    EXPECT_EQ(qz::core::Ctx().EntryLineCounter, 4);
    EXPECT_EQ(qz::core::Ctx().LastEntryId, 104);
    ASSERT_TRUE(f.dm->cdsKontaT.Locate("SYMBOL", {Value("300-9")}));
    EXPECT_EQ(f.dm->cdsKontaT.FieldByName("NAZWA").AsString(), "(2) z BO");
    EXPECT_EQ(f.dm->cdsKontaT.FieldByName("GRP").AsString(), "00");
}

// The imported entries wait in the document for its save.
TEST(HeaderOpeningBalance, WritesNothingBeforeTheSave) {
    BoYear f;
    std::vector<BzRow> rows;
    for (int i = 0; i < 64; ++i) {
        const std::string s = "100-" + std::to_string(i);
        f.y.AddAccount(s, 0, 0);
        rows.push_back({s, 1.0 + i, 0});
    }
    WriteBz(f.y, rows);
    f.Open();
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::InformationOk, "Informacja !", kInfo);
    const OpeningBalanceResult r = f.Import();
    EXPECT_EQ(r.imported, 64);
    EXPECT_TRUE(f.Stored().empty());
    EXPECT_EQ(f.dm->cdsNotyT.ChangeCount(), 64);
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(f.Stored().size(), 64u);
}

TEST(HeaderOpeningBalance, ReplacesEarlierEntriesOnlyWhenAllowed) {
    BoYear f;
    f.y.AddAccount("100", 0, 0);
    f.y.AddEntries({{1, Bo, "100", "", 10}, {2, Bo, "", "201", 10}, {3, "20-05-00001", "402", "201", 7}}, "2019-01-01");
    WriteBz(f.y, {{"100", 50, 0}});
    f.Open();
    ASSERT_EQ(qz::core::Ctx().EntryLineCounter, 2);
    qz::test::ScriptedMessages m;

    // No: nothing changes.
    m.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, false);
    EXPECT_EQ(f.Import().outcome, Outcome::Declined);
    EXPECT_EQ(f.Stored().size(), 2u);

    // An entry handed to the settlements as a transaction: refused, nothing deleted.
    auto& en = f.dm->cdsNotyT;
    ASSERT_TRUE(en.Locate("IDNOTY", {Value(std::int64_t(2))}));
    en.Edit();
    en.FieldByName("NRTRANS").SetAsInteger(5);
    en.Post();
    en.ApplyUpdates(-1);
    m.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);
    m.ExpectContaining(MessageKind::InformationOk, "występuje w rozrachunkach");
    EXPECT_EQ(f.Import().outcome, Outcome::Refused);
    EXPECT_EQ(f.Stored().size(), 2u);

    // NRTRANS 0 (taken into the settlements but no transaction) does not stop it.
    ASSERT_TRUE(en.Locate("IDNOTY", {Value(std::int64_t(2))}));
    en.Edit();
    en.FieldByName("NRTRANS").SetAsInteger(0);
    en.Post();
    m.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);
    m.Expect(MessageKind::InformationOk, "Informacja !", kInfo);
    const OpeningBalanceResult r = f.Import();
    EXPECT_EQ(r.outcome, Outcome::Imported);
    EXPECT_EQ(r.deleted, 2);
    EXPECT_EQ(f.Stored().size(), 2u) << "replaced only by the save";
    ASSERT_TRUE(f.Save());
    using Row = std::tuple<std::string, std::string, double, std::string>;
    EXPECT_EQ(f.Stored(), (std::vector<Row>{{"100", "", 50, "BO - Konto 100"}}));
    // Another document's entries are untouched.
    EXPECT_EQ(f.y.StoredEntryCount("20-05-00001"), 1);
}

// A row the table refuses at the save (its entry id taken meanwhile by another
// program) is reported, nothing of the import is stored, and the rows stay in the
// document.
TEST(HeaderOpeningBalance, ARefusedRowAtTheSaveStoresNothing) {
    BoYear f;
    f.y.AddAccount("100", 0, 0);
    f.y.AddAccount("201", 0, 0);
    WriteBz(f.y, {{"100", 50, 0}, {"201", 0, 50}});
    f.Open();
    f.y.AddEntries({{102, "20-05-00007", "402", "201", 7}});  // the id the import gives the second row
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::InformationOk, "Informacja !", kInfo);
    EXPECT_EQ(f.Import().outcome, Outcome::Imported);
    m.ExpectContaining(MessageKind::WarningOk, "nie może być zapisany:\rUNIQUE constraint failed: Notyqz.IDNOTY");  // a rule's refusal, naming the row
    EXPECT_FALSE(f.Save());
    EXPECT_TRUE(f.Stored().empty());
    EXPECT_EQ(f.dm->cdsNotyT.ChangeCount(), 2);
}

// Re-dating a document's entries changes only the dataset: the new dates wait in
// the change log for the document's save.
TEST(HeaderFields, ARedateWaitsForTheSave) {
    qz::test::DocumentYear y;
    y.AddDocument(1, "20-05-00001", "2019-05-01");
    y.AddEntries({{1, "20-05-00001", "402", "201", 10}, {2, "20-05-00001", "402", "201", 5}});
    auto& dm = y.Open("20-05-00001");
    qz::test::ScriptedMessages m;
    EXPECT_EQ(RedateEntries(dm.cdsNotyT, "20-05-00001", "2019-05-03"), 2);
    EXPECT_EQ(dm.cdsNotyT.ChangeCount(), 2);
    EXPECT_EQ(dm.cdsNotyT.FieldByName("DATA").AsString(), "2019-05-03");
    qz::db::Table t;
    t.Open(y.year, "Notyqz.db");
    ASSERT_TRUE(t.FindKey({Value(std::int64_t(1))}));
    EXPECT_EQ(t.FieldByName("DATA").AsString(), "2019-05-01");
}
