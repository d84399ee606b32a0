// One goods symbol whatever road it takes into the year: the year's carry, the
// opening balance from the previous year's BZ file, the stock take-back of a
// document's lines, the goods import and the catalogue's new goods. Blanks are
// read away as the goods field reads them, a symbol with nothing else names no
// goods, and a symbol no row holds in any letter case finds the row the carry's
// fold gives, so the previous year's stock lands on the goods the carry made.
// Judged on the stored tables: one row per goods, no blank or padded symbol.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MagDocsFixture.h"
#include "core/YearPrepFrame.h"
#include "platform/os/Text.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/GoodsExtras.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagOpeningBalance.h"
#include "warehouse/TKontaM2O.h"
#include "warehouse/WarehouseTables.h"
#include "support/DataFromBefore.h"
#include "support/ScriptedUi.h"

using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// A symbol as a road meets it (a row of the BZ file, a document's line, a row of
// another catalogue, a typed symbol) and the goods row of the new year it
// reaches ("": none). The new year holds ZOLWI, ZOLW2 and AB--- as the carry
// made them from 2019's ŻÓŁWI, ZOLW2 and ab, ŻÓŁW2 beside ZOLW2 and ŻABA1 alone
// as an older import left them; it lacks TABBB, PADDD and QQQQQ. Letters with
// combining marks are the composed letters, and invisible characters (a
// zero-width space) are no part of a symbol.
const struct SymbolCase {
    const char* text;
    const char* goods;
} kSymbols[] = {
    {"", ""},
    {"     ", ""},
    {"\tTABBB", "TABBB"},
    {" PADDD", "PADDD"},
    {"PADDD ", "PADDD"},
    {"PADDD", "PADDD"},
    {"żółwi", "ZOLWI"},  // the carry's fold
    {"ŻÓŁWI", "ZOLWI"},
    {"żółw2", "ŻÓŁW2"},  // both spellings held: letter case first
    {"ZOLW2", "ZOLW2"},
    {"zaba1", "ŻABA1"},  // only the unfolded spelling held
    {"ab", "AB---"},     // the carry fills a short symbol with "-"
    {"z\u0307o\u0301\u0142w2", "ŻÓŁW2"},  // combining marks
    {"żółw2\u200B", "ŻÓŁW2"},
    {"QQ\u200BQQQ", "QQQQQ"},
};

// The goods of the new year once every symbol has come in, each once.
const std::vector<std::string> kGoodsAfter = {"AB---", "PADDD", "QQQQQ", "TABBB", "ZOLW2", "ZOLWI", "ŻABA1", "ŻÓŁW2"};
// The goods the roads add, in the order of the table.
const std::vector<std::string> kAdded = {"TABBB", "PADDD", "QQQQQ"};

