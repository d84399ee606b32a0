// The year's closing and the next year's opening: the December analytics run as
// the closing writes BZ_2019.XML; the opening balance of 2020 imports one line
// per layer through "&ImportBZ", creates the goods the new catalogue lacks, and
// after saving the catalogue's received quantities are the imported ones.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <sqlite3.h>

#include "MagDocsFixture.h"
#include "platform/report/Report.h"
#include "support/HostileInput.h"
#include "support/ScriptedUi.h"
#include "warehouse/GoodsAnalytics.h"
#include "shared/DateRangeDialog.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagPrintMenu.h"
#include "warehouse/MagOpeningBalance.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TOAnalitM.h"
#include "warehouse/TODowMag.h"
#include "warehouse/WarehouseTables.h"

using namespace qz::warehouse;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Builds December 2019 documents, runs the closing that writes BZ_2019.XML, prepares 2020 and
// imports that file as the opening balance; one test feeds a hand-written file of 2009 to 2010
// instead. The helpers share the data module and the warehouse context, so their order counts:
// goods and lines first, then the closing, the new year, and the opening document taken in hand
// before the import. The import changes the lines in memory alone, and the document's save puts
// them in Notym.db. Tests therefore compare the datasets with a separate reading of the stored
// tables.
class MagOpeningBalance : public qz::test::MagDocsFixture {
protected:
    // Posts the goods to the dataset in memory; the caller stores the catalogue with ApplyUpdates
    // once its goods are added. Every unit is KG, which lets a test tell a unit copied from the
    // file from one the import sets itself.
    void AddGoods(const std::string& symbol, double price, const std::string& vat = "23") {
        auto& g = Dm().cdsKontaM;
        g.Append();
        g.FieldByName("SYMBOL").SetAsString(symbol);
        g.FieldByName("NAZWA").SetAsString("TOWAR " + symbol);
        g.FieldByName("CENA").SetAsFloat(price);
        g.FieldByName("VAT").SetAsString(vat);
        g.FieldByName("JM").SetAsString("KG");
        g.FieldByName("GRTOWUSL").SetAsString("1");
        g.Post();
    }

    // 2019: 67 goods with one layer, G068 with two, BRAK (no catalogue price, so
    // not carried into 2020) with one: 70 layers in stock; PUSTY fully issued.
    void CloseYear2019() {
        // The closing balance is the stock at the end of December, so the year is opened in its
        // twelfth month.
        OpenYear(12);
        for (int i = 1; i <= 68; ++i) AddGoods(Symbol(i), 1);
        AddGoods("BRAK", 0, "08");
        AddGoods("PUSTY", 4);
        Dm().cdsKontaM.ApplyUpdates();
        AddHeader("20-12-00001-PZ", "2019-12-02", 1, 1, 1);
        AddHeader("10-12-00001-WZ", "2019-12-03", 2, 2, 1);
        // One id runs on through both documents, 1 to 72, so that no two lines share it.
        int id = 1;
        // Each quantity equals the number in the symbol (G005 receives 5), so a line put on the
        // wrong goods shows in the catalogue figures.
        for (int i = 1; i <= 67; ++i) AddLine(id++, "20-12-00001-PZ", Symbol(i), i, 1.25, "2019-12-02");
        // The same goods at two prices make two layers, which the closing has to keep apart: 2 at
        // 1.5 and 3 at 2.5.
        AddLine(id++, "20-12-00001-PZ", "G068", 2, 1.5, "2019-12-02");
        AddLine(id++, "20-12-00001-PZ", "G068", 3, 2.5, "2019-12-02");
        AddLine(id++, "20-12-00001-PZ", "BRAK", 7, 5, "2019-12-02");
        AddLine(id++, "20-12-00001-PZ", "PUSTY", 3, 4, "2019-12-02");
        // Issues the whole 3 at the price received, which leaves PUSTY no stock and no row in the
        // closing balance.
        AddLine(id++, "10-12-00001-WZ", "PUSTY", 3, 4, "2019-12-03");

        CloseTheYearsGoods(2019, [](qz::test::ScriptedMessages& m) {
            m.ExpectContaining(MessageKind::InformationOk, "-Otwórz nowy rok : 2020");
        });
        // The request for a closing holds for one run; left set, it would make a later report
        // write the file again.
        EXPECT_FALSE(qz::warehouse::Mag().YearClosingMode);
    }

