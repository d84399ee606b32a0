// The document form offscreen: a receipt of two lines, then an issue from one
// of its price layers.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>

#include "MagDocsFixture.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TODowMag.h"

using namespace qz::warehouse;

namespace {

class MagDocumentForm : public qz::test::MagDocsFixture {
protected:
    void AddGoods(const std::string& symbol) {
        auto& g = Dm().cdsKontaM;
        g.Append();
        g.FieldByName("SYMBOL").SetAsString(symbol);
        g.FieldByName("NAZWA").SetAsString(symbol);
        g.FieldByName("STANP").SetAsFloat(0);
        g.FieldByName("STANR").SetAsFloat(0);
        g.FieldByName("VAT").SetAsString("23");
        g.FieldByName("GRTOWUSL").SetAsString("1");
        g.Post();
        g.ApplyUpdates();
    }
    void StartDocument(const std::string& number, int group) {
        if (!Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value(number)})) AddHeader(number, "2019-03-10", 1, 1, 0);
        ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value(number)}));
        auto& c = qz::warehouse::Mag();
        c.CurrentDocumentNumber = number;
        c.DocumentGroupCode = group;
        c.DocumentDate = "2019-03-10";
        c.DocumentVatDate = "";
        c.CurrentContractorSymbol = "";
        c.EditMode = true;
    }
    void Enter(TODowMag& f, const char* symbol, const char* price, const char* qty) {
        f.CBWinien->setText(symbol);
        f.cxEKWOTA->setText(price);
        f.cxDBIlosc->setText(qty);
        f.AddLine();
    }
    double Goods(const std::string& symbol, const char* field) {
        return Dm().cdsKontaM.Lookup("SYMBOL", {qz::db::Value(symbol)}, field).AsDouble();
    }
    double Header(const char* field) { return Dm().cdsKPRnagT.FieldByName(field).AsFloat(); }
};

TEST_F(MagDocumentForm, ReceiptThenIssueFromItsLayer) {
    OpenYear();
    auto& c = qz::warehouse::Mag();
    c.DataYearText = "2019";
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    AddGoods("TOWAR2");
    StartDocument("20-03-00001-ZKP", 20);
    {
        TODowMag f;
        Enter(f, "towar1", "9,99", "3");
        Enter(f, "TOWAR2", "5", "6");
        EXPECT_EQ(f.GridNoty->rowCount(), 2);
        f.Kontrahent->setText("KL1");
        f.Faktura->setText("F/1");
        ASSERT_TRUE(f.Save());
    }
    ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value("20-03-00001-ZKP")}));
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("KSIEGN").AsInteger(), 1);
    EXPECT_NEAR(Header("SUMAD"), 59.97, 1e-9);
    EXPECT_NEAR(Header("SUMAP"), 59.97, 1e-9);
    EXPECT_NEAR(Goods("TOWAR2", "STANP"), 6, 1e-9);
    ASSERT_TRUE(RebuildStockLayers());

    StartDocument("10-03-00001-SPI", 10);
    {
        TODowMag f;
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Przekroczenie stanu varororowego.");
        Enter(f, "TOWAR2", "5", "7");
        ASSERT_EQ(f.GridNoty->rowCount(), 1);
        EXPECT_EQ(f.GridNoty->item(0, 3)->text(), "6.0000");
        messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "już wprowadzony w poz.LP= 1");
        Enter(f, "TOWAR2", "5", "1");
        EXPECT_EQ(f.GridNoty->item(1, 3)->text(), "0.0000");
        f.GridNoty->setCurrentCell(1, 0);
        f.DeleteSelectedLine();
        f.Kontrahent->setText("KL2");
        f.Faktura->setText("S/1");
        ASSERT_TRUE(f.Save());
    }
    ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {qz::db::Value("10-03-00001-SPI")}));
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("KSIEGN").AsInteger(), 1);
    EXPECT_NEAR(Header("SUMAR"), 30, 1e-9);
    EXPECT_NEAR(Goods("TOWAR2", "STANR"), 6, 1e-9);
    EXPECT_NEAR(Goods("TOWAR1", "STANP"), 3, 1e-9);

    // Re-opening the issue unchanged: the line keeps its 6 and the stock returns.
    ASSERT_TRUE(RebuildStockLayers());
    StartDocument("10-03-00001-SPI", 10);
    {
        TODowMag f;
        EXPECT_NEAR(Goods("TOWAR2", "STANR"), 0, 1e-9);
        ASSERT_FALSE(f.Layers().empty());
        ASSERT_TRUE(f.Save());
    }
    EXPECT_NEAR(Goods("TOWAR2", "STANR"), 6, 1e-9);
}

TEST_F(MagDocumentForm, TheEmptyFirstLineOfANewDocumentTakesTheEntry) {
    OpenYear();
    qz::warehouse::Mag().DataYearText = "2019";
    qz::test::ScriptedMessages messages;
    AddGoods("TOWAR1");
    StartDocument("20-03-00001-ZKP", 20);
    auto& l = Dm().cdsNotyM;
    l.Append();
    l.FieldByName("IDNOTY").SetAsInteger(900);
    l.FieldByName("DOWOD").SetAsString("20-03-00001-ZKP");
    l.FieldByName("LP").SetAsInteger(1);
    l.FieldByName("SYMBTOW").SetAsString("");
    l.Post();
    TODowMag f;
    Enter(f, "TOWAR1", "2", "1.5");
    ASSERT_EQ(f.GridNoty->rowCount(), 1);
    EXPECT_EQ(f.GridNoty->item(0, 1)->text(), "TOWAR1");
    EXPECT_EQ(f.GridNoty->item(0, 4)->text(), "3.00");
    // A price with three decimals is refused and adds nothing.
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "nie może przekroczyć 2");
    Enter(f, "TOWAR1", "2.345", "1");
    EXPECT_EQ(f.GridNoty->rowCount(), 1);
    f.Kontrahent->setText("KL1");
    f.Faktura->setText("F/9");
    ASSERT_TRUE(f.Save());
}

}  // namespace
