// The year-folder preparation end to end: a new company's first year, the same
// year again, a year carried over from the previous one, old layouts converted,
// and failed steps that the next preparation completes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "companies/Postcodes.h"
#include "platform/db/WriteUnit.h"
#include "yearprep_support.h"

namespace qz::test {
namespace {

using qz::companies::PrepareYearFolder;
using qz::companies::YearPrepReport;
using qz::core::Ctx;
using qz::db::Value;
using qz::ui::MessageKind;

// Yes fills the chart from Kontaqz1.csv and no from Kontaqz2.csv; the first two tests prove it by
// comparing row counts.
const char* const kChartQuestion =
    "Brak zbioru kont. Wybierz systemowy plan kont.\r\rTak - ROZSZERZONY \rNie - UPROSZCZONY";

// Compared as a set with the folder listing, so the order is free, but a table added to or dropped
// from the year folder has to be changed here too. Each name must also be known to Layout. Tables
// kept in the system, param and common folders don't belong in the list.
const std::vector<std::string> kYearTables = {
    "Paramqz.db",  "Miastau.db", "Rejestrqz.db", "RejestrKlon.db", "Notyqz.db",      "Klienciqz.db",
    "Kontaqz.db",  "Kontsyntqz.db", "Dzienniqz.db", "Dopisz.db",   "NrRejMc.db",     "Fakt_kontrahn.db",
    "Dok_wewn.db", "Konta_maski_gr.db", "Kprwlas.db"};

// Counts line feeds and takes one off for the header: a header and three rows, each ended by a
// line feed, give 4 - 1 = 3. The last row must therefore end in a line feed and no field may
// contain one. A text without line feeds would wrap round to the largest size_t, so csv has to
// name shipped data that is not empty.
std::size_t ShippedRows(const std::string& csv) {
    auto text = qz::companies::ShippedDataText(csv);
    return static_cast<std::size_t>(std::count(text->begin(), text->end(), '\n')) - 1;
}

// Each helper holds its own message script for exactly one preparation, so what one run expects
// can't be used up by the next. Tests that need other messages open a block with a script of their
// own.
class NewYearTest : public YearPrepTest {
protected:
    // Prepares the chosen year of a company without any chart, answering the chart question.
    YearPrepReport PrepareAnswering(bool extendedChart) {
        ScriptedMessages msgs;
        msgs.Expect(MessageKind::WarningYesNo, "Uwaga !", kChartQuestion, extendedChart);
        return PrepareYearFolder(Ctx());
    }
    // The empty script states that this preparation should ask nothing and say nothing.
    YearPrepReport PrepareQuietly() {
        ScriptedMessages msgs;
        return PrepareYearFolder(Ctx());
    }
};

TEST_F(NewYearTest, FirstYearOfANewCompanyHasEveryTableSeededAndItsCountersHandedOver) {
    // Has to come before the year is prepared: the charts, the synthetic accounts and the postal
    // codes are taken from this data. The test with missing charts shows what a year looks like
    // without it.
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2019);
    YearPrepReport report = PrepareAnswering(true);
    EXPECT_TRUE(report.Succeeded());
    EXPECT_EQ(Ctx().PreparedYear, 2019);

    // Every table of the year folder, and nothing else, with its declared layout.
    std::set<std::string> onDisk;
    // The listing takes in subfolders as well as files, so a leftover working folder would also
    // break the comparison below.
    for (const auto& e : std::filesystem::directory_iterator(Year(2019))) onDisk.insert(e.path().filename().string());
    EXPECT_EQ(onDisk, std::set<std::string>(kYearTables.begin(), kYearTables.end()));
    for (const auto& file : kYearTables) ExpectLayout(Year(2019), qz::companies::Layout(file));
    // These two tables live outside the year folder, so the loop over kYearTables doesn't reach
    // them.
    ExpectLayout(system, qz::companies::Layout("Uzytk_QZ.db"));
    ExpectLayout(param, qz::companies::Layout("Skalapodqz.db"));
    ExpectNoStagingLeft();

    auto params = Rows(Year(2019), "Paramqz.db");
    // An assertion that stops the test, since params[0] on an empty result would read past the
    // end.
    ASSERT_EQ(params.size(), 1u);
    auto& p = params[0];
    EXPECT_EQ(S(p["ROK"]), "2019");
    EXPECT_EQ(p["STVAT22"].AsDouble(), 23);
    EXPECT_EQ(p["STVAT07"].AsDouble(), 8);
    EXPECT_EQ(p["STVAT05"].AsDouble(), 7);
    EXPECT_EQ(p["STVAT03"].AsDouble(), 5);
    EXPECT_EQ(p["STVAT00"].AsDouble(), 0);
    EXPECT_EQ(p["STCIT"].AsDouble(), 19);
    EXPECT_EQ(p["RozlNALICZ"].AsDouble(), 100);
    // Nine default account numbers joined in field order: KTOZAK 300, KTOSRTRW 010, KTOODBIOR 200,
    // KTODOST 201, PKASA 100, PBANK 130, PZVAT 223, PSVAT 224 and PKTO490 490.
    EXPECT_EQ(S(p["KTOZAK"]) + S(p["KTOSRTRW"]) + S(p["KTOODBIOR"]) + S(p["KTODOST"]) + S(p["PKASA"]) +
                  S(p["PBANK"]) + S(p["PZVAT"]) + S(p["PSVAT"]) + S(p["PKTO490"]),
              "300010200201100130223224490");
    // With no previous year to take it from, the opening date is the first of January of the
    // chosen year.
    EXPECT_EQ(S(p["DataBO"]), "2019-01-01");
    EXPECT_EQ(S(p["NrRejMc"]), "1");
    EXPECT_EQ(S(p["CITPIT"]), "0");