    // 2020 prepared from 2019 (goods with stock carried) and opened in January.
    void OpenYear2020() {
        // The datasets still stand on 2019, so they are closed before the context moves to the
        // folder of 2020.
        Dm().CloseYearData();
        UseWarehouse("WZOR", 2020, 1);
        auto& c = qz::warehouse::Mag();
        c.OperatorCode = "00";
        {
            // The preparation has its own message script, ended with this block, so that its
            // question about carrying goods does not mix with the messages of opening the year.
            qz::test::ScriptedMessages m;
            m.ExpectContaining(MessageKind::QuestionYesNo, "Czy przenosić towary na nowy rok ?", true);
            TOFRokZbM prep;
            ASSERT_TRUE(prep.Report().Succeeded());
        }
        Quiet w;
        qz::test::ScriptedMessages m;
        // An ASSERT needs a function returning void and, when it fails, leaves this helper only;
        // the calling test goes on.
        ASSERT_TRUE(OpenWarehouseYearData(w));
    }

    // The opening balance in hand, as the edit command leaves it for the form.
    void StartOpeningBalance() {
        auto& h = Dm().cdsKPRnagT;
        // A filter left on the headers could hide the opening balance from Locate.
        h.SetFiltered(false);
        ASSERT_TRUE(h.Locate("DOWOD", {Value(std::string(kOpeningBalanceNumber))}));
        // Reads the row Locate has just found, so it must follow it; the import and the form then
        // work on this document.
        ReadCurrentDocumentHeader();
        qz::warehouse::Mag().DocumentGroupCode = 0;
    }

    static std::string Symbol(int i) {
        // Three padded digits make the order of the text that of the numbers, G002 before G010,
        // which the checks by position rely on. Up to G999 the text takes five of the eight bytes
        // with its end mark.
        char s[8];
        std::snprintf(s, sizeof s, "G%03d", i);
        return s;
    }

    // The opening balance's lines as saved in Notym.db, by LP.
    std::map<int, std::pair<std::string, double>> SavedLines() {
        // Keyed by LP, so the first and last entries are the lowest and highest line numbers; two
        // lines with one LP would collapse into one and show as a smaller size.
        std::map<int, std::pair<std::string, double>> out;
        qz::db::Table t;
        // A table opened afresh shows what is stored, not the unsaved changes held in cdsNotyM.
        t.Open(YearFolder(), "Notym.db");
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("DOWOD").AsString() == kOpeningBalanceNumber)
                out[static_cast<int>(t.FieldByName("LP").AsInt())] = {t.FieldByName("SYMBTOW").AsString(),
                                                                      t.FieldByName("ILOSC").AsDouble()};
        return out;
    }

    // Reads the catalogue dataset in memory by symbol, so it shows the received quantities as the
    // save left them there.
    double Goods(const std::string& symbol, const char* field) {
        return Dm().cdsKontaM.Lookup("SYMBOL", {Value(symbol)}, field).AsDouble();
    }
};

