// The document rules over the opened year's datasets: totals written into the
// header, stock taken back on opening and booked again on saving.
#include <gtest/gtest.h>

#include <map>

#include "MagDocsFixture.h"
#include "core/CompanyYear.h"
#include "warehouse/MagDocumentStock.h"

using namespace qz::warehouse;

namespace {

class MagDocumentStock : public qz::test::MagDocsFixture {
protected:
    void AddGoods(const std::string& symbol, double received, double issued, const char* kind = "1") {
        auto& g = Dm().cdsKontaM;
        g.Append();
        g.FieldByName("SYMBOL").SetAsString(symbol);
        g.FieldByName("NAZWA").SetAsString(symbol);
        g.FieldByName("STANP").SetAsFloat(received);
        g.FieldByName("STANR").SetAsFloat(issued);
        g.FieldByName("VAT").SetAsString("23");
        g.FieldByName("GRTOWUSL").SetAsString(kind);
        g.Post();
    }
    void StartDocument(const std::string& number, int group) {
        AddHeader(number, "2019-03-10", NextNrlp(), 1, 0);
        ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value(number)}));
        qz::warehouse::Mag().CurrentDocumentNumber = number;
        qz::warehouse::Mag().DocumentGroupCode = group;
        qz::warehouse::Mag().DocumentDate = "2019-03-10";
    }
    void Line(int id, const std::string& symbol, double qty, double price, const char* code = "23") {
        auto& l = Dm().cdsNotyM;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(id);
        l.FieldByName("DOWOD").SetAsString(qz::warehouse::Mag().CurrentDocumentNumber);
        l.FieldByName("SYMBTOW").SetAsString(symbol);
        l.FieldByName("ILOSC").SetAsFloat(qty);
        l.FieldByName("CENA").SetAsFloat(price);
        l.FieldByName("STVAT").SetAsFloat(23);
        l.FieldByName("OPISVAT").SetAsString(code);
        l.Post();
    }
    double Goods(const std::string& symbol, const char* field) {
        return Dm().cdsKontaM.Lookup("SYMBOL", {qz::db::Value(symbol)}, field).AsDouble();
    }
    double Header(const char* field) { return Dm().cdsKPRnagT.FieldByName(field).AsFloat(); }
    // The year opened for saving documents, dates shown day first ("10-03-2019").
    void OpenYearForSaving() {
        OpenYear();
        auto& c = qz::warehouse::Mag();
        c.DataYearText = "2019";
        c.DateOrderIsYmd = false;
        c.DateSeparator = "-";
    }
};

TEST_F(MagDocumentStock, IssueAboveStockIsCutAndTheHeaderFollows) {
    OpenYear();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1", 7.5, 0);
    AddGoods("USLUGA", 0, 0, "2");
    StartDocument("10-03-00001-SPI", 10);
    Line(1, "TOWAR1", 10, 2);
    Line(2, "USLUGA", 4, 1);
    Line(3, "", 0, 0);
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "Sprawdź zapis w pozycji Lp= 1");
    const StockSaveResult r = BookDocumentStock();
    EXPECT_EQ(r.lineCount, 3);
    EXPECT_EQ(r.goodsLineCount, 2);
    EXPECT_EQ(r.cutLines, 1);
    EXPECT_FALSE(r.negativeStock);
    EXPECT_NEAR(Goods("TOWAR1", "STANR"), 7.5, 1e-9);
    EXPECT_NEAR(Goods("USLUGA", "STANR"), 4, 1e-9);
    EXPECT_NEAR(Header("SUMAD"), 19, 1e-9);
    EXPECT_NEAR(Header("D1NETTO22"), 19, 1e-9);
    EXPECT_NEAR(Header("D1VAT22"), 4.37, 1e-9);
    EXPECT_NEAR(Header("BRUTTO"), 23.37, 1e-9);
    EXPECT_NEAR(qz::warehouse::Mag().DocumentSum, 19, 1e-9);
}