    // Postal codes from the shipped master; the company list with the starter company.
    auto codes = Rows(Year(2019), "Miastau.db");
    EXPECT_EQ(codes.size(), ShippedRows("Miastau.csv"));
    auto companies = Rows(system, "Uzytk_QZ.db");
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(S(companies[0]["FOLDER"]), "WZOR");

    auto reg = Rows(Year(2019), "Rejestrqz.db");
    ASSERT_EQ(reg.size(), 1u);
    // The opening balance takes journal number 0, which is why the document counters checked at
    // the end of this test are still 0.
    EXPECT_EQ(reg[0]["NRLP"].AsInt(), 0);
    EXPECT_EQ(S(reg[0]["DOWOD"]), "00-00-00000-BO");
    EXPECT_EQ(S(reg[0]["DATAD"]), "2019-01-01");
    EXPECT_EQ(S(reg[0]["DATAR"]), "2019-01-01");
    EXPECT_EQ(S(reg[0]["TEKST"]), "BILANS OTWARCIA");
    EXPECT_EQ(reg[0]["KSIEGN"].AsInt(), 0);
    // The type is checked and not the amount: the seeded row must hold a number here, not a null.
    EXPECT_TRUE(reg[0]["D1NETTO22"].IsDouble());
    EXPECT_TRUE(Rows(Year(2019), "RejestrKlon.db").empty());

    auto entries = Rows(Year(2019), "Notyqz.db");
    ASSERT_EQ(entries.size(), 1u);
    // The opening entry is tied to its register row by the same DOWOD, and its id 0 is the value
    // LastEntryId is expected to show.
    EXPECT_EQ(entries[0]["IDNOTY"].AsInt(), 0);
    EXPECT_EQ(entries[0]["LP"].AsInt(), 1);
    EXPECT_EQ(S(entries[0]["DOWOD"]), "00-00-00000-BO");
    EXPECT_EQ(S(entries[0]["DATA"]), "2019-01-01");

    auto contractors = Rows(Year(2019), "Klienciqz.db");
    ASSERT_EQ(contractors.size(), 1u);
    EXPECT_EQ(S(contractors[0]["SYMBOLKL"]), "DOMYSLNY");
    EXPECT_EQ(S(contractors[0]["NAZWASKR"]), "NAZWA DOMYŚLNA");
    EXPECT_EQ(S(contractors[0]["KOD"]), "34-500");

    // The extended system chart, with zero balances.
    auto accounts = Rows(Year(2019), "Kontaqz.db");
    EXPECT_EQ(accounts.size(), ShippedRows("Kontaqz1.csv"));
    std::set<std::string> symbols;
    for (auto& a : accounts) {
        symbols.insert(S(a["SYMBOL"]));
        EXPECT_EQ(a["STANWN"].AsDouble(), 0);
        EXPECT_EQ(a["STANMA"].AsDouble(), 0);
    }
    // A sample of the chart, with one sub-account (223-01) beside its parent 223, so that a chart
    // cut down to the main accounts would fail.
    for (const char* s : {"010", "100", "130", "200", "201", "223", "224", "490", "700", "860", "223-01"})
        EXPECT_TRUE(symbols.count(s)) << s;
    EXPECT_EQ(Rows(Year(2019), "Kontsyntqz.db").size(), ShippedRows("Kontsyntqz.csv"));

    auto journals = Rows(Year(2019), "Dzienniqz.db");
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_EQ(journals[0]["Numer"].AsInt(), 0);
    EXPECT_EQ(S(journals[0]["Nazwadz"]), "Dziennik domyślny");
    auto words = Rows(Year(2019), "Dopisz.db");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(S(words[0]["DOPISZ"]), "DOMYSLNY OPIS");

    auto scale = Rows(param, "Skalapodqz.db");
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(S(scale[0]["ROK"]), "2019");
    EXPECT_EQ(scale[0]["PROG1"].AsDouble(), 85528);
    EXPECT_EQ(scale[0]["ULGAPOD12X"].AsDouble(), 556.02);