TEST_F(MagOpeningBalance, DecemberClosingThenTheNextYearsOpeningBalance) {
    CloseYear2019();
    const std::string file = YearFolderOf(2019) + "/BZ_2019.XML";
    const auto closing = ReadClosingBalanceFile(file);
    // 67 goods with one layer, two layers of G068 and one of BRAK make 70; PUSTY has no stock and
    // gives no row.
    ASSERT_EQ(closing.size(), 70u);
    EXPECT_EQ(closing.front().symbol, "BRAK");  // by symbol, then price
    EXPECT_EQ(closing[1].symbol, "G001");
    EXPECT_EQ(closing.back().symbol, "G068");
    // Both layers of G068 come last, the cheaper first, so the final row is the one at 2.5.
    EXPECT_DOUBLE_EQ(closing.back().price, 2.5);
    {
        std::ifstream in(file, std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A search from the end limited to position 0 asks whether the text starts with this
        // declaration; a match further on does not count.
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u) << xml.substr(0, 200);
        EXPECT_NE(xml.find("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           "<FIELD attrname=\"RSYMBTOW\" fieldtype=\"string\" WIDTH=\"15\"/>"
                           "<FIELD attrname=\"Liczba1\" fieldtype=\"r8\"/><FIELD attrname=\"Liczba6\" fieldtype=\"r8\"/>"
                           "<FIELD attrname=\"Tekst1\" fieldtype=\"string\" WIDTH=\"45\"/>"
                           "<FIELD attrname=\"Tekst2\" fieldtype=\"string\" WIDTH=\"95\"/>"
                           "<FIELD attrname=\"Tekst3\" fieldtype=\"string\" WIDTH=\"20\"/>"
                           "<FIELD attrname=\"RNAZWA\" fieldtype=\"string\" WIDTH=\"90\"/></FIELDS>"),
                  std::string::npos)
            << xml.substr(0, 600);
        // The row is matched together with the closing tags, which pins it as the last one.
        // Liczba1 is the price and Liczba6 the quantity, and the name keeps its trailing space.
        EXPECT_NE(xml.find("<ROW RSYMBTOW=\"G068\" Liczba1=\"2.5\" Liczba6=\"3\" Tekst1=\"KG\" Tekst2=\"B.Z.\" "
                           "Tekst3=\"23\" RNAZWA=\"TOWAR G068 \"/></ROWDATA></DATAPACKET>"),
                  std::string::npos)
            << xml.substr(xml.size() > 300 ? xml.size() - 300 : 0);
    }

    OpenYear2020();
    // BRAK has to be absent here, or the check that the import creates it would prove nothing.
    ASSERT_FALSE(Dm().cdsKontaM.Locate("SYMBOL", {Value(std::string("BRAK"))}));
    StartOpeningBalance();
    ASSERT_TRUE(qz::warehouse::Mag().EditMode);
    qz::test::ScriptedMessages m;
    TODowMag form;
    form.show();
    // Asks whether the button would show within the form, without depending on the window really
    // being on the screen.
    ASSERT_TRUE(form.ImportBZ->isVisibleTo(&form));

    // Without the file nothing happens.
    std::filesystem::rename(file, file + ".keep");
    // Only this warning is scripted, not the question about existing lines: the missing file is
    // reported before that question is reached.
    m.ExpectContaining(MessageKind::WarningOk, "BZ_2019.XML\r\r- wczytaj dane z poprzedniego roku za miesiąc grudzień");
    form.ImportBZ->click();
    std::filesystem::rename(file + ".keep", file);

    // The new year's document holds its empty first line: the question comes first.
    auto import = [&](bool withMissingGoods) {
        // Scripted in the order the import asks: the question, the notice, then the goods it adds.
        // Calling the import directly rather than by the button gives the test its outcome and
        // line count.
        m.ExpectContaining(MessageKind::WarningYesNo, "W dowodzie BO istnieją już zapisy.", true);
        m.ExpectContaining(MessageKind::InformationOk, "Program importuje zapisy z BZ poprzedniego roku.");
        // The first import adds BRAK to the catalogue, so the second one finds it and has nothing
        // to report.
        if (withMissingGoods)
            m.ExpectContaining(MessageKind::WarningOk, "Brak konta : BRAK\r\r- dodaję konto w bazie kont");
        const OpeningBalanceImport r = ImportOpeningBalance();
        EXPECT_EQ(r.outcome, OpeningBalanceImport::Outcome::Imported);
        EXPECT_EQ(r.importedLines, 70);
    };
    import(true);
    ASSERT_TRUE(Dm().cdsKontaM.Locate("SYMBOL", {Value(std::string("BRAK"))}));
    // Goods made by the import are marked "(2)" before the name and get the unit SZT although the
    // file says KG; the VAT code comes from the file.
    EXPECT_EQ(Dm().cdsKontaM.FieldByName("NAZWA").AsString(), "(2)TOWAR BRAK ");
    EXPECT_EQ(Dm().cdsKontaM.FieldByName("JM").AsString(), "SZT");
    EXPECT_EQ(Dm().cdsKontaM.FieldByName("VAT").AsString(), "08");
    // The 7 received is not counted yet: the catalogue's quantities change when the document is
    // saved.
    EXPECT_DOUBLE_EQ(Dm().cdsKontaM.FieldByName("STANP").AsFloat(), 0);

    // A second import answered Yes replaces the lines; No leaves them.
    import(false);
    m.ExpectContaining(MessageKind::WarningYesNo, "W dowodzie BO istnieją już zapisy.", false);
    EXPECT_EQ(ImportOpeningBalance().outcome, OpeningBalanceImport::Outcome::Declined);
    // Still 70 rows after two imports, not 140: the second replaced the lines of the first, and
    // the declined one left them alone.
    EXPECT_EQ(form.GridNoty->model()->rowCount(), 70);
    // At most the empty first line of the new document may be stored at this point.
    EXPECT_LE(SavedLines().size(), 1u) << "the import writes nothing before the document's save";
    {
        // The grids show the imported lines' values.
        auto all = Dm().cdsNotyM.CloneCursor();
        // The copy is freed from its master and its filter so that Locate can reach the line
        // whatever document is current, and the grid's own cursor does not move.
        all->SetMasterSource(nullptr, "", "");
        all->SetFiltered(false);
        ASSERT_TRUE(all->Locate("DOWOD;LP", {Value(std::string(kOpeningBalanceNumber)), Value(70)}));
        EXPECT_DOUBLE_EQ(all->FieldByName("CNETTO").AsFloat(), 7.5);
    }

    form.ZapisDowClick();
    ASSERT_TRUE(form.Closed());
    const auto lines = SavedLines();  // stored with the document
    ASSERT_EQ(lines.size(), 70u);
    EXPECT_EQ(lines.begin()->first, 1);
    EXPECT_EQ(lines.rbegin()->first, 70);
    // BRAK has no "-" because the import created it under the file's symbol, after the carry had
    // filled the others.
    EXPECT_EQ(lines.at(1).first, "BRAK");
    // The carry filled the four-letter symbols with "-": the rows of G068 land on G068-.
    EXPECT_EQ(lines.at(70).first, "G068-");
    EXPECT_DOUBLE_EQ(lines.at(70).second, 3);
    EXPECT_DOUBLE_EQ(Goods("BRAK", "STANP"), 7);
    EXPECT_DOUBLE_EQ(Goods("G001-", "STANP"), 1);
    EXPECT_DOUBLE_EQ(Goods("G067-", "STANP"), 67);
    EXPECT_DOUBLE_EQ(Goods("G068-", "STANP"), 5);  // two layers, two lines
    // The quantities 1 to 67 add up to 2278, which at 1.25 is 2847.5; the layers of G068 add 3 and
    // 7.5 and BRAK adds 35, together 2893. The tolerance allows for the adding of doubles.
    EXPECT_NEAR(Dm().cdsKPRnagT.FieldByName("SUMAD").AsFloat(), 1.25 * (67 * 68 / 2) + 3 + 7.5 + 35, 1e-6);
}