TEST_F(MagDocumentStock, NegativeStockGivesZeroAndAnUnchangedReceiptKeepsItsStock) {
    OpenYear();
    qz::test::ScriptedMessages messages;
    AddGoods("MINUS", 1, 2);
    AddGoods("PRZYJ", 6, 0);
    StartDocument("10-03-00001-SPI", 10);
    Line(1, "MINUS", 3, 5);
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "zerowy stan");
    const StockSaveResult r = BookDocumentStock();
    EXPECT_TRUE(r.negativeStock);
    EXPECT_NEAR(Goods("MINUS", "STANR"), 2, 1e-9);
    EXPECT_NEAR(Header("SUMAD"), 0, 1e-9);

    StartDocument("20-03-00001-ZKP", 20);
    Line(2, "przyj", 6, 3);  // the catalogue is searched without regard to case
    EXPECT_EQ(TakeBackStock(), 1);
    EXPECT_NEAR(Goods("PRZYJ", "STANP"), 0, 1e-9);
    BookDocumentStock();
    EXPECT_NEAR(Goods("PRZYJ", "STANP"), 6, 1e-9);
    EXPECT_NEAR(Goods("PRZYJ", "Maxcena"), 3, 1e-9);
    EXPECT_EQ(FirstLineWithMissingGoods(), "");
    Line(3, "ZNIKNAL", 1, 1);
    EXPECT_EQ(FirstLineWithMissingGoods(), "ZNIKNAL");
}

TEST_F(MagDocumentStock, SavingWritesTheHeaderAndDecidesBooking) {
    OpenYearForSaving();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1", 0, 0);
    StartDocument("20-03-00001-ZKP", 20);
    Line(1, "TOWAR1", 3, 9.99);
    Line(2, "TOWAR1", 2, 5);
    DocumentEntry e{"10", "10-03-2019", "KL1", "F/1", "Dostawa", true, std::nullopt};
    ASSERT_TRUE(SaveDocument(e));
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("KSIEGN").AsInteger(), 1);
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("WYB").AsString(), "+");
    EXPECT_NEAR(Header("SUMAD"), 39.97, 1e-9);
    EXPECT_NEAR(Header("SUMAP"), 39.97, 1e-9);
    EXPECT_NEAR(Header("SUMAR"), 0, 1e-9);
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("DSYMBOLKL").AsString(), "KL1");
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("DATAR").AsString(), "2019-03-10");
    EXPECT_NEAR(Goods("TOWAR1", "STANP"), 5, 1e-9);
    EXPECT_EQ(Dm().cdsNotyM.ChangeCount(), 0) << "applied";

    // The same invoice of the same contractor in a second receipt: a warning,
    // still booked (one invoice may cover several receipts).
    StartDocument("20-03-00002-ZKP", 20);
    Line(3, "TOWAR1", 1, 1);
    DocumentEntry dup{"10", "10-03-2019", "KL1", "F/1", "", true, std::nullopt};
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "już istnieje");
    ASSERT_TRUE(SaveDocument(dup));
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("KSIEGN").AsInteger(), 1);

    // No contractor: saved, not booked, with the missing-data warning.
    StartDocument("20-03-00003-ZKP", 20);
    Line(4, "TOWAR1", 1, 1);
    DocumentEntry none{"10", "10-03-2019", "", "F/1", "", true, std::nullopt};
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "Kontrahent");
    ASSERT_TRUE(SaveDocument(none));
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("KSIEGN").AsInteger(), 0);
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("WYB").AsString(), "-");
}

// A year stored before symbols were read without blanks holds one goods in two
// rows, " PADDD" (2) and "PADDD" (1), each booked by its own line of a receipt.
// Opened again, the receipt takes each line's stock back from the row its
// booking reached and saves both lines on PADDD: the catalogue counts what the
// lines received, no more.
TEST_F(MagDocumentStock, TheTakeBackTakesEachLinesStockFromItsOwnRow) {
    OpenYearForSaving();
    qz::test::ScriptedMessages messages;
    AddGoods(" PADDD", 2, 0);
    AddGoods("PADDD", 1, 0);
    StartDocument("20-03-00001-ZKP", 20);
    Line(1, " PADDD", 2, 3);
    Line(2, "PADDD", 1, 3);
    EXPECT_EQ(TakeBackStock(), 2);
    EXPECT_NEAR(Goods(" PADDD", "STANP"), 0, 1e-9);
    EXPECT_NEAR(Goods("PADDD", "STANP"), 0, 1e-9);
    DocumentEntry e{"10", "10-03-2019", "KL1", "F/1", "Dostawa", true, std::nullopt};
    ASSERT_TRUE(SaveDocument(e));
    std::map<std::string, double> stock;
    {
        qz::db::Table t;
        t.Open(YearFolder(), "Kontab.db");
        for (t.First(); !t.Eof(); t.Next()) stock[t.FieldByName("SYMBOL").AsString()] = t.FieldByName("STANP").AsDouble();
    }
    EXPECT_EQ(stock, (std::map<std::string, double>{{" PADDD", 0}, {"PADDD", 3}}));
    qz::db::Table lines;
    lines.Open(YearFolder(), "Notym.db");
    for (lines.First(); !lines.Eof(); lines.Next())
        if (lines.FieldByName("DOWOD").AsString() == "20-03-00001-ZKP") {
            EXPECT_EQ(lines.FieldByName("SYMBTOW").AsString(), "PADDD");
        }
}