    auto counters = Rows(Year(2019), "NrRejMc.db");
    std::vector<int> groups;
    for (auto& r : counters) {
        groups.push_back(static_cast<int>(r["GrDow"].AsInt()));
        EXPECT_EQ(r["GrDow01"].AsInt() + r["GrDow12"].AsInt(), 0);
        // An unused counter must be stored as a value and not left null.
        EXPECT_FALSE(r["GrDow07"].IsNull());
    }
    // Compared as a vector, so a missing, repeated or misplaced group fails, which a set would
    // partly hide.
    EXPECT_EQ(groups, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25, 26, 27, 30, 40, 60, 70, 80}));
    EXPECT_TRUE(Rows(Year(2019), "Fakt_kontrahn.db").empty());
    EXPECT_TRUE(Rows(Year(2019), "Dok_wewn.db").empty());
    EXPECT_TRUE(Rows(Year(2019), "Kprwlas.db").empty());
    auto masks = Rows(Year(2019), "Konta_maski_gr.db");
    ASSERT_EQ(masks.size(), 10u);
    // Row g must be account group g, with mask number 0 to begin with.
    for (int g = 0; g < 10; ++g) {
        EXPECT_EQ(masks[g]["Grkont"].AsInt(), g);
        EXPECT_EQ(masks[g]["NrMaski"].AsInt(), 0);
    }
    auto years = Rows(common, "Lataksqz.db");
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0]["Transmisja"].AsInt(), 1);

    // The counters are read back from the tables just seeded: the only register row is the opening
    // balance, so it is also the last document.
    EXPECT_EQ(Ctx().NextDocumentLp, 0);
    EXPECT_EQ(Ctx().DocumentCount, 0);
    EXPECT_EQ(Ctx().LastDocumentNumber, "00-00-00000-BO");
    EXPECT_EQ(Ctx().LastDocumentDate, "2019-01-01");
    EXPECT_EQ(Ctx().LastEntryId, 0);
}

TEST_F(NewYearTest, PreparingTheSameYearAgainLeavesTheTablesAndRebuildsOnlyTheInvoiceIndexAndCounters) {
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2019);
    ASSERT_TRUE(PrepareAnswering(false).Succeeded());
    // Kept to show later that the second full preparation neither fills the chart again nor drops
    // the account added by hand.
    const auto accountsBefore = Rows(Year(2019), "Kontaqz.db").size();
    EXPECT_EQ(accountsBefore, ShippedRows("Kontaqz2.csv"));

    // The same year for the same company: only the folders are checked.
    YearPrepReport same = PrepareQuietly();
    // PreparedYear still holds 2019, which is what allows the short way out. The later runs in
    // this test set it to 0 first to force the full preparation.
    EXPECT_TRUE(same.alreadyPrepared);

    // Documents written in the meantime, the second of three deleted without a
    // renumbering: the gap it left in the journal stays.
    Put(Year(2019), "Rejestrqz.db",
        {{"NRLP", 1}, {"DOWOD", "20-01-00001"}, {"DATAD", "2019-01-15"}, {"DSYMBOLKL", "ABC--"}, {"DFAKTZ", "FV 1/2019"},
         {"NRLPDATA", 1}});
    // Number 3 follows number 1 to form the gap, and the missing DFAKTZ makes this a document
    // without an invoice, which should get no link.
    Put(Year(2019), "Rejestrqz.db",
        {{"NRLP", 3}, {"DOWOD", "20-01-00003"}, {"DATAD", "2019-01-20"}, {"DSYMBOLKL", "ABC--"}, {"NRLPDATA", 3}});
    // An id well above the number of entries, so that LastEntryId passes only if it is the highest
    // id and not a count.
    Put(Year(2019), "Notyqz.db", {{"IDNOTY", 7}, {"DOWOD", "20-01-00001"}, {"LP", 1}, {"KWOTA", 10.0}});
    Put(Year(2019), "Kontaqz.db", {{"SYMBOL", "200-ABC"}, {"NAZWA", "ABC"}, {"STANWN", 12.5}});

    // After a company change the year is prepared again: no question, no message.
    Ctx().PreparedYear = 0;
    YearPrepReport again = PrepareQuietly();
    EXPECT_TRUE(again.Succeeded());
    EXPECT_TRUE(again.notices.empty());
    EXPECT_EQ(Ctx().PreparedYear, 2019);
    EXPECT_EQ(Rows(Year(2019), "Kontaqz.db").size(), accountsBefore + 1);
    // The opening balance and the two documents written above; it isn't seeded a second time.
    EXPECT_EQ(Rows(Year(2019), "Rejestrqz.db").size(), 3u);
    EXPECT_EQ(Rows(param, "Skalapodqz.db").size(), 1u);
    EXPECT_EQ(Rows(Year(2019), "Klienciqz.db").size(), 1u);

    auto links = Rows(Year(2019), "Fakt_kontrahn.db");
    // Of the three register rows only 20-01-00001 has an invoice number in DFAKTZ, so only that
    // one is linked.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(S(links[0]["Dowod"]), "20-01-00001");
    EXPECT_EQ(S(links[0]["DataD"]), "2019-01-15");
    EXPECT_EQ(S(links[0]["Symbolkl"]), "ABC--");
    EXPECT_EQ(S(links[0]["Faktura"]), "FV 1/2019");

    EXPECT_EQ(Ctx().NextDocumentLp, 3);
    // Row 3 holds 3 in both NRLP and NRLPDATA, so this test can't tell them apart. The old-layout
    // test does: NRLP 1 with NRLPDATA 11 gives a count of 11.
    EXPECT_EQ(Ctx().DocumentCount, 3) << "the highest journal number in use, not the documents counted";
    EXPECT_EQ(Ctx().LastDocumentNumber, "20-01-00003");
    EXPECT_EQ(Ctx().LastDocumentDate, "2019-01-20");
    EXPECT_EQ(Ctx().LastEntryId, 7);
    ExpectNoStagingLeft();

    // A save interrupted since then names the links' rows by their row ids in its
    // journal: the links are not rebuilt until the opening has put that save back.
    Put(Year(2019), "Rejestrqz.db",
        {{"NRLP", 4}, {"DOWOD", "20-01-00004"}, {"DATAD", "2019-01-21"}, {"DSYMBOLKL", "ABC--"}, {"DFAKTZ", "FV 2/2019"}});
    const auto journal = std::filesystem::path(Year(2019)) / qz::db::WriteUnit::JournalFile();
    // The unnamed stream is closed at the end of this statement, so the journal is complete on
    // disk before the preparation looks at the folder.
    std::ofstream(journal) << "pending";
    Ctx().PreparedYear = 0;
    // Putting off the links is no failure: the year counts as prepared although they are out of
    // date.
    EXPECT_TRUE(PrepareQuietly().Succeeded());
    // Still the single link for FV 1/2019, though the register already holds FV 2/2019.
    EXPECT_EQ(Rows(Year(2019), "Fakt_kontrahn.db").size(), 1u);
    // Removing the file stands for the save having been put back; the next full preparation then
    // finds both invoices.
    std::filesystem::remove(journal);
    Ctx().PreparedYear = 0;
    EXPECT_TRUE(PrepareQuietly().Succeeded());
    EXPECT_EQ(Rows(Year(2019), "Fakt_kontrahn.db").size(), 2u);
}