// The opening balance of 2010 takes each code's rate of 2010 (22, 7, 6, 3 %) and
// the letter of that rate: "07" is 7 % (C), "05" 6 % (D), "03" 3 % (E).
TEST_F(MagOpeningBalance, AnOpeningBalanceOf2010TakesTheRatesOfItsYear) {
    OpenYear(1, "1", 2010);
    const struct {
        const char* symbol;
        const char* code;
        double rate;
        const char* letter;
    } goods[] = {{"PODST", "22", 22, "A"}, {"SIEDEM", "07", 7, "C"}, {"SZESC", "05", 6, "D"}, {"TRZY", "03", 3, "E"}};
    std::vector<ClosingBalanceRow> closing;
    for (const auto& g : goods) {
        AddGoods(g.symbol, 2, g.code);
        // The last two values are the price and the quantity, 5 at 2 for each of the goods.
        closing.push_back({g.symbol, "KG", g.code, std::string("TOWAR ") + g.symbol, 2, 5});
    }
    ASSERT_EQ(Dm().cdsKontaM.ApplyUpdates().errorCount, 0);
    // No closing of 2009 is run here, so its folder is made by hand before the file is written
    // into it.
    std::filesystem::create_directories(YearFolderOf(2009));
    WriteClosingBalanceFile(YearFolderOf(2009), 2009, closing);
    StartOpeningBalance();
    qz::test::ScriptedMessages m;
    TODowMag form;
    form.show();
    // The messages are scripted before the click, as they are answered while the click is still
    // running.
    m.ExpectContaining(MessageKind::WarningYesNo, "W dowodzie BO istnieją już zapisy.", true);
    m.ExpectContaining(MessageKind::InformationOk, "Program importuje zapisy z BZ poprzedniego roku.");
    form.ImportBZ->click();
    form.ZapisDowClick();
    ASSERT_TRUE(form.Closed());
    std::map<std::string, std::pair<double, std::string>> stored;
    qz::db::Table t;
    t.Open(YearFolder(), "Notym.db");
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("DOWOD").AsString() == kOpeningBalanceNumber)
            stored[t.FieldByName("SYMBTOW").AsString()] = {t.FieldByName("STVAT").AsDouble(),
                                                           t.FieldByName("SYMBVAT").AsString()};
    // A line that was not stored gives an empty pair here, so it fails the comparison under its
    // symbol instead of stopping the test.
    for (const auto& g : goods)
        EXPECT_EQ(stored[g.symbol], std::make_pair(g.rate, std::string(g.letter))) << g.symbol;
}

