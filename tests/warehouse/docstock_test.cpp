// The document rules over the opened year's datasets: totals written into the
// header, stock taken back on opening and booked again on saving.
#include <gtest/gtest.h>

#include "MagDocsFixture.h"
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
        AddHeader(number, "2019-03-10", 1, 1, 0);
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

}  // namespace