TEST_F(NewYearTest, NextYearCarriesOverMasterDataWithCleanedSymbolsAndZeroBalances) {
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2018);
    ASSERT_TRUE(PrepareAnswering(false).Succeeded());
    const std::string y18 = Year(2018);

    // One row for each case of symbol cleaning: letters become capitals without Polish marks,
    // other characters go, and short symbols are padded with dashes to five. So "ab c" and "abc"
    // both give ABC--, "Łódź 1" gives LODZ1, "X" gives X---- and "%%" gives -----.
    for (const Row& r : std::vector<Row>{{{"SYMBOLKL", "ab c"}, {"NIP", "1112223344"}, {"NAZWASKR", "AB"}, {"GRUPA", 3}},
                                         {{"SYMBOLKL", "Łódź 1"}, {"NAZWASKR", "ŁÓDŹ"}},
                                         {{"SYMBOLKL", "X"}, {"NIP", "5"}},
                                         {{"SYMBOLKL", "abc"}, {"NIP", "999"}},
                                         {{"SYMBOLKL", "%%"}, {"NIP", "6"}}})
        Put(y18, "Klienciqz.db", r);
    {
        // One table object is opened on three files in turn and ends with this block, before Put
        // and the preparation use the same files.
        qz::db::Table t;
        t.Open(y18, "Kontaqz.db");
        // FindKey chooses the row that Edit changes, so a failed search must stop the test before
        // it alters another account.
        ASSERT_TRUE(t.FindKey({Value("100")}));
        t.Edit();
        t.SetField("STANWN", 500.0);
        t.SetField("STANMA", 200.0);
        t.SetField("OSTDATA", "2018-12-31");
        t.Post();
        t.Open(y18, "Paramqz.db");
        // No search is needed: the parameter table has a single row.
        t.Edit();
        // A date in the middle of the year shows whether only the year part moves on. The next two
        // values differ from the defaults "1" and 19, so a carried value can't be mistaken for a
        // seeded one.
        t.SetField("DataBO", "2018-07-01");
        t.SetField("NrRejMc", "0");
        t.SetField("STCIT", 9.0);
        t.Post();
        t.Open(y18, "Konta_maski_gr.db");
        ASSERT_TRUE(t.FindKey({Value(2)}));
        t.Edit();
        // Set so that the check on the new year's masks can show they start again at 0 instead of
        // being carried.
        t.SetField("NrMaski", 1);
        t.Post();
    }
    // Cleans to 201-01A. The balance should be cleared while Nrmaski, a property of the account,
    // stays.
    Put(y18, "Kontaqz.db", {{"SYMBOL", "201-01 a"}, {"NAZWA", "DOSTAWCA A"}, {"STANMA", 10.0}, {"Nrmaski", 1}});
    // Nothing is left of this symbol after cleaning. Accounts aren't padded as contractors are, so
    // the row has no usable symbol.
    Put(y18, "Kontaqz.db", {{"SYMBOL", "??"}, {"NAZWA", "BEZ SYMBOLU"}});
    Put(y18, "Dzienniqz.db", {{"Numer", 1}, {"Nazwadz", "DZIENNIK KASOWY"}});
    Put(y18, "Dopisz.db", {{"DOPISZ", "ZAKUP TOWARU"}});
    // Two partners of the same company, alike in FOLDER and different in FOLDNIP; both must
    // arrive, each with an ID of its own.
    Put(y18, "Kprwlas.db", {{"FOLDER", "FIRMA1"}, {"FOLDNIP", "FIRMA1_1112223344"}, {"NAZWISKO", "KOWALSKI"}, {"UDZIAL", 60.0}});
    Put(y18, "Kprwlas.db", {{"FOLDER", "FIRMA1"}, {"FOLDNIP", "FIRMA1_5556667788"}, {"NAZWISKO", "NOWAK"}, {"UDZIAL", 40.0}});
    // A code added by hand makes the table one row longer than the shipped master, so equal sizes
    // in both years prove that it was copied from 2018.
    Put(y18, "Miastau.db", {{"KOD", "31-999"}, {"POCZTA", "KRAKÓW"}, {"POWIAT", "KRAKÓW"}, {"WOJEW", "MAŁOPOLSKIE"}});
    Put(y18, "Rejestrqz.db", {{"NRLP", 1}, {"DOWOD", "10-12-00001"}, {"DATAD", "2018-12-01"}});

    ChooseYear(2019);
    YearPrepReport report;
    {
        // A chart is carried: no question. "abc" cleans to the symbol "ab c" took.
        ScriptedMessages msgs;
        msgs.ExpectContaining(MessageKind::WarningOk, "Pominięci kontrahenci (symbol -> poprawiony symbol) :\rabc -> ABC--");
        report = PrepareYearFolder(Ctx());
    }
    // A contractor skipped for a repeated symbol is reported to the user but doesn't fail the
    // year.
    EXPECT_TRUE(report.Succeeded());
    EXPECT_EQ(Ctx().PreparedYear, 2019);
    const std::string y19 = Year(2019);

    std::map<std::string, Row> contractors;
    for (auto& r : Rows(y19, "Klienciqz.db")) contractors[S(r["SYMBOLKL"])] = r;
    // Checked before the lookups, because the map's operator[] adds an empty row for a symbol it
    // doesn't find.
    ASSERT_EQ(contractors.size(), 5u);  // DOMYSLNY, ABC--, LODZ1, X----, -----
    EXPECT_EQ(S(contractors["ABC--"]["NIP"]), "1112223344");  // "ab c" comes before "abc": the first row wins
    EXPECT_EQ(contractors["ABC--"]["GRUPA"].AsInt(), 3);
    EXPECT_EQ(S(contractors["LODZ1"]["NIP"]), "Łódź 1");      // no NIP: the old symbol
    EXPECT_EQ(S(contractors["LODZ1"]["NAZWASKR"]), "ŁÓDŹ");
    EXPECT_TRUE(contractors.count("X----"));
    EXPECT_TRUE(contractors.count("-----"));
    EXPECT_TRUE(contractors.count("DOMYSLNY"));
    // "%%" was written last, yet LODZ1 is the last one cleaned: the rows are taken in symbol
    // order, where "Łódź 1" stands after the plain letters.
    EXPECT_EQ(Ctx().CurrentContractorSymbol, "LODZ1");  // the last symbol cleaned

    std::map<std::string, Row> accounts;
    for (auto& r : Rows(y19, "Kontaqz.db")) accounts[S(r["SYMBOL"])] = r;
    EXPECT_EQ(accounts.size(), ShippedRows("Kontaqz2.csv") + 1);  // "??" dropped
    EXPECT_EQ(accounts["100"]["STANWN"].AsDouble(), 0);
    EXPECT_EQ(accounts["100"]["STANMA"].AsDouble(), 0);
    // Only the balances are cleared; the date of the last movement comes over unchanged.
    EXPECT_EQ(S(accounts["100"]["OSTDATA"]), "2018-12-31");
    ASSERT_TRUE(accounts.count("201-01A"));
    EXPECT_EQ(accounts["201-01A"]["STANMA"].AsDouble(), 0);
    EXPECT_EQ(accounts["201-01A"]["Nrmaski"].AsInt(), 1);

    auto p = Rows(y19, "Paramqz.db").at(0);
    EXPECT_EQ(S(p["ROK"]), "2019");
    // 2018-07-01 becomes 2019-07-01: the year is replaced, the month and day stay.
    EXPECT_EQ(S(p["DataBO"]), "2019-07-01");
    EXPECT_EQ(S(p["NrRejMc"]), "0");  // from 2019 the previous year's choice carries over
    EXPECT_EQ(p["STCIT"].AsDouble(), 9);

    auto journals = Rows(y19, "Dzienniqz.db");
    // The default journal seeded in 2018 and the one added to it; the new year adds no second
    // default.
    ASSERT_EQ(journals.size(), 2u);
    EXPECT_EQ(S(journals[1]["Nazwadz"]), "DZIENNIK KASOWY");
    EXPECT_EQ(Rows(y19, "Dopisz.db").size(), 2u);
    EXPECT_EQ(Rows(y19, "Kontsyntqz.db").size(), Rows(y18, "Kontsyntqz.db").size());
    EXPECT_EQ(Rows(y19, "Miastau.db").size(), Rows(y18, "Miastau.db").size());

    auto partners = Rows(y19, "Kprwlas.db");
    ASSERT_EQ(partners.size(), 2u);
    EXPECT_EQ(S(partners[0]["FOLDNIP"]), "FIRMA1_1112223344");
    EXPECT_EQ(partners[0]["UDZIAL"].AsDouble(), 60);
    EXPECT_EQ(S(partners[1]["NAZWISKO"]), "NOWAK");
    EXPECT_NE(partners[0]["ID"].AsInt(), partners[1]["ID"].AsInt());

    for (auto& m : Rows(y19, "Konta_maski_gr.db")) EXPECT_EQ(m["NrMaski"].AsInt(), 0);
    EXPECT_EQ(Rows(y19, "Rejestrqz.db").size(), 1u);  // documents are never carried
    // The tax scale lies in the shared param folder and gains a row for each year prepared, here
    // 2018 and 2019.
    EXPECT_EQ(Rows(param, "Skalapodqz.db").size(), 2u);
    for (auto& y : Rows(common, "Lataksqz.db")) EXPECT_EQ(y["Transmisja"].AsInt(), 1);
}