// Quantities of up to four decimals whose sums a double does not hold exactly
// close to the stock the layer holds, four decimals, in the closing balance, the
// analytics table and the catalogue; the next year opens each layer with that
// stock, from this file and from one written before the closing wrote so.
TEST_F(MagOpeningBalance, FractionsOfAKiloCloseAndOpenTheNextYearToFourDecimals) {
    OpenYear(12);
    // The symbols stand in alphabetical order, so row i of the closing file is layer i, and have
    // five letters, so the carry adds no "-" to them. For SMALC, 1234.5679 received less 1000.1002
    // issued leaves 234.4677.
    const struct {
        const char* symbol;
        std::vector<double> received, issued;
        double in, closing;  // received and the stock, to four decimals
    } layers[] = {
        {"CUKRY", {1.1, 1.1, 1.1}, {}, 3.3, 3.3},
        {"KASZA", {2.675}, {1.125}, 2.675, 1.55},
        {"MAKAP", {0.3, 0.3, 0.3}, {0.1}, 0.9, 0.8},
        {"MLEKO", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, {0.3}, 1, 0.7},
        {"SMALC", {1234.5678, 0.0001}, {0.0002, 1000.1}, 1234.5679, 234.4677},
    };
    AddHeader("20-12-00001-PZ", "2019-12-02", 1, 1, 1);
    AddHeader("10-12-00001-WZ", "2019-12-03", 2, 2, 1);
    int id = 1;
    // What a sum of doubles leaves of each layer, as the closing once wrote it.
    std::vector<ClosingBalanceRow> oldFile;
    for (const auto& l : layers) {
        AddGoods(l.symbol, 2);
        double raw = 0;
        // The sum is built line by line in the order received, because the rounding left in a
        // double depends on that order; all lines are at price 2, so each symbol stays one layer.
        for (double q : l.received) AddLine(id++, "20-12-00001-PZ", l.symbol, q, 2, "2019-12-02"), raw += q;
        double out = 0;
        for (double q : l.issued) AddLine(id++, "10-12-00001-WZ", l.symbol, q, 2, "2019-12-03"), out += q;
        oldFile.push_back({l.symbol, "KG", "23", std::string("TOWAR ") + l.symbol, 2, raw - out});
    }
    // MAKAP is the row at index 2: three times 0.3 less 0.1 must miss 0.8 as a double, or the pass
    // with the old file would test nothing.
    ASSERT_NE(oldFile[2].quantity, 0.8) << "the fault shows: " << oldFile[2].quantity;
    Dm().cdsKontaM.ApplyUpdates();
    CloseTheYearsGoods(2019, [](qz::test::ScriptedMessages& m) {
        m.ExpectContaining(MessageKind::InformationOk, "-Otwórz nowy rok : 2020");
    });
    // The stored figures, read with sqlite3.
    auto column = [](const std::string& file, const std::string& sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        std::map<std::string, double> out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_double(st, 1);
        // The statement is finalized before the close, because sqlite3_close refuses a connection
        // that still has one.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    };
    const std::string reja = (Mag() / "WZOR" / "Reja.db").string();
    const auto rejaStock = column(reja, "SELECT RSYMBTOW, LICZBA6 FROM Reja WHERE TEKST2 = 'B.Z.'");
    const auto rejaIn = column(reja, "SELECT RSYMBTOW, LICZBA2 FROM Reja WHERE TEKST2 = 'B.Z.'");
    // The difference is taken in SQL without rounding, so this figure is compared with a
    // tolerance, while the stored ones must match exactly.
    const auto catalogue = column(YearFolder() + "/Kontab.db", "SELECT SYMBOL, STANP - STANR FROM Kontab");
    const auto catalogueIn = column(YearFolder() + "/Kontab.db", "SELECT SYMBOL, STANP FROM Kontab");
    {
        qz::test::ScriptedMessages quiet;
        // The layers are built again from the documents and closed before the table's file is read
        // with sqlite3.
        ASSERT_TRUE(RebuildStockLayers());
        CloseStockLayers();
    }
    const std::string stankont = (Mag() / "WZOR" / "Stankont.db").string();
    const auto layerIn = column(stankont, "SELECT DKONTO, DILOSCP FROM Stankont");
    const auto layerStock = column(stankont, "SELECT DKONTO, ROUND(DILOSCP - DILOSCR, 4) FROM Stankont");
    const auto closing = ReadClosingBalanceFile(YearFolder() + "/BZ_2019.XML");
    // An ASSERT, because the loop below uses one index for both lists.
    ASSERT_EQ(closing.size(), std::size(layers));
    for (std::size_t i = 0; i < closing.size(); ++i) {
        const auto& l = layers[i];
        EXPECT_EQ(closing[i].symbol, l.symbol);
        // Exact on purpose: the quantity must be the very double that the four-decimal number
        // gives, not one close to it.
        EXPECT_EQ(closing[i].quantity, l.closing) << l.symbol;
        EXPECT_EQ(rejaStock.at(l.symbol), l.closing) << l.symbol;
        EXPECT_EQ(rejaIn.at(l.symbol), l.in) << l.symbol;
        EXPECT_EQ(catalogueIn.at(l.symbol), l.in) << l.symbol;
        EXPECT_NEAR(catalogue.at(l.symbol), l.closing, 1e-9) << l.symbol;
        EXPECT_EQ(layerIn.at(l.symbol), l.in) << l.symbol;
        EXPECT_EQ(layerStock.at(l.symbol), l.closing) << l.symbol;
    }

    OpenYear2020();
    // The opening balance imported and saved, from the closing's file and from the old one.
    for (const bool old : {false, true}) {
        // The second pass puts the unrounded quantities in place of the closing's file and imports
        // over the lines saved by the first.
        if (old) WriteClosingBalanceFile(YearFolderOf(2019), 2019, oldFile);
        // Each pass takes the document in hand again, since the save before it closed the form.
        StartOpeningBalance();
        qz::test::ScriptedMessages m;
        TODowMag form;
        form.show();
        m.ExpectContaining(MessageKind::WarningYesNo, "W dowodzie BO istnieją już zapisy.", true);
        m.ExpectContaining(MessageKind::InformationOk, "Program importuje zapisy z BZ poprzedniego roku.");
        EXPECT_EQ(ImportOpeningBalance().outcome, OpeningBalanceImport::Outcome::Imported) << old;
        form.ZapisDowClick();
        ASSERT_TRUE(form.Closed());
        EXPECT_TRUE(m.Verify());
        // Lines without a symbol are left out, so that an empty line of the document does not add
        // to the count.
        const auto opened = column(YearFolder() + "/Notym.db",
                                   "SELECT SYMBTOW, ILOSC FROM Notym WHERE DOWOD = '00-00-00000-BO' AND SYMBTOW <> ''");
        ASSERT_EQ(opened.size(), std::size(layers)) << old;
        for (const auto& l : layers) EXPECT_EQ(opened.at(l.symbol), l.closing) << l.symbol << (old ? " (old file)" : "");
    }
}

// A line another workstation wrote under an IDNOTY the import takes: the import
// writes nothing, and the document's save, one unit, is refused by the table
// whole; it is reported and every line stays in the change log to be mended.
TEST_F(MagOpeningBalance, ALineTheTableRefusesIsReportedAndKept) {
    CloseYear2019();
    OpenYear2020();
    StartOpeningBalance();
    // Starts from the last id the program knows and rises to the highest one stored, so the id
    // chosen below is free when it is written.
    int taken = qz::warehouse::Mag().LastEntryId;
    {
        qz::db::Table t;
        t.Open(YearFolder(), "Notym.db");
        for (t.First(); !t.Eof(); t.Next()) taken = std::max(taken, static_cast<int>(t.FieldByName("IDNOTY").AsInt()));
        // Written through a table of its own, so cdsNotyM does not learn of the line, just as with
        // another workstation.
        t.Append();
        // Five above the highest id falls well within the 70 lines about to be numbered, so the
        // clash comes in the middle of the save, not at its first line.
        t.SetField("IDNOTY", Value(taken + 5));
        t.SetField("DOWOD", Value(std::string("20-01-00009-PZ")));
        t.SetField("SYMBTOW", Value(std::string("OBCY")));
        t.Post();
    }
    // Holds the opening balance's lines only; the foreign line belongs to another document and
    // does not enter the comparison.
    const auto before = SavedLines();
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningYesNo, "W dowodzie BO istnieją już zapisy.", true);
    m.ExpectContaining(MessageKind::InformationOk, "Program importuje zapisy z BZ poprzedniego roku.");
    m.ExpectContaining(MessageKind::WarningOk, "Brak konta : BRAK");
    const OpeningBalanceImport r = ImportOpeningBalance();
    EXPECT_EQ(r.outcome, OpeningBalanceImport::Outcome::Imported);
    EXPECT_EQ(r.importedLines, 70);
    EXPECT_EQ(SavedLines(), before) << "the import writes nothing";
    m.ExpectContaining(MessageKind::WarningOk, "Notym.db");
    DocumentEntry e{"01", "01-01-2020", "", "", "", true, {}};
    SaveDocument(e);
    EXPECT_TRUE(m.Verify());
    EXPECT_EQ(SavedLines(), before) << "the save is refused whole";
    // At least 70, as the log may hold other changes beside the imported lines.
    EXPECT_GE(Dm().cdsNotyM.ChangeCount(), 70) << "the lines stay in the change log";
}

