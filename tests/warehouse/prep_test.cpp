// The year preparation TOFRokZbM on real folders: a first year from nothing,
// a year carried from the previous one, old layouts, and a failing step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "MagFixture.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "support/ScriptedUi.h"
#include "warehouse/TOFRokZbM.h"
#include "warehouse/WarehouseTables.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Reads a whole table into one map per row, keyed by field name, so a check can name its column.
// The values come by position, so v[i] belongs to fields[i]. The maps are read with operator[],
// which adds a default Value for a name the table does not have: a misspelt field shows up as an
// unexpected default, not as an error.
std::vector<std::map<std::string, Value>> Rows(const fs::path& folder, const char* file) {
    std::vector<std::map<std::string, Value>> rows;
    Table t;
    t.Open(folder.string(), file);
    const auto& fields = t.Fields();
    t.ForEachRow([&](const std::vector<Value>& v) {
        std::map<std::string, Value> r;
        for (std::size_t i = 0; i < fields.size(); ++i) r[fields[i].name] = v[i];
        rows.push_back(std::move(r));
    });
    return rows;
}

// Lays down a table as an earlier run of the program would have left it: the folder, an empty
// table, then one posted record per inner list. Fields a row does not name are not set here.
// Without `def` the current layout of `file` is used; with it the table is created from `def` but
// still opened as `file`, so both must name the same table.
void Put(const fs::path& folder, const char* file, const std::vector<std::vector<std::pair<const char*, Value>>>& rows,
         const qz::db::TableDef* def = nullptr) {
    // The folders of previous years are not made by the tests beforehand, so the table's folder
    // may not exist yet.
    fs::create_directories(folder);
    Table::Create(folder.string(), def ? *def : WarehouseLayout(file));
    Table t;
    t.Open(folder.string(), file);
    for (const auto& r : rows) {
        t.Append();
        for (const auto& [f, v] : r) t.SetField(f, v);
        t.Post();
    }
}

// Adds nothing to the fixture; it gives the preparation tests a suite name of their own.
class MagPrep : public qz::test::MagFixture {};

}  // namespace