class MagSymbols : public qz::test::MagDocsFixture {
protected:
    void StoreGoods(int year, const std::vector<std::string>& symbols) {
        Table t;
        t.Open(Year("WZOR", year).string(), files::Goods);
        for (const std::string& s : symbols) {
            t.Append();
            t.SetField("SYMBOL", Value(s));
            t.SetField("NAZWA", Value("Towar " + s));
            t.SetField("CENA", Value(7.0));
            t.SetField("VAT", Value(std::string("23")));
            t.SetField("GRTOWUSL", Value(std::string("1")));
            t.SetField("STANP", Value(0.0));
            t.SetField("STANR", Value(0.0));
            t.Post();
        }
    }
    // 2019 holding `goods`, 2020 prepared from it with every goods carried (rows
    // the carry makes one are named in its notice).
    void PrepareYear2020(const std::vector<std::string>& goods, bool oneOfSeveral = false) {
        OpenYear(12, "1", 2019);
        Dm().CloseYearData();
        StoreGoods(2019, goods);
        UseWarehouse("WZOR", 2020, 1);
        qz::warehouse::Mag().OperatorCode = "00";
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::QuestionYesNo, "Czy przenosić towary na nowy rok ?", false);
        if (oneOfSeveral) m.ExpectContaining(MessageKind::WarningOk, "Pominięto powtórzone pozycje");
        TOFRokZbM prep;
        ASSERT_TRUE(prep.Report().Succeeded());
        m.Verify();
    }
    // The year of the table above, opened on its opening balance.
    void OpenYearOfTheTable(const std::vector<std::string>& more = {}) {
        PrepareYear2020({"ŻÓŁWI", "ZOLW2", "ab"});
        StoreGoods(2020, {"ŻÓŁW2", "ŻABA1"});
        StoreGoods(2020, more);
        Quiet w;
        {
            qz::test::ScriptedMessages m;
            ASSERT_TRUE(OpenWarehouseYearData(w));
        }
        auto& h = Dm().cdsKPRnagT;
        h.SetFiltered(false);
        ASSERT_TRUE(h.Locate("DOWOD", {Value(std::string(kOpeningBalanceNumber))}));
        ReadCurrentDocumentHeader();
        qz::warehouse::Mag().DocumentGroupCode = 0;
    }
    // The stored goods: symbol -> STANP, a symbol held twice counted apart.
    std::multimap<std::string, double> StoredGoods() {
        std::multimap<std::string, double> out;
        Table t;
        t.Open(Year("WZOR", 2020).string(), files::Goods);
        for (t.First(); !t.Eof(); t.Next())
            out.emplace(t.FieldByName("SYMBOL").AsString(), t.FieldByName("STANP").AsDouble());
        return out;
    }
    static std::vector<std::string> Symbols(const std::multimap<std::string, double>& goods) {
        std::vector<std::string> out;
        for (const auto& [symbol, stock] : goods) out.push_back(symbol);
        return out;
    }
    // Each goods of the table holds the stock of the lines that reached it (1 each).
    void ExpectStockLanded() {
        std::map<std::string, double> expected;
        for (const SymbolCase& s : kSymbols)
            if (*s.goods) expected[s.goods] += 1;
        const auto stored = StoredGoods();
        ASSERT_EQ(Symbols(stored), kGoodsAfter);
        for (const auto& [symbol, stock] : stored) EXPECT_DOUBLE_EQ(stock, expected[symbol]) << symbol;
    }
    // The opening balance's stored lines with an IDNOTY above `from`: IDNOTY -> SYMBTOW.
    std::map<int, std::string> StoredLines(int from) {
        std::map<int, std::string> out;
        Table t;
        t.Open(Year("WZOR", 2020).string(), files::Lines);
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("DOWOD").AsString() == kOpeningBalanceNumber && t.FieldByName("IDNOTY").AsInt() > from)
                out[static_cast<int>(t.FieldByName("IDNOTY").AsInt())] = t.FieldByName("SYMBTOW").AsString();
        return out;
    }
    // Another year's catalogue holding `symbols` as another program may have
    // stored them (the store rule aside); its file.
    std::string OtherCatalogue(const std::vector<std::string>& symbols) {
        const std::string other = (Mag() / "INNA" / "2019.MRQ").string();
        std::filesystem::create_directories(other);
        if (!Table::Exists(other, files::Goods)) Table::Create(other, WarehouseLayout(files::Goods));
        qz::test::DataFromBefore before;
        Table t;
        t.Open(other, files::Goods);
        t.EmptyTable();
        for (const std::string& s : symbols) {
            t.Append();
            t.SetField("SYMBOL", Value(s));
            t.SetField("NAZWA", Value(std::string("Obcy")));
            t.Post();
        }
        return (std::filesystem::path(other) / files::Goods).string();
    }
    void SaveOpeningBalance() {
        DocumentEntry e{"01", "01-01-2020", "", "", "", true, {}};
        ASSERT_TRUE(SaveDocument(e));
    }
};

TEST(GoodsSymbolRead, EveryBlankGoesLettersStay) {
    EXPECT_EQ(GoodsSymbolOf(" PA D\tD\xC2\xA0" "D \r\n"), "PADDD");
    EXPECT_EQ(GoodsSymbolOf("żółw-1"), "żółw-1");
    EXPECT_EQ(GoodsSymbolOf("   "), "");
    // Spaces of any width and invisible characters go; marks join their letters.
    EXPECT_EQ(GoodsSymbolOf("\u2003PA\u00ADD\u200CD\u2060D\uFEFF\u202F"), "PADDD");
    EXPECT_EQ(GoodsSymbolOf("Z\u0307OLWI\u200B"), "ŻOLWI");
    // A stored text that is not UTF-8 keeps its bytes.
    EXPECT_EQ(GoodsSymbolOf(" \xA3\xF3" "d\x9F "), "\xA3\xF3" "d\x9F");
}

// The carry folds every symbol and carries one row of each; a symbol of blanks
// carries nothing.
TEST_F(MagSymbols, TheYearsCarryKeepsOneFoldedRowPerGoods) {
    std::vector<std::string> goods;
    for (const SymbolCase& s : kSymbols) goods.push_back(s.text);
    goods.push_back("ŻABA1");
    PrepareYear2020(goods, true);
    std::vector<std::string> expected;
    for (const std::string& s : goods)
        if (const std::string folded = CarriedGoodsSymbol(s); !folded.empty()) expected.push_back(folded);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(Symbols(StoredGoods()), expected);
}