// A row no line may hold (a negative quantity, a fifth decimal, a price beyond the
// limit) refuses the whole import naming its row: the document stays as it was.
TEST_F(MagOpeningBalance, ARowNoLineMayHoldRefusesTheImportNamingIt) {
    // The table sets what is only the rounding of a double, 0.7999999999999999 taken for 0.8,
    // against a real fifth or later decimal such as 0.80000001, which is refused.
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const struct {
        double quantity, price;
        const char* refusal;  // "" when the row is imported
    } rows[] = {
        {2, 1.5, ""},
        {1.2345, 1.5, ""},
        {0.0001, 1.5, ""},
        {123456789.1234, 0.01, ""},
        {0.7999999999999999, 1.5, ""},
        {3.3000000000000003, 1.5, ""},
        {0.80000001, 1.5, "Błędna ilość w wierszu nr 3 (towar X) : 0,80000001\r"},
        {1, qz::test::kLargestAmount, ""},
        {-2, 1.5, "Błędna ilość w wierszu nr 3 (towar X) : -2,0000"},
        {-0.0001, 1.5, "Błędna ilość w wierszu nr 3 (towar X) : -0,0001"},
        {1.23456, 1.5, "Błędna ilość w wierszu nr 3 (towar X) : 1,23456"},
        {0.00001, 1.5, "Błędna ilość w wierszu nr 3 (towar X) : 0,00001"},
        {nan, 1.5, "Błędna ilość w wierszu nr 3 (towar X)"},
        {inf, 1.5, "Błędna ilość w wierszu nr 3 (towar X)"},
        {1, 1e13, "Kwota w polu CENA w wierszu nr 3 (towar X) : 10 000 000 000 000,00 jest zbyt duża."},
        {1, -1e20, "Kwota w polu CENA w wierszu nr 3 (towar X)"},
        {1, nan, "Błędna cena w wierszu nr 3 (towar X)."},
    };
    for (const auto& r : rows) {
        ClosingBalanceRow row{"X", "KG", "23", "Towar", r.price, r.quantity};
        const std::string fault = OpeningBalanceRowFault(row, 3);
        // An empty text is the start of any text, so a row that must pass is compared whole; the
        // others need only begin with the refusal given.
        if (std::string(r.refusal).empty()) EXPECT_EQ(fault, "") << r.quantity << " " << r.price;
        else EXPECT_EQ(fault.rfind(r.refusal, 0), 0u) << fault;
    }

    // On the road: the file's second row refused, nothing imported.
    CloseYear2019();
    OpenYear2020();
    StartOpeningBalance();
    const std::string file = OpeningBalanceSourceFile();
    const auto before = SavedLines();
    // Counted in memory, while SavedLines shows the stored table; a refused import must leave both
    // as they were.
    const int lines = Dm().cdsNotyM.RecordCount();
    for (const auto& [quantity, price] : {std::pair{-2.0, 1.5}, std::pair{1.23456, 1.5}, std::pair{1.0, 1e13}}) {
        // The first row is a good one, so the checks below would show it if the import took rows
        // before reaching the bad one.
        WriteClosingBalanceFile(std::filesystem::path(file).parent_path().string(), 2019,
                                {{"G001", "KG", "23", "TOWAR G001", 1.25, 1},
                                 {"G002", "KG", "23", "TOWAR G002", price, quantity}});
        qz::test::ScriptedMessages m;
        m.ExpectContaining(MessageKind::WarningOk, "w wierszu nr 2 (towar G002)");
        const OpeningBalanceImport r = ImportOpeningBalance();
        EXPECT_EQ(r.outcome, OpeningBalanceImport::Outcome::Refused) << quantity << " " << price;
        EXPECT_EQ(r.importedLines, 0);
        EXPECT_TRUE(m.Verify());
        EXPECT_EQ(Dm().cdsNotyM.RecordCount(), lines);
        EXPECT_EQ(SavedLines(), before);
    }
}