// Constructing TOFRokZbM runs the whole preparation for the warehouse and year in Mag(); the test
// then reads its report, the tables on disk and the counters left in the context. With no 2018
// folder every value checked here is a starting value, not a carried one.
TEST_F(MagPrep, FirstYearFromNothing) {
    UseWarehouse("WZOR", 2019);
    qz::test::ScriptedMessages messages;  // nothing is asked: no previous goods
    TOFRokZbM prep;
    ASSERT_TRUE(prep.Report().Succeeded());
    const auto& c = qz::warehouse::Mag();
    // PreparedYear marks the year as done. After a failing step it stays 0, which the tests below
    // rely on.
    EXPECT_EQ(c.PreparedYear, 2019);
    const fs::path y = Year("WZOR", 2019);
    for (const char* f : {"Param.db", "Miastau.db", "Magnag.db", "Notym.db", "Klienci.db", "Kontab.db", "Dziennik.db",
                          "Dopisz.db", "Numer.db", "NrRejMc.db", "Fakt_kontrahn.db", "Wspoln.db", "Zbhist.db"})
        EXPECT_TRUE(Table::Exists(y.string(), f)) << f;
    EXPECT_TRUE(fs::is_directory(Mag() / "WZOR" / "WSPOLNY"));

    // The warehouse had no entry in the common list, so the preparation adds the single row
    // itself.
    auto list = Rows(Mag() / "SYSTEM", "Maguzytk.db");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["FOLDER"].AsString(), "WZOR");
    EXPECT_EQ(list[0]["NAZWASKR"].AsString(), "VAROROR STARTOWY");
    EXPECT_EQ(list[0]["KodusVAT"].AsString(), "1227");

    // The year starts with one opening document, a header and a matching line, dated on the first
    // day of the year.
    auto head = Rows(y, "Magnag.db");
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0]["DOWOD"].AsString(), "00-00-00000-BO");
    EXPECT_EQ(head[0]["DATAD"].AsString(), "2019-01-01");
    EXPECT_EQ(head[0]["TEKST"].AsString(), "BILANS OTWARCIA");
    EXPECT_EQ(head[0]["DSYMBOLKL"].AsString(), "DOMYSLNY");
    EXPECT_EQ(head[0]["DSTRANSPOZ"].AsString(), "000");
    EXPECT_EQ(head[0]["BRUTTO"].AsDouble(), 0);
    auto lines = Rows(y, "Notym.db");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["LP"].AsInt(), 1);
    EXPECT_EQ(lines[0]["JM"].AsString(), "SZT");
    // The count is the highest journal number in use, not the number of rows, so the opening
    // document leaves it at 0 although Magnag.db holds one row. Its number still becomes the last
    // document number.
    EXPECT_EQ(c.DocumentCount, 0);
    EXPECT_EQ(c.LastDocumentNumber, "00-00-00000-BO");
    EXPECT_EQ(c.LastEntryId, 0);

    auto params = Rows(y, "Param.db");
    ASSERT_EQ(params.size(), 1u);
    // The field names keep older rates while the values follow the year: STVAT22 holds 23 and
    // STVAT05 holds 7 in 2019.
    EXPECT_EQ(params[0]["STVAT22"].AsDouble(), 23);
    EXPECT_EQ(params[0]["STVAT05"].AsDouble(), 7);
    EXPECT_EQ(params[0]["NrRejMc"].AsString(), "1");
    EXPECT_EQ(params[0]["PROCKOSZT"].AsDouble(), 14.9);
    auto clients = Rows(y, "Klienci.db");
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0]["SYMBOLKL"].AsString(), "DOMYSLNY");
    EXPECT_EQ(clients[0]["WSPOLNOTA"].AsString(), "GRUPA DOMYŚLNA");
    EXPECT_TRUE(Rows(y, "Kontab.db").empty());
    // One row for each month, which the month journal later fills in.
    EXPECT_EQ(Rows(y, "Zbhist.db").size(), 12u);
    EXPECT_EQ(Rows(y, "NrRejMc.db").size(), 2u);
    EXPECT_EQ(Rows(y, "Dziennik.db")[0]["Nazwadz"].AsString(), "Dziennik domyślny");
    EXPECT_EQ(Rows(y, "Wspoln.db")[0]["WSPOLN"].AsString(), "GRUPA DOMYŚLNA");
    EXPECT_EQ(Rows(y, "Miastau.db")[0]["KOD"].AsString(), "34-500");

    // The same warehouse and year again: only the folders are looked at.
    fs::remove(y / "Zbhist.db");
    TOFRokZbM again;
    EXPECT_TRUE(again.Report().alreadyPrepared);
    EXPECT_FALSE(Table::Exists(y.string(), "Zbhist.db"));
}