// The previous year's BZ file: every row lands on its goods, and each line holds
// the goods' symbol as the program compares symbols (in capitals); a row of
// blanks refuses the file naming its row.
TEST_F(MagSymbols, TheOpeningBalanceLandsEveryRowOnItsGoods) {
    OpenYearOfTheTable();
    const std::string folder = std::filesystem::path(OpeningBalanceSourceFile()).parent_path().string();
    std::vector<ClosingBalanceRow> rows;
    for (const SymbolCase& s : kSymbols)
        if (*s.goods) rows.push_back({s.text, "SZT", "23", "Towar", 7.0 + static_cast<double>(rows.size()), 1});
    WriteClosingBalanceFile(folder, 2019, rows);
    {
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningYesNo, "W dowodzie BO istnieją już zapisy.", true);
        m.ExpectContaining(MessageKind::InformationOk, "Program importuje zapisy z BZ poprzedniego roku.");
        for (const std::string& added : kAdded)
            m.Expect(MessageKind::WarningOk, "Uwaga !", "Brak konta : " + added + "\r\r- dodaję konto w bazie kont");
        const OpeningBalanceImport r = ImportOpeningBalance();
        EXPECT_EQ(r.outcome, OpeningBalanceImport::Outcome::Imported);
        EXPECT_EQ(r.createdGoods, static_cast<int>(kAdded.size()));
        SaveOpeningBalance();
    }
    std::vector<std::string> landed, expected;
    for (const auto& [id, symbol] : StoredLines(0)) landed.push_back(qz::os::UpperCase(symbol));
    for (const SymbolCase& s : kSymbols)
        if (*s.goods) expected.push_back(qz::os::UpperCase(s.goods));
    EXPECT_EQ(landed, expected);
    ExpectStockLanded();

    for (const SymbolCase& s : kSymbols) {
        if (*s.goods) continue;
        WriteClosingBalanceFile(folder, 2019, {rows[0], {s.text, "SZT", "23", "Towar", 1, 1}});
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "Brak symbolu towaru w wierszu nr 2.\r\rZbiór : ");
        EXPECT_EQ(ImportOpeningBalance().outcome, OpeningBalanceImport::Outcome::Refused) << '"' << s.text << '"';
    }
}

// A document's lines as an older road stored them: taken back, each finds its
// goods (a missing one is added once, without blanks) and is saved under the
// goods' symbol (in capitals); a line of blanks holds no symbol.
TEST_F(MagSymbols, TheTakeBackFindsEveryLinesGoods) {
    OpenYearOfTheTable();
    auto& l = Dm().cdsNotyM;
    int id = 1000;
    for (const SymbolCase& s : kSymbols) {
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(++id);
        l.FieldByName("DOWOD").SetAsString(kOpeningBalanceNumber);
        l.FieldByName("SYMBTOW").SetAsString(s.text);
        l.FieldByName("ILOSC").SetAsFloat(1);
        l.FieldByName("CENA").SetAsFloat(7 + id);
        l.FieldByName("STVAT").SetAsFloat(23);
        l.FieldByName("OPISVAT").SetAsString("23");
        l.Post();
    }
    {
        qz::test::ScriptedMessages m;
        for (const std::string& added : kAdded)
            m.ExpectContaining(MessageKind::InformationOk, "Dopisanie brakującego symbolu : \r" + added + "\rNazwę");
        TakeBackStock();
        SaveOpeningBalance();
    }
    std::vector<std::string> landed, expected;
    for (const auto& [lineId, symbol] : StoredLines(1000)) landed.push_back(qz::os::UpperCase(symbol));
    for (const SymbolCase& s : kSymbols) expected.push_back(qz::os::UpperCase(s.goods));
    EXPECT_EQ(landed, expected);
    ExpectStockLanded();
}

// The goods analysis of the year's closing counts every booked line on the goods
// its symbol names, adds a goods the catalogue lacks once as the goods field
// reads it, and the closing balance names each goods once.
TEST_F(MagSymbols, TheGoodsAnalysisCountsEveryLineOnItsGoods) {
    OpenYearOfTheTable();
    qz::warehouse::Mag().BasicVatRate = "23";
    AddHeader("20-12-00001-PZ", "2020-12-02", NextNrlp(), 1, 1);
    int id = 1000;
    for (const SymbolCase& s : kSymbols) AddLine(++id, "20-12-00001-PZ", s.text, 1, 7, "2020-12-02");
    CloseTheYearsGoods(2020, [](qz::test::ScriptedMessages& m) {
        // Asked in the order of the symbols, as the analysis walks them.
        std::vector<std::string> added = kAdded;
        std::sort(added.begin(), added.end());
        for (const std::string& symbol : added)
            m.ExpectContaining(MessageKind::WarningYesNo, "Dodanie symbolu : " + symbol + "  Cena :", true);
        m.ExpectContaining(MessageKind::InformationOk, "-Otwórz nowy rok : 2021");
    });
    ExpectStockLanded();
    std::vector<std::string> closing;
    for (const ClosingBalanceRow& r : ReadClosingBalanceFile(YearFolder() + "/BZ_2020.XML")) closing.push_back(r.symbol);
    EXPECT_EQ(closing, kGoodsAfter);
}