// The year-closing command goes through the dispatcher: a cancelled period or a
// run without data lets the request lapse, so that a later plain report 150
// never writes a closing balance unasked.
TEST_F(MagOpeningBalance, ClosingRequestLapsesUnlessARunReachesIt) {
    OpenYear(12);
    auto& c = qz::warehouse::Mag();
    // Sets the order in which the period dialog reads the dates typed below.
    c.DateOrderIsYmd = true;
    const std::string file = YearFolder() + "/BZ_2019.XML";
    // Plays one closing through the dispatcher, with the period cancelled or confirmed, and checks
    // that the request is gone afterwards, whichever way the run ended.
    auto closeYear = [&](bool confirm, const std::function<void(qz::test::ScriptedMessages&)>& expect) {
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages m;
        dialogs.ExpectForm("TDataQueryDlgM", [confirm](QDialog& d) {
            // The cast to a reference throws if another form comes up, so a wrong dialog cannot
            // pass unnoticed.
            auto& q = dynamic_cast<qz::shared::DateQueryDialog&>(d);
            if (!confirm) {
                q.CancelBtn()->click();
                return q.result();
            }
            q.FromEdit()->setText("2019-12-01");
            q.ToEdit()->setText("2019-12-31");
            q.OkBtn()->click();
            return q.result();
        });
        // The analytics form is expected only after a confirmed period, as cancelling ends the
        // command before it.
        if (confirm)
            dialogs.ExpectForm("qz::warehouse::TOAnalitM", [](QDialog& d) {
                dynamic_cast<TOAnalitM&>(d).OKBtn->click();
                return 0;
            });
        expect(m);
        c.YearClosingMode = true;  // what "Zamknij rok" sets before the dispatcher
        c.ReportCode = 150;
        RunWarehouseReport();
        EXPECT_FALSE(c.YearClosingMode);
    };
    closeYear(false, [](qz::test::ScriptedMessages&) {});
    // December has no documents yet, so the confirmed run ends with the message that there is no
    // data.
    closeYear(true, [](qz::test::ScriptedMessages& m) { m.ExpectContaining(MessageKind::WarningOk, "Brak danych. "); });
    EXPECT_FALSE(std::filesystem::exists(file));

    // With one receipt in December the same command now reaches its end and writes the file, which
    // shows that the two runs before it lapsed for their own reasons.
    AddGoods("ABC", 2);
    Dm().cdsKontaM.ApplyUpdates();
    AddHeader("20-12-00001-PZ", "2019-12-02", 1, 1, 1);
    AddLine(1, "20-12-00001-PZ", "ABC", 4, 2, "2019-12-02");
    // An empty hook takes the preview's place, so no report window waits for the user; it is
    // shared by the whole program and is cleared after the run.
    qz::report::Report::SetPreviewHook([](const qz::report::Document&, QWidget*) {});
    closeYear(true, [](qz::test::ScriptedMessages& m) {
        m.ExpectContaining(MessageKind::InformationOk, "-Kliknij w przycisk <ImportBZ>");
    });
    qz::report::Report::SetPreviewHook({});
    const auto rows = ReadClosingBalanceFile(file);
    // The one receipt of 4 with no issue gives a single row with the whole quantity.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].quantity, 4);
}

}  // namespace