// Runs the parameters step alone, through a MagPrepRun built from the context, so no other step
// can ask or report anything. As the rest of the preparation is skipped, the test makes the year
// folder itself where Put has not already done so.
TEST_F(MagPrep, ParametersByYearAndLayout) {
    // No previous year: the rates of the year.
    struct Case {
        // The last four members are the expected contents of STVAT22, STVAT07, STVAT05 and
        // STVAT03. The two years stand on either side of the change of rates: STVAT22 goes from 22
        // in 2010 to 23 in 2011.
        int year;
        double r22, r07, r05, r03;
    } cases[] = {{2010, 22, 7, 6, 3}, {2011, 23, 8, 7, 5}};
    for (const auto& k : cases) {
        // Each year gets its own warehouse, A2010 and A2011. Under one symbol the 2010 folder
        // would be the previous year of 2011, and its rates would be carried instead of taken from
        // the year.
        UseWarehouse("A" + std::to_string(k.year), k.year);
        MagPrepRun run(qz::warehouse::Mag(), MagYearFolders::FromContext(qz::warehouse::Mag()));
        fs::create_directories(run.f.yearFolder);
        PrepareParams(run);
        auto p = Rows(run.f.yearFolder, "Param.db");
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0]["ROK"].AsString(), std::to_string(k.year));
        EXPECT_EQ(p[0]["STVAT22"].AsDouble(), k.r22);
        EXPECT_EQ(p[0]["STVAT07"].AsDouble(), k.r07);
        EXPECT_EQ(p[0]["STVAT05"].AsDouble(), k.r05);
        EXPECT_EQ(p[0]["STVAT03"].AsDouble(), k.r03);
    }

    // Carried from the previous year: numbering per month kept from 2019, "0" before;
    // the rates 00 and ZW start at 0; two rows become one year's, the first kept and reported.
    for (int year : {2018, 2019}) {
        const std::string sym = "B" + std::to_string(year);
        // Both rows are given the new year and so collide. The second carries 99 in STVAT22, so a
        // 23 in the result shows that the first one was kept.
        Put(Year(sym, year - 1), "Param.db",
            {{{"ROK", Value(std::to_string(year - 1))}, {"STVAT22", Value(23.0)}, {"STVAT00", Value(4.0)},
              {"Kopie", Value(3)}, {"NrRejMc", Value("1")}},
             {{"ROK", Value("2099")}, {"STVAT22", Value(99.0)}, {"NrRejMc", Value("1")}}});
        UseWarehouse(sym, year);
        MagPrepRun run(qz::warehouse::Mag(), MagYearFolders::FromContext(qz::warehouse::Mag()));
        fs::create_directories(run.f.yearFolder);
        // The script has to be in place before the step runs, because the warning about the
        // repeated row is raised inside PrepareParams.
        qz::test::ScriptedMessages messages;
        messages.ExpectContaining(MessageKind::WarningOk, "Pominięto powtórzone pozycje");
        PrepareParams(run);
        auto p = Rows(run.f.yearFolder, "Param.db");
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0]["ROK"].AsString(), std::to_string(year));
        EXPECT_EQ(p[0]["STVAT22"].AsDouble(), 23);
        EXPECT_EQ(p[0]["STVAT00"].AsDouble(), 0);
        EXPECT_EQ(p[0]["Kopie"].AsInt(), 3);
        // The source row holds "1" both times: carried into 2018 it turns into "0", carried into
        // 2019 it stays "1".
        EXPECT_EQ(p[0]["NrRejMc"].AsString(), year == 2018 ? "0" : "1");
    }

    // A rate out of the range both programs hold (0 to 99) is named with its value
    // and not carried: the year's rate takes its place; 99 is carried.
    {
        // Three values fall outside the range, one above, one below and one far too large, and 99
        // sits exactly on its upper end. The refused ones become 23, 8 and 5, the rates of 2019,
        // while 99 replaces the year's own 7.
        Put(Year("D", 2018), "Param.db",
            {{{"ROK", Value("2018")}, {"STVAT22", Value(150.0)}, {"STVAT07", Value(-5.0)},
              {"STVAT05", Value(99.0)}, {"STVAT03", Value(1e20)}, {"NrRejMc", Value("1")}}});
        UseWarehouse("D", 2019);
        MagPrepRun run(qz::warehouse::Mag(), MagYearFolders::FromContext(qz::warehouse::Mag()));
        fs::create_directories(run.f.yearFolder);
        qz::test::ScriptedMessages messages;
        for (const char* named : {"pole STVAT22 ma wartość 150", "pole STVAT07 ma wartość -5", "pole STVAT03 ma wartość 1e+20"})
            messages.ExpectContaining(MessageKind::WarningOk, named);
        PrepareParams(run);
        // Nothing may be left waiting, so each of the three refused fields was really named to the
        // user.
        EXPECT_EQ(messages.Pending(), 0u);
        auto p = Rows(run.f.yearFolder, "Param.db");
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0]["STVAT22"].AsDouble(), 23);
        EXPECT_EQ(p[0]["STVAT07"].AsDouble(), 8);
        EXPECT_EQ(p[0]["STVAT05"].AsDouble(), 99);
        EXPECT_EQ(p[0]["STVAT03"].AsDouble(), 5);
    }

    // An old layout of 17 fields without NrRejMc in the year folder is converted.
    {
        // The old layout is the current one without its last field. This depends on NrRejMc
        // standing last: a field added after it would be dropped in its place, and the table would
        // no longer be the old layout meant here.
        qz::db::TableDef old = WarehouseLayout("Param.db");
        old.fields.pop_back();
        UseWarehouse("C", 2015);
        // The table goes into the year folder itself, not into the previous year's, so this is a
        // conversion in place and not a carry.
        Put(Year("C", 2015), "Param.db",
            {{{"ROK", Value("2015")}, {"STVAT22", Value(23.0)}, {"STVATZW", Value(5.0)}, {"BrutNeto", Value(1)}}}, &old);
        MagPrepRun run(qz::warehouse::Mag(), MagYearFolders::FromContext(qz::warehouse::Mag()));
        PrepareParams(run);
        auto p = Rows(run.f.yearFolder, "Param.db");
        ASSERT_EQ(p.size(), 1u);
        // The converted year gets "1" although 2015 lies before 2019; the "0" of earlier years
        // belongs to the carry. BrutNeto survives the conversion, while the 5 in STVATZW is reset
        // to 0.
        EXPECT_EQ(p[0]["NrRejMc"].AsString(), "1");
        EXPECT_EQ(p[0]["BrutNeto"].AsInt(), 1);
        EXPECT_EQ(p[0]["STVATZW"].AsDouble(), 0);
        PrepareParams(run);  // the current layout is left as it is
        EXPECT_EQ(Rows(run.f.yearFolder, "Param.db").size(), 1u);
    }
}