// Another catalogue's goods: a symbol the year holds in any letter case or in a
// spelling the carry folds to it is not added again; blanks add nothing.
TEST_F(MagSymbols, TheGoodsImportAddsOnlyGoodsTheYearLacks) {
    OpenYearOfTheTable();
    const std::string other = (Mag() / "INNA" / "2019.MRQ").string();
    std::filesystem::create_directories(other);
    Table::Create(other, WarehouseLayout(files::Goods));
    {
        Table t;
        t.Open(other, files::Goods);
        for (const SymbolCase& s : kSymbols) {
            t.Append();
            t.SetField("SYMBOL", Value(std::string(s.text)));
            t.SetField("NAZWA", Value(std::string("Obcy")));
            t.SetField("CENA", Value(2.5));
            t.Post();
        }
    }
    const GoodsImportResult r = ImportGoods((std::filesystem::path(other) / files::Goods).string(), YearFolder());
    EXPECT_EQ(r.added, static_cast<int>(kAdded.size()));
    EXPECT_EQ(Symbols(StoredGoods()), kGoodsAfter);
}

// Typed as new goods in the catalogue: refused when the year holds the goods,
// added once otherwise.
TEST_F(MagSymbols, TheCatalogueAddsOnlyGoodsTheYearLacks) {
    OpenYearOfTheTable();
    qz::warehouse::Mag().CatalogueOpenMode = 0;
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs dialogs;
    TKontaM2O form;
    std::vector<std::string> held = Symbols(StoredGoods());
    for (const SymbolCase& s : kSymbols) {
        // The field's keys take no blank and give capitals; the Polish letters are folded after a question.
        const std::string text = s.text, keyed = qz::os::UpperCase(GoodsSymbolOf(text));
        const std::string symbol = CleanGoodsSymbol(text);
        dialogs.ExpectInputLine(text);
        if (symbol != keyed) m.ExpectContaining(MessageKind::QuestionYesNo, "<" + symbol + ">", true);
        const bool adds = *s.goods && std::find(held.begin(), held.end(), s.goods) == held.end();
        // A symbol of fewer than 5 characters is not taken from the keys.
        if (!keyed.empty() && symbol.size() < 5) m.ExpectContaining(MessageKind::Error, "minimum 5 znaków");
        else if (!keyed.empty() && !adds) m.ExpectContaining(MessageKind::WarningOk, "« już istnieje.");
        EXPECT_EQ(form.NoweClick(), adds) << '"' << text << '"';
        if (adds) {
            held.push_back(s.goods);
            form.ZapiszClick();
        }
        EXPECT_TRUE(m.Verify()) << '"' << text << '"';
    }
    form.reject();
    EXPECT_EQ(Symbols(StoredGoods()), kGoodsAfter);
}

}  // namespace