TEST_F(NewYearTest, AFailedStepIsReportedTheOthersRunAndTheNextPreparationCompletesTheYear) {
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2018);
    ASSERT_TRUE(PrepareAnswering(true).Succeeded());
    // The previous year's contractors cannot be read.
    const std::string broken = qz::db::Table::FilePath(Year(2018), "Klienciqz.db");
    std::filesystem::remove(broken);
    // The file exists but holds no table, so the step meets a read error and not simply a missing
    // table.
    std::ofstream(broken) << "this is not a table";

    ChooseYear(2019);
    YearPrepReport report;
    {
        ScriptedMessages msgs;
        msgs.ExpectContaining(MessageKind::WarningOk, "\r\rProblem podczas próby utworzenia zbioru : Klienciqz.db");
        report = PrepareYearFolder(Ctx());
    }
    // Exactly one failure: the steps after the contractors neither stop nor fail because of it.
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].table, "Klienciqz.db");
    // With 0 the next call can't take the short way out and goes through the steps again, which is
    // how the year gets completed.
    EXPECT_EQ(Ctx().PreparedYear, 0);
    EXPECT_FALSE(qz::db::Table::Exists(Year(2019), "Klienciqz.db"));  // nothing half-built
    for (const char* later : {"Kontaqz.db", "Dzienniqz.db", "NrRejMc.db", "Konta_maski_gr.db", "Kprwlas.db"})
        EXPECT_TRUE(qz::db::Table::Exists(Year(2019), later)) << later;
    ExpectNoStagingLeft();

    // The previous year's table mended, the next preparation completes the year.
    std::filesystem::remove(broken);
    MakeTable(Year(2018), qz::companies::Layout("Klienciqz.db"), {{{"SYMBOLKL", "abc"}, {"NIP", "1"}}});
    // No chart question this time either: Kontaqz.db was already made by the run that failed on
    // the contractors.
    report = PrepareQuietly();
    EXPECT_TRUE(report.Succeeded());
    EXPECT_EQ(Ctx().PreparedYear, 2019);
    auto contractors = Rows(Year(2019), "Klienciqz.db");
    // Only the mended row, so the table was built from the previous year; DOMYSLNY isn't added to
    // a table that is carried over.
    ASSERT_EQ(contractors.size(), 1u);
    EXPECT_EQ(S(contractors[0]["SYMBOLKL"]), "ABC--");
}