// Runs the full preparation twice from the same 2018 folder, once for each answer to the goods
// question, and compares what reaches 2019.
TEST_F(MagPrep, ContractorsAndGoodsCarried) {
    const fs::path prev = Year("FIRMA", 2018);
    // Symbols are brought to capitals without Polish marks or spaces and filled with "-" to five
    // characters. "AB" and "ab" both give "AB---" and collide, while "Łódź 1" gives "LODZ1",
    // already five long.
    Put(prev, "Klienci.db",
        {{{"SYMBOLKL", Value("AB")}, {"NAZWASKR", Value("pierwszy")}, {"NIP", Value("")}},
         {{"SYMBOLKL", Value("ab")}, {"NAZWASKR", Value("drugi")}},
         {{"SYMBOLKL", Value("Łódź 1")}, {"NIP", Value("123-456-78-90")}, {"LICZKOSZT", Value(2.0)}}});
    // Stock is STANP less STANR: ZERO has 10 - 10 = 0, tiny has 10 - 9.9999 = 0.0001, which still
    // counts as stock. FREE has 3 in stock but a price of 0.005, and is left out under both
    // answers.
    Put(prev, "Kontab.db",
        {{{"SYMBOL", Value("ZERO")}, {"CENA", Value(5.0)}, {"STANP", Value(10.0)}, {"STANR", Value(10.0)}},
         {{"SYMBOL", Value("tiny")}, {"CENA", Value(5.0)}, {"STANP", Value(10.0)}, {"STANR", Value(9.9999)}},
         {{"SYMBOL", Value("FREE")}, {"CENA", Value(0.005)}, {"STANP", Value(3.0)}, {"STANR", Value(0.0)}},
         {{"SYMBOL", Value("ŻÓŁW")}, {"CENA", Value(1.5)}, {"STANP", Value(1.0)}, {"STANR", Value(0.0)},
          {"VAT", Value("23")}},
         // One symbol in two rows, a service and goods: one row, goods, is carried.
         {{"SYMBOL", Value("ZZZZZ")}, {"CENA", Value(5.0)}, {"STANP", Value(1.0)}, {"GRTOWUSL", Value("2")},
          {"VAT", Value("23")}},
         {{"SYMBOL", Value("zzzzz")}, {"CENA", Value(5.0)}, {"STANP", Value(3.0)}, {"GRTOWUSL", Value("1")},
          {"VAT", Value("23")}}});
    // The loop value is the answer given to the question: Yes carries the goods with stock, No
    // also brings in ZERO.
    for (bool stockOnly : {true, false}) {
        UseWarehouse("FIRMA", 2019);
        // The second pass must build 2019 again from 2018, so the year made by the first pass is
        // removed.
        fs::remove_all(Year("FIRMA", 2019));
        qz::test::ScriptedMessages messages;
        // Contractors and goods each report their own skipped keys, so two separate warnings are
        // expected around the question.
        messages.ExpectContaining(MessageKind::WarningOk, "Pominięte klucze :\rAB---");
        messages.Expect(MessageKind::QuestionYesNo, "Pytanie ?", {}, stockOnly);
        messages.ExpectContaining(MessageKind::WarningOk, "Pominięte klucze :\rZZZZZ");
        TOFRokZbM prep;
        EXPECT_TRUE(prep.Report().Succeeded());
        const fs::path y = Year("FIRMA", 2019);

        auto clients = Rows(y, "Klienci.db");
        ASSERT_EQ(clients.size(), 2u) << "AB and ab both become AB---: the first is carried";
        EXPECT_EQ(clients[0]["SYMBOLKL"].AsString(), "AB---");
        EXPECT_EQ(clients[0]["NAZWASKR"].AsString(), "pierwszy");
        EXPECT_EQ(clients[0]["NIP"].AsString(), "AB") << "without a NIP the old symbol is written";
        EXPECT_EQ(clients[1]["SYMBOLKL"].AsString(), "LODZ1");
        EXPECT_EQ(clients[1]["NIP"].AsString(), "123-456-78-90");
        EXPECT_EQ(clients[1]["LICZKOSZT"].AsDouble(), 2);

        // The rows come back in symbol order, not in the order they were put: ZERO was written
        // before tiny, yet TINY- is expected first.
        std::vector<std::string> goods;
        for (auto& g : Rows(y, "Kontab.db")) {
            goods.push_back(g["SYMBOL"].AsString());
            // Quantities start again at 0 even for goods that had stock; the old stock decides
            // whether a row is carried but is not itself carried.
            EXPECT_EQ(g["STANP"].AsDouble(), 0);
            // Of the two ZZZZZ rows the service ("2") comes first, yet the goods row ("1") is the
            // one carried. Rows that had no value in this field also arrive as "1".
            EXPECT_EQ(g["GRTOWUSL"].AsString(), "1");
        }
        // A goods symbol is filled with "-" to 5 as a contractor's is.
        if (stockOnly) EXPECT_EQ(goods, (std::vector<std::string>{"TINY-", "ZOLW-", "ZZZZZ"}));
        else EXPECT_EQ(goods, (std::vector<std::string>{"TINY-", "ZERO-", "ZOLW-", "ZZZZZ"}));
        // ZZZZZ sorts last under both answers, so back() is that row.
        EXPECT_EQ(Rows(y, "Kontab.db").back()["VAT"].AsString(), "23");
    }
}