// A symbol wider than the catalogue's key, which cut would be another goods'
// symbol: each road that brings symbols from elsewhere refuses it naming its row,
// nothing is cut or added, and every later save stores.
TEST_F(MagSymbols, ASymbolWiderThanTheKeyIsRefusedNamingItsRowAndEverySaveStores) {
    const std::string wide = "LONGSYMBOL12345Y", cut = "LONGSYMBOL12345";
    OpenYearOfTheTable({cut});
    const auto goodsBefore = StoredGoods();
    const std::string folder = std::filesystem::path(OpeningBalanceSourceFile()).parent_path().string();
    const struct {
        const char* road;
        std::function<bool()> refused;
        const char* named;
    } roads[] = {
        {"the opening balance",
         [&] {
             // The file's field is 15 wide, yet its row holds all 16 characters.
             WriteClosingBalanceFile(folder, 2019,
                                     {{"PADDD", "SZT", "23", "Towar", 7, 1}, {"PLACEHOLDER", "SZT", "23", "Towar", 8, 2}});
             const std::string file = OpeningBalanceSourceFile();
             std::ifstream in(file, std::ios::binary);
             std::string xml((std::istreambuf_iterator<char>(in)), {});
             in.close();
             xml.replace(xml.find("PLACEHOLDER"), 11, wide);
             std::ofstream(file, std::ios::binary | std::ios::trunc) << xml;
             return ImportOpeningBalance().outcome == OpeningBalanceImport::Outcome::Refused;
         },
         "Symbol towaru LONGSYMBOL12345Y w wierszu nr 2 ma 16 znaków, a symbol w bazie kont mieści 15"},
        {"the goods import",
         [&] { return ImportGoods(OtherCatalogue({"ABCDE", wide}), YearFolder()).refused; },
         "Symbol towaru LONGSYMBOL12345Y w wierszu nr 2 ma 16 znaków, a symbol w bazie kont mieści 15"},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, r.named);
        EXPECT_TRUE(r.refused());
        EXPECT_TRUE(m.Verify());
        EXPECT_EQ(StoredGoods(), goodsBefore) << "nothing added, nothing cut";
        EXPECT_EQ(Dm().cdsKontaM.ChangeCount(), 0);
    }
    // The sound rows import and store as before.
    WriteClosingBalanceFile(folder, 2019, {{"PADDD", "SZT", "23", "Towar", 7, 1}});
    {
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningYesNo, "W dowodzie BO istnieją już zapisy.", true);
        m.ExpectContaining(MessageKind::InformationOk, "Program importuje zapisy z BZ poprzedniego roku.");
        m.Expect(MessageKind::WarningOk, "Uwaga !", "Brak konta : PADDD\r\r- dodaję konto w bazie kont");
        EXPECT_EQ(ImportOpeningBalance().outcome, OpeningBalanceImport::Outcome::Imported);
        SaveOpeningBalance();
    }
    EXPECT_EQ(StoredGoods().count("PADDD"), 1u);
    EXPECT_EQ(StoredGoods().count(cut), 1u);
    EXPECT_EQ(StoredGoods().count(wide), 0u);
}

// The goods import reads the catalogue again once it has stored its goods: goods
// changes that could not be stored first are never dropped by that reading, the
// import waits for them; stored, the import runs and keeps them.
TEST_F(MagSymbols, TheGoodsImportNeverDropsGoodsChangesThatWait) {
    OpenYearOfTheTable();
    const std::string other = OtherCatalogue({"NOWY1"});
    auto& goods = Dm().cdsKontaM;
    goods.SetFiltered(false);
    ASSERT_TRUE(goods.Locate("SYMBOL", {Value(std::string("ZOLWI"))}));
    goods.Edit();
    goods.FieldByName("NAZWA").SetAsString("Żółw czekający");
    goods.Post();
    auto nameOf = [&](const char* symbol) {
        Table t;
        t.Open(Year("WZOR", 2020).string(), files::Goods);
        return t.FindKey({Value(std::string(symbol))}) ? t.FieldByName("NAZWA").AsString() : std::string("<none>");
    };
    Table::SetBusyTimeout(50);
    {
        Table held;
        held.Open(Year("WZOR", 2020).string(), files::Goods);
        held.StartTransaction();
        qz::test::ScriptedMessages m;
        qz::test::ScriptedDialogs dialogs;
        dialogs.ExpectOpenFile(other);
        m.ExpectContaining(MessageKind::WarningOk, "database is locked");
        m.ExpectContaining(MessageKind::WarningOk, "Import kont nie został wykonany");
        EXPECT_TRUE(RunGoodsImport().refused);
        held.Rollback();
    }
    Table::SetBusyTimeout(10000);
    EXPECT_GT(goods.ChangeCount(), 0) << "the change still waits";
    ASSERT_TRUE(goods.Locate("SYMBOL", {Value(std::string("ZOLWI"))}));
    EXPECT_EQ(goods.FieldByName("NAZWA").AsString(), "Żółw czekający");
    {
        qz::test::ScriptedMessages m;
        qz::test::ScriptedDialogs dialogs;
        dialogs.ExpectOpenFile(other);
        m.Expect(MessageKind::InformationOk, "Informacja", "Import kont zakończony.");
        const GoodsImportResult r = RunGoodsImport();
        EXPECT_EQ(r.added, 1);
    }
    EXPECT_EQ(nameOf("ZOLWI"), "Żółw czekający");
    EXPECT_EQ(StoredGoods().count("NOWY1"), 1u);
    ASSERT_TRUE(goods.Locate("SYMBOL", {Value(std::string("ZOLWI"))}));
    EXPECT_EQ(goods.FieldByName("NAZWA").AsString(), "Żółw czekający");
}