TEST_F(MagDocumentStock, RefusedChecksKeepTheDocumentOpen) {
    OpenYearForSaving();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1", 0, 0);
    StartDocument("20-03-00001-ZKP", 20);
    Line(1, "TOWAR1", 1, 1);
    struct Case {
        const char* day;
        const char* vatDate;
        const char* message;
    } cases[] = {
        {"1", "10-03-2019", "DZIEŃ KSIĘGOWANIA"},
        {"32", "10-03-2019", "DZIEŃ KSIĘGOWANIA"},
        {"10", "30-11-2018", "DATA ROZLICZENIA VAT"},
        {"10", "31-01-2019", "DATA ROZLICZENIA VAT"},
    };
    for (const auto& k : cases) {
        DocumentEntry e{k.day, k.vatDate, "KL1", "F/1", "", true, std::nullopt};
        messages.ExpectContaining(qz::ui::MessageKind::WarningOk, k.message);
        EXPECT_FALSE(SaveDocument(e)) << k.day << " " << k.vatDate;
        EXPECT_NEAR(Goods("TOWAR1", "STANP"), 0, 1e-9) << "nothing booked";
    }
    DocumentEntry december{"10", "15-12-2018", "KL1", "F/1", "", true, std::nullopt};
    EXPECT_FALSE(CheckDocument(december).refused);
    // A line whose goods left the catalogue is reported and kept.
    Line(2, "ZNIKNAL", 2, 1);
    DocumentEntry e{"10", "10-03-2019", "KL1", "F/1", "", true, std::nullopt};
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "ZNIKNAL");
    EXPECT_FALSE(SaveDocument(e));
    EXPECT_TRUE(Dm().cdsNotyM.Locate("SYMBTOW", {qz::db::Value("ZNIKNAL")}));
    EXPECT_NEAR(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 2, 1e-9);
}

}  // namespace

namespace {
TEST_F(MagDocumentStock, TakeBackAddsALongUnknownSymbolToTheCatalogue) {
    OpenYear();
    qz::test::ScriptedMessages messages;
    StartDocument("20-03-00001-ZKP", 20);
    Line(1, "NOWYTOWAR", 2, 7.5, "08");
    Line(2, "ABC", 1, 1);
    messages.Expect(qz::ui::MessageKind::InformationOk, "Informacja",
                    "Dopisanie brakującego symbolu : \rNOWYTOWAR\rNazwę i inne ustawienia należy uzupełnić w module "
                    "kont towarów.");
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Błędny symbol : ABC\rPopraw błędny zapis.");
    EXPECT_EQ(TakeBackStock(), 2);
    auto& g = Dm().cdsKontaM;
    ASSERT_TRUE(g.Locate("SYMBOL", {qz::db::Value("NOWYTOWAR")}));
    EXPECT_EQ(g.FieldByName("NAZWA").AsString(), "(2)NOWYTOWAR");
    EXPECT_EQ(g.FieldByName("VAT").AsString(), "08");
    EXPECT_NEAR(g.FieldByName("CENA").AsFloat(), 7.5, 1e-9);
    EXPECT_EQ(g.FieldByName("OSTDATAP").AsString(), "2019-03-10");
    EXPECT_EQ(g.FieldByName("GRTOWUSL").AsString(), "1");
    EXPECT_GT(Dm().cdsNotyM.ChangeCount(), 0) << "nothing is written before the document's save";
    // Saved again, the receipt books its quantity into the new row.
    BookDocumentStock();
    EXPECT_NEAR(Goods("NOWYTOWAR", "STANP"), 2, 1e-9);
}
}  // namespace