// A step that fails must not stop the others or mark the year as prepared; a later run in the same
// folder then fills the gap.
TEST_F(MagPrep, FailedStepIsReportedAndTheNextRunCompletesTheYear) {
    UseWarehouse("FIRMA", 2019);
    // The previous year's journals are not a table: that step fails, the others run.
    fs::create_directories(Year("FIRMA", 2018));
    // Plain text under the table's name makes the journals' step fail when it reads the previous
    // year, while the other steps find no table of theirs there.
    std::ofstream(Year("FIRMA", 2018) / "Dziennik.db") << "not a table";
    {
        qz::test::ScriptedMessages messages;
        messages.ExpectContaining(MessageKind::WarningOk, "Problem podczas próby utworzenia zbioru : Dziennik.db");
        TOFRokZbM prep;
        ASSERT_EQ(prep.Report().failures.size(), 1u);
        EXPECT_EQ(prep.Report().failures[0].table, "Dziennik.db");
    }
    const fs::path y = Year("FIRMA", 2019);
    // The failed step leaves no table behind, so the next run can tell that the journals are still
    // to be made.
    EXPECT_FALSE(Table::Exists(y.string(), "Dziennik.db"));
    EXPECT_TRUE(Table::Exists(y.string(), "Zbhist.db")) << "the steps after the failed one ran";
    // Staying at 0 is what lets the next construction go through the steps again instead of
    // stopping at the folders.
    EXPECT_EQ(qz::warehouse::Mag().PreparedYear, 0);

    // With the unreadable file gone the previous year has no journals at all, and the table is
    // made as for a first year.
    fs::remove(Year("FIRMA", 2018) / "Dziennik.db");
    qz::test::ScriptedMessages messages;
    TOFRokZbM again;
    EXPECT_TRUE(again.Report().Succeeded());
    EXPECT_TRUE(Table::Exists(y.string(), "Dziennik.db"));
    EXPECT_EQ(qz::warehouse::Mag().PreparedYear, 2019);
}