// The previous year holds the journal of a save a stop interrupted, and it cannot
// be put back (here it is damaged): the new year takes nothing from that year's
// half-written tables, the engine's text is said once, and the year is made once
// the journal is dealt with.
TEST_F(NewYearTest, APreviousYearWhoseInterruptedSaveCannotBePutBackIsNotCarriedFrom) {
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2018);
    ASSERT_TRUE(PrepareAnswering(true).Succeeded());
    const auto journal = std::filesystem::path(Year(2018)) / qz::db::WriteUnit::JournalFile();
    std::ofstream(journal) << "damaged";

    ChooseYear(2019);
    YearPrepReport report;
    {
        ScriptedMessages msgs;
        // The text begins in the middle of the engine's sentence, so the words before it are left
        // open. One message is scripted although eight tables fail, as the reason is the same for
        // all of them.
        msgs.ExpectContaining(MessageKind::WarningOk,
                              " is damaged\r\rNie udało się dokończyć przerwanego zapisu danych roku.\r"
                              "Dane poprzedniego roku nie zostaną przeniesione na nowy rok");
        report = PrepareYearFolder(Ctx());
    }
    // The tables filled from the previous year. The remaining seven, such as the register, the
    // counters and the account masks, start afresh each year and must be made even now.
    const std::set<std::string> carried = {"Paramqz.db", "Miastau.db",   "Klienciqz.db", "Kontaqz.db",
                                           "Kontsyntqz.db", "Dzienniqz.db", "Dopisz.db",  "Kprwlas.db"};
    std::set<std::string> failed;
    for (const auto& f : report.failures) failed.insert(f.table);
    EXPECT_EQ(failed, carried);
    EXPECT_EQ(Ctx().PreparedYear, 0);
    // Not even an empty or default table may remain: a table that exists is left alone by the next
    // preparation, so the previous year's rows would never reach it.
    for (const auto& file : carried) EXPECT_FALSE(qz::db::Table::Exists(Year(2019), file)) << file;
    for (const char* own : {"Rejestrqz.db", "Notyqz.db", "NrRejMc.db"})
        EXPECT_TRUE(qz::db::Table::Exists(Year(2019), own)) << own;
    EXPECT_TRUE(std::filesystem::exists(journal)) << "the previous year is left as it is";
    ExpectNoStagingLeft();

    std::filesystem::remove(journal);
    // No question about the chart, since it can now be carried from 2018.
    report = PrepareQuietly();
    EXPECT_TRUE(report.Succeeded());
    for (const auto& file : carried) EXPECT_TRUE(qz::db::Table::Exists(Year(2019), file)) << file;
}