namespace {
TEST_F(MagDocumentStock, AnIssueOverANegativeStockIsSavedWithZeroAndUnbooked) {
    OpenYearForSaving();
    qz::test::ScriptedMessages messages;
    AddGoods("MINUS", 1, 2);
    AddLine(900, "20-03-00009-ZKP", "MINUS", 3, 5, "2019-03-01");  // the layer holds it, the catalogue does not
    StartDocument("10-03-00001-SPI", 10);
    Line(1, "MINUS", 3, 5);
    DocumentEntry e{"10", "10-03-2019", "KL1", "S/1", "", true, std::nullopt};
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "zerowy stan");
    // Its only line cut to 0, the document has no entries.
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "Brak zapisów księgowych.");
    ASSERT_TRUE(SaveDocument(e));
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("KSIEGN").AsInteger(), 0);
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("WYB").AsString(), "-");
    EXPECT_NEAR(Header("SUMAR"), 0, 1e-9);
    EXPECT_NEAR(Goods("MINUS", "STANR"), 2, 1e-9);
    ASSERT_TRUE(Dm().cdsNotyM.Locate("SYMBTOW", {qz::db::Value("MINUS")}));
    EXPECT_EQ(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 0);
}
}  // namespace

namespace {
// The missing-rate warning comes once per save, and a row a table's key refuses
// is refused as a rule refuses one, naming it. The header, its lines and the
// goods' stock are one unit: with a row refused none of them is written, the
// document stays in hand, and once the row is mended its save writes them all.
TEST_F(MagDocumentStock, SavingWarnsOnceOfAMissingRateAndReportsRefusedRows) {
    OpenYearForSaving();
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1", 0, 0);
    AddGoods("TOWAR2", 0, 0);
    ASSERT_EQ(Dm().cdsKontaM.ApplyUpdates().errorCount, 0);
    AddGoods("TOWAR2", 5, 0);  // the catalogue's key again: Kontab.db refuses it
    StartDocument("20-03-00001-ZKP", 20);
    Line(1, "TOWAR1", 2, 3, "99");
    DocumentEntry e{"10", "10-03-2019", "KL1", "F/1", "", true, std::nullopt};
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak stawki VAT w bazie kont.");
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk,
                              "Wiersz zbioru Kontab.db (SYMBOL = \"TOWAR2\") nie może być zapisany:\rUNIQUE constraint failed");
    EXPECT_FALSE(SaveDocument(e));
    EXPECT_TRUE(messages.Verify());
    EXPECT_GT(Dm().cdsKPRnagT.ChangeCount(), 0) << "the header waits";
    EXPECT_GT(Dm().cdsNotyM.ChangeCount(), 0) << "the lines wait";
    const std::string year = Year("WZOR", 2019).string();
    qz::db::Table goods, lines;
    goods.Open(year, "Kontab.db");
    lines.Open(year, "Notym.db");
    ASSERT_TRUE(goods.FindKey({qz::db::Value("TOWAR1")}));
    EXPECT_NEAR(goods.FieldByName("STANP").AsDouble(), 0, 1e-9);
    EXPECT_FALSE(lines.Locate("SYMBTOW", {qz::db::Value("TOWAR1")}));

    // The refused row mended, the next save writes everything.
    ASSERT_TRUE(Dm().cdsKontaM.Locate("STANP", {qz::db::Value(5.0)}));
    Dm().cdsKontaM.Edit();
    Dm().cdsKontaM.FieldByName("SYMBOL").SetAsString("TOWAR3");
    Dm().cdsKontaM.Post();
    // The document's invoice link waited with them and is written with them.
    messages.ExpectContaining(qz::ui::MessageKind::InformationOk,
                              "w zbiorach: Magnag.db, Notym.db, Kontab.db, Fakt_kontrahn.db.");
    EXPECT_TRUE(SaveDocument(e));
    EXPECT_TRUE(messages.Verify());
    EXPECT_NEAR(Header("SUMAD"), 6, 1e-9);
    EXPECT_EQ(Dm().cdsKontaM.ChangeCount() + Dm().cdsNotyM.ChangeCount() + Dm().cdsKPRnagT.ChangeCount(), 0);
    ASSERT_TRUE(goods.FindKey({qz::db::Value("TOWAR1")}));
    EXPECT_NEAR(goods.FieldByName("STANP").AsDouble(), 2, 1e-9);
    EXPECT_TRUE(goods.FindKey({qz::db::Value("TOWAR3")}));
    EXPECT_TRUE(lines.Locate("SYMBTOW", {qz::db::Value("TOWAR1")}));
}
}  // namespace