// The previous year holds the journal of a save a stop interrupted, and it cannot
// be put back (here it is damaged): the new year takes nothing from that year's
// half-written tables, nor asks which goods to carry; the engine's text is said
// once, and the year is made once the journal is dealt with.
TEST_F(MagPrep, APreviousYearWhoseInterruptedSaveCannotBePutBackIsNotCarriedFrom) {
    // The previous year is made by a real preparation, so its tables are sound and the journal
    // written below is the one thing wrong with it.
    UseWarehouse("FIRMA", 2018);
    {
        qz::test::ScriptedMessages messages;
        TOFRokZbM prep;
        ASSERT_TRUE(prep.Report().Succeeded());
    }
    const fs::path journal = Year("FIRMA", 2018) / qz::db::WriteUnit::JournalFile();
    std::ofstream(journal) << "damaged";

    UseWarehouse("FIRMA", 2019);
    // The seven tables whose rows come from the previous year. The failures must be exactly these,
    // compared as a set because their order does not matter here.
    const std::set<std::string> carried = {"Param.db",   "Miastau.db", "Klienci.db", "Kontab.db",
                                           "Dziennik.db", "Dopisz.db",  "Wspoln.db"};
    {
        qz::test::ScriptedMessages messages;
        // One box is scripted for all seven failures: it joins the end of the engine's text to the
        // program's own explanation. No goods question is expected.
        messages.ExpectContaining(MessageKind::WarningOk,
                                  " is damaged\r\rNie udało się dokończyć przerwanego zapisu danych roku.\r"
                                  "Dane poprzedniego roku nie zostaną przeniesione na nowy rok");
        TOFRokZbM prep;
        std::set<std::string> failed;
        for (const auto& f : prep.Report().failures) failed.insert(f.table);
        EXPECT_EQ(failed, carried);
    }
    const fs::path y = Year("FIRMA", 2019);
    for (const auto& file : carried) EXPECT_FALSE(Table::Exists(y.string(), file)) << file;
    // These tables take nothing from the previous year, so they are made in spite of its journal.
    for (const char* own : {"Magnag.db", "Notym.db", "Zbhist.db"}) EXPECT_TRUE(Table::Exists(y.string(), own)) << own;
    EXPECT_EQ(qz::warehouse::Mag().PreparedYear, 0);
    EXPECT_TRUE(fs::exists(journal)) << "the previous year is left as it is";

    fs::remove(journal);
    qz::test::ScriptedMessages messages;
    // The question returns now that 2018 can be read. Its Kontab.db exists, which the earlier test
    // with a nearly empty 2018 folder did not have, and no question was expected there.
    messages.ExpectContaining(MessageKind::QuestionYesNo, "Czy przenosić towary na nowy rok ?", true);
    TOFRokZbM again;
    EXPECT_TRUE(again.Report().Succeeded());
    for (const auto& file : carried) EXPECT_TRUE(Table::Exists(y.string(), file)) << file;
}