TEST_F(NewYearTest, ABrokenCompanyListFailsTheYear) {
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2018);
    ASSERT_TRUE(PrepareAnswering(true).Succeeded());
    const std::string list = qz::db::Table::FilePath(system, "Uzytk_QZ.db");
    std::filesystem::remove(list);
    std::ofstream(list) << "this is not a table";
    ChooseYear(2019);
    // These steps are set for the whole program and not for one company, hence the call after the
    // preparation that empties them again for the other tests.
    qz::companies::InstallCompanyListSteps();  // as the program wires them
    YearPrepReport report;
    {
        ScriptedMessages msgs;
        msgs.ExpectContaining(MessageKind::WarningOk, "Problem podczas próby utworzenia zbioru : Uzytk_QZ.db");
        report = PrepareYearFolder(Ctx());
    }
    qz::companies::SetCompanyListSteps({}, {});
    // The company list is outside the year folder, yet a failure there keeps the year from
    // counting as prepared.
    EXPECT_FALSE(report.Succeeded());
    EXPECT_EQ(Ctx().PreparedYear, 0);
}

TEST_F(NewYearTest, MissingShippedChartsGiveAnEmptyChartAndAFailedTemplateStepUntilTheDataIsInstalled) {
    ChooseYear(2019);
    YearPrepReport report;
    {
        ScriptedMessages msgs;
        // The answer no chooses the chart whose file, Kontaqz2.db, the next message names as
        // missing.
        msgs.Expect(MessageKind::WarningYesNo, "Uwaga !", kChartQuestion, false);
        msgs.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Brak pliku : " + qz::os::JoinPath(system, "Kontaqz2.db") +
                        "\raby dokonać transmisji domyślnych danych kont.\rZostał utworzony pusty plik kont."
                        "\rProszę o kontakt z autorem programu w celu uzupełnienia braku.");
        msgs.ExpectContaining(MessageKind::WarningOk, "Problem podczas próby utworzenia zbioru : Kontsyntqz.db");
        report = PrepareYearFolder(Ctx());
    }
    // The missing chart leaves an empty table and a message but no failure; only the missing
    // synthetic accounts count as one.
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].table, "Kontsyntqz.db");
    EXPECT_TRUE(Rows(Year(2019), "Kontaqz.db").empty());
    EXPECT_EQ(Rows(Year(2019), "Miastau.db").size(), 1u);  // no master: the one default code
    EXPECT_EQ(Ctx().PreparedYear, 0);

    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    // Silent although the chart has no rows: the question depends on whether Kontaqz.db exists,
    // not on what it holds.
    report = PrepareQuietly();
    EXPECT_TRUE(report.Succeeded());
    EXPECT_EQ(Rows(Year(2019), "Kontsyntqz.db").size(), ShippedRows("Kontsyntqz.csv"));
    EXPECT_TRUE(Rows(Year(2019), "Kontaqz.db").empty());  // an existing chart is left alone
}