// The links table is derived from the document headers and rebuilt at each preparation that is not
// stopped early. The test adds headers directly to Magnag.db, prepares again and checks the links
// and the counters, then repeats this with a journal in the folder.
TEST_F(MagPrep, InvoiceLinksFollowTheHeadersOnEveryRun) {
    UseWarehouse("FIRMA", 2019);
    {
        qz::test::ScriptedMessages messages;
        TOFRokZbM prep;
    }
    Table h;
    h.Open(Year("FIRMA", 2019).string(), "Magnag.db");
    // The document between these two was deleted without a renumbering: the gap
    // it left in the journal stays.
    for (auto [lp, dowod, kl, fakt] : {std::tuple{1, "20-01-00001-ZKP", "DOMYSLNY", "FV 1"},
                                       std::tuple{3, "10-01-00003-SPI", "DOMYSLNY", ""}}) {
        h.Append();
        h.SetField("NRLP", Value(lp));
        h.SetField("NRLPDATA", Value(lp));
        h.SetField("DOWOD", Value(dowod));
        h.SetField("DATAD", Value("2019-01-05"));
        h.SetField("DSYMBOLKL", Value(kl));
        h.SetField("DFAKTZ", Value(fakt));
        h.Post();
    }
    h.Close();
    // The first run has left 2019 here, and the next one would look only at the folders. Clearing
    // it makes the steps run again; the same is done before the last run.
    qz::warehouse::Mag().PreparedYear = 0;
    qz::test::ScriptedMessages messages;
    TOFRokZbM prep;
    auto links = Rows(Year("FIRMA", 2019), "Fakt_kontrahn.db");
    // Three headers give two links: the 10-01-00003-SPI document has an empty DFAKTZ and gets
    // none.
    ASSERT_EQ(links.size(), 2u) << "the opening balance (BO) and the receipt with an invoice";
    EXPECT_EQ(links[1]["Faktura"].AsString(), "FV 1");
    EXPECT_EQ(qz::warehouse::Mag().DocumentCount, 3) << "the highest journal number in use";
    // It stands at the highest number in use, 3, not one past it.
    EXPECT_EQ(qz::warehouse::Mag().NextDocumentLp, 3);
    // The last number is not that of the document with journal number 3: "20-01-00001-ZKP" sorts
    // after "10-01-00003-SPI" as text, although its journal number is 1.
    EXPECT_EQ(qz::warehouse::Mag().LastDocumentNumber, "20-01-00001-ZKP");

    // With an interrupted save's journal in the folder (it names the links' rows by
    // their row ids) the links stay as they are until the opening puts it back.
    h.Open(Year("FIRMA", 2019).string(), "Magnag.db");
    // A fourth header with an invoice: a rebuild would give it a third link, so the count checked
    // below tells whether the links were touched.
    h.Append();
    h.SetField("NRLP", Value(4));
    h.SetField("DOWOD", Value("20-01-00004-ZKP"));
    h.SetField("DATAD", Value("2019-01-06"));
    h.SetField("DSYMBOLKL", Value("DOMYSLNY"));
    h.SetField("DFAKTZ", Value("FV 2"));
    h.Post();
    h.Close();
    const auto journal = Year("FIRMA", 2019) / qz::db::WriteUnit::JournalFile();
    // The journal's mere presence is what matters here; its text is not a real journal.
    std::ofstream(journal) << "pending";
    qz::warehouse::Mag().PreparedYear = 0;
    {
        TOFRokZbM held;
    }
    EXPECT_EQ(Rows(Year("FIRMA", 2019), "Fakt_kontrahn.db").size(), 2u);
    std::filesystem::remove(journal);
}