TEST_F(NewYearTest, OldLayoutsOfTheYearFolderAreConvertedAndDeleted) {
    ASSERT_TRUE(qz::companies::InstallSystemData(rq).Succeeded());
    ChooseYear(2010);
    const std::string y = Year(2010);
    // The old tables are written before any preparation has run, so the folder has to be made
    // here.
    qz::os::MakeFolders(y);
    using namespace qz::db;
    // Describes an old table by hand. Without a key the table has no primary key and can hold
    // repeated rows, as the journals below need.
    auto def = [](std::string file, std::vector<FieldDef> fields, std::vector<std::string> key = {}) {
        TableDef d;
        d.fileName = std::move(file);
        d.fields = std::move(fields);
        d.primaryKey = std::move(key);
        return d;
    };
    // Register and entries of the old layout, with the old opening-balance number.
    TableDef reg = qz::companies::LayoutAs("Rejestrqz.db", "Notyreja.db");
    // The old register has today's fields under its old file name, but no indexes.
    reg.indexes.clear();
    // NRLP 1 and NRLPDATA 11 differ on purpose, to show which of them the document count follows.
    // KSIEGN 0 on the second row should come out as 1.
    MakeTable(y, reg,
              {{{"NRLP", 0}, {"DOWOD", "40-00-00000-BO"}, {"DATAD", "2010-01-01"}, {"NRLPDATA", 0}, {"TRANSR", 0}},
               {{"NRLP", 1}, {"DOWOD", "10-01-00001"}, {"DATAD", "2010-01-05"}, {"NRLPDATA", 11}, {"TRANSR", 2},
                {"DSYMBOLKL", "ABC--"}, {"DFAKTZ", "F/1"}, {"KSIEGN", 0}}});
    // Four entries of which two should survive: the one with id -1 and the one without an id are
    // dropped, leaving ids 1 and 2.
    MakeTable(y, def("Notya.db", {I("IDNOTY"), A("DOWOD", 15), A("DATA", 10), I("LP"), A("KONTO1", 20),
                                  A("KONTO2", 20), N("KWOTA"), A("OPIS", 80), A("ROZRACH", 1)}),
              {{{"IDNOTY", 1}, {"DOWOD", "40-00-00000-BO"}, {"LP", 1}, {"KONTO1", "100"}, {"KWOTA", 50.0}},
               {{"IDNOTY", -1}, {"DOWOD", "10-01-00001"}, {"LP", 1}},
               {{"DOWOD", "10-01-00001"}, {"LP", 2}},
               {{"IDNOTY", 2}, {"DOWOD", "10-01-00001"}, {"LP", 1}, {"KONTO2", "200"}, {"KWOTA", 20.0}}});
    // A parameter table of 22 fields, without NrRejMc.
    TableDef par = qz::companies::Layout("Paramqz.db");
    par.fields.pop_back();
    // ROK and DataBO still name 2009, so the conversion has to correct the year as well as add the
    // missing field. STVAT00 is left out and should become 0.
    Row pr{{"ROK", "2009"}, {"STVAT22", 22.0}, {"STCIT", 19.0}, {"DataBO", "2009-04-01"}, {"MaskaKont", 2}, {"PKASA", "101"}};
    MakeTable(y, par, {pr});
    MakeTable(y, qz::companies::LayoutAs("Kontaqz.db", "Konta.db"),
              {{{"SYMBOL", "100"}, {"NAZWA", "KASA"}, {"STANWN", 50.0}, {"GRP", "01"}},
               {{"SYMBOL", "130 - 1"}, {"NAZWA", "BANK"}, {"STANMA", 20.0}}});
    // Journals without a key: a repeated number is skipped and reported.
    MakeTable(y, def("Dziennik.db", {I("Numer"), A("Nazwadz", 40)}),
              {{{"Numer", 0}, {"Nazwadz", "DZIENNIK"}}, {{"Numer", 1}, {"Nazwadz", "KASA"}},
               {{"Numer", 1}, {"Nazwadz", "KASA 2"}}, {{"Numer", 2}, {"Nazwadz", "BANK"}}});
    // The old synthetic accounts have no GRP field; the conversion is expected to fill it with
    // "01".
    MakeTable(y, def("Kontsyn7.db", {A("SSYMBOL", 3), A("SNAZWA", 50)}, {"SSYMBOL"}),
              {{{"SSYMBOL", "100"}, {"SNAZWA", "KASA"}}});

    YearPrepReport report;
    {
        ScriptedMessages msgs;
        msgs.ExpectContaining(MessageKind::WarningOk, "Pominięto powtórzone pozycje przy przenoszeniu danych do "
                                                      "zbioru : Dzienniqz.db\rz pliku : Dziennik.db");
        report = PrepareYearFolder(Ctx());
    }
    EXPECT_TRUE(report.Succeeded());
    // Paramqz.db isn't among these, because it keeps its name and is converted in place.
    for (const char* old : {"Notyreja.db", "Notya.db", "Konta.db", "Dziennik.db", "Kontsyn7.db"})
        EXPECT_FALSE(Table::Exists(y, old)) << old;

    auto regRows = Rows(y, "Rejestrqz.db");
    ASSERT_EQ(regRows.size(), 2u);
    EXPECT_EQ(S(regRows[0]["DOWOD"]), "00-00-00000-BO");
    EXPECT_EQ(regRows[1]["KSIEGN"].AsInt(), 1);
    EXPECT_EQ(regRows[1]["NRLPDATA"].AsInt(), 11);
    EXPECT_EQ(regRows[1]["TRANSR"].AsInt(), 2);  // kept from 2010 on
    auto entries = Rows(y, "Notyqz.db");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(S(entries[0]["DOWOD"]), "00-00-00000-BO");  // renumbered with its header
    EXPECT_EQ(Ctx().LastEntryId, 2);
    EXPECT_EQ(Ctx().DocumentCount, 11) << "the journal number the old register holds";
    EXPECT_EQ(Rows(y, "Fakt_kontrahn.db").size(), 1u);

    auto p = Rows(y, "Paramqz.db");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(S(p[0]["ROK"]), "2010");
    EXPECT_EQ(S(p[0]["DataBO"]), "2010-04-01");
    // The old table had no such field, so it gets the default, the same as in a company's first
    // year.
    EXPECT_EQ(S(p[0]["NrRejMc"]), "1");
    EXPECT_EQ(S(p[0]["PKASA"]), "101");
    EXPECT_EQ(p[0]["MaskaKont"].AsInt(), 2);
    EXPECT_EQ(p[0]["STVAT00"].AsDouble(), 0);
    ExpectLayout(y, qz::companies::Layout("Paramqz.db"));

    std::map<std::string, Row> accounts;
    for (auto& r : Rows(y, "Kontaqz.db")) accounts[S(r["SYMBOL"])] = r;
    EXPECT_EQ(accounts["100"]["STANWN"].AsDouble(), 50);  // the year's own balances stay
    // "130 - 1" loses its spaces and keeps its balance of 20.
    EXPECT_EQ(accounts["130-1"]["STANMA"].AsDouble(), 20);
    auto journals = Rows(y, "Dzienniqz.db");
    // Numbers 0, 1, 1 and 2 leave three rows. The first row with number 1 is kept, so KASA stays
    // and KASA 2 is the one reported.
    ASSERT_EQ(journals.size(), 3u);
    EXPECT_EQ(S(journals[1]["Nazwadz"]), "KASA");
    auto synt = Rows(y, "Kontsyntqz.db");
    ASSERT_EQ(synt.size(), 1u);
    EXPECT_EQ(S(synt[0]["GRP"]), "01");
}

}  // namespace
}  // namespace qz::test
