// A price layer never goes below zero: the ways a document could take a layer
// below what it holds are each refused with the goods, the price and what is
// available, and leave the stored lines and the layers as they were.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>
#include <map>

#include "MagDocsFixture.h"
#include "platform/db/Table.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TODowMag.h"

using namespace qz::warehouse;
using qz::db::Value;

namespace {

// The rule alone: only a change that lowers a layer below zero is refused.
TEST(WarehouseLayerRule, OnlyAChangeThatTakesALayerBelowZeroIsRefused) {
    const LayerLine receipt{"T", 3, 10, 20, 1, 1}, issue{"T", 3, 8, 10, 1, 2};
    struct Case {
        const char* what;
        std::vector<LayerLine> others, before, after;
        bool refused;
        double available;
        bool isReceipt;
    } cases[] = {
        {"an issue within the layer", {receipt}, {}, {issue}, false, 0, false},
        {"an issue above the layer", {receipt}, {}, {{"T", 3, 11, 10, 1, 2}}, true, 10, false},
        {"an issue at a price without a layer", {receipt}, {}, {{"T", 3.5, 1, 10, 1, 2}}, true, 0, false},
        {"another symbol has no stock", {receipt}, {}, {{"U", 3, 1, 10, 1, 2}}, true, 0, false},
        {"a receipt lowered below what was issued", {issue}, {receipt}, {{"T", 3, 5, 20, 1, 1}}, true, -3, true},
        {"a receipt deleted", {issue}, {receipt}, {}, true, -8, true},
        {"a receipt lowered to what was issued", {issue}, {receipt}, {{"T", 3, 8, 20, 1, 1}}, false, 0, false},
        {"a receipt moved to another price", {issue}, {receipt}, {{"T", 4, 10, 20, 1, 1}}, true, -8, true},
        {"a layer already short is not made worse", {{"T", 3, 12, 10, 1, 7}}, {receipt}, {receipt}, false, 0, false},
        {"a short layer raised but still short", {{"T", 3, 20, 10, 1, 7}}, {receipt}, {{"T", 3, 12, 20, 1, 1}}, false,
         0, false},
    };
    for (const Case& k : cases) {
        const auto s = FindLayerShortage(k.others, k.before, k.after);
        ASSERT_EQ(s.has_value(), k.refused) << k.what;
        if (!s) continue;
        EXPECT_DOUBLE_EQ(s->available, k.available) << k.what;
        EXPECT_EQ(s->receipt, k.isReceipt) << k.what;
    }
    EXPECT_EQ(LayerShortageText({"T1", 1, 2, 1, false}), "Brak na stanie: T1 cena 1,00 dostępne 2,0000");
}

class MagLayerCheck : public qz::test::MagDocsFixture {
protected:
    void SetUp() override {
        MagDocsFixture::SetUp();
        OpenYear();
        auto& c = qz::warehouse::Mag();
        c.DataYearText = "2019";
        c.DateOrderIsYmd = false;
        c.DateSeparator = "-";
    }
    void AddGoods(const std::string& symbol) {
        auto& g = Dm().cdsKontaM;
        g.Append();
        g.FieldByName("SYMBOL").SetAsString(symbol);
        g.FieldByName("NAZWA").SetAsString(symbol);
        g.FieldByName("VAT").SetAsString("23");
        g.FieldByName("GRTOWUSL").SetAsString("1");
        g.FieldByName("STANP").SetAsFloat(100);  // the catalogue's total never cuts here
        g.Post();
        ASSERT_EQ(g.ApplyUpdates().errorCount, 0);
    }
    // A stored document with its lines (symbol, quantity, price), booked or not.
    void Stored(const std::string& number, std::initializer_list<std::tuple<const char*, double, double>> lines,
                int booked = 1) {
        AddHeader(number, "2019-03-05", NextNrlp(), 1, booked, "", "KL1");
        ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {Value(number)}));
        auto& l = Dm().cdsNotyM;
        int lp = 0;
        for (const auto& [symbol, qty, price] : lines) {
            l.Append();
            l.FieldByName("IDNOTY").SetAsInteger(++id_);
            l.FieldByName("DOWOD").SetAsString(number);
            l.FieldByName("LP").SetAsInteger(++lp);
            l.FieldByName("SYMBTOW").SetAsString(symbol);
            l.FieldByName("ILOSC").SetAsFloat(qty);
            l.FieldByName("CENA").SetAsFloat(price);
            l.FieldByName("STVAT").SetAsFloat(23);
            l.FieldByName("OPISVAT").SetAsString("23");
            l.FieldByName("DATA").SetAsString("2019-03-05");
            l.Post();
        }
        ASSERT_EQ(l.ApplyUpdates().errorCount, 0);
    }
    // The document in hand, as the edit command opens it.
    void InHand(const std::string& number) {
        ASSERT_TRUE(Dm().cdsKPRnagT.Locate("DOWOD", {Value(number)}));
        auto& c = qz::warehouse::Mag();
        c.CurrentDocumentNumber = number;
        c.DocumentGroupCode = std::stoi(number.substr(0, 2));
        c.DocumentDate = "2019-03-05";
    }
    // The line of the document in hand with the symbol.
    void EditLine(const std::string& symbol, const std::function<void(qz::data::ClientDataSet&)>& change) {
        auto& l = Dm().cdsNotyM;
        ASSERT_TRUE(l.Locate("SYMBTOW", {Value(symbol)}));
        change(l);
    }
    // The layers as Stankont.db holds them after a rebuild, and the stored lines.
    std::map<std::string, std::pair<double, double>> Layers() {
        EXPECT_TRUE(RebuildStockLayers());
        std::map<std::string, std::pair<double, double>> out;
        qz::db::Table& t = StankontT();
        for (t.First(); !t.Eof(); t.Next())
            out[t.FieldByName("SYMBOLCEN").AsString()] = {t.FieldByName("DILOSCP").AsDouble(),
                                                          t.FieldByName("DILOSCR").AsDouble()};
        return out;
    }
    int id_ = 500;
};

// The roads by which the stock was driven below zero, each refused with its
// message; nothing of the document is stored and the layers stay as they were.
TEST_F(MagLayerCheck, EveryRoadBelowZeroIsRefusedAndChangesNothing) {
    qz::test::ScriptedMessages messages;
    for (const char* g : {"T1", "T2", "T3", "T4", "T5"}) AddGoods(g);
    // 1. Receipts 2 @ 1.00 and 10 @ 2.00; an issue of 10 @ 2.00 retyped to 1.00.
    Stored("20-03-00001-ZKP", {{"T1", 2, 1}, {"T1", 10, 2}});
    Stored("10-03-00001-SPI", {{"T1", 10, 2}}, 0);
    // 2. A layer of 4 @ 2.50; an issue of 1 @ 3.00.
    Stored("20-03-00002-ZKP", {{"T2", 4, 2.5}});
    Stored("10-03-00002-SPI", {{"T2", 0, 0}}, 0);
    // 3. PZ 10 @ 3, WZ 8 booked; the receipt (left unbooked) lowered to 5 or its line deleted.
    Stored("20-03-00003-ZKP", {{"T3", 10, 3}}, 0);
    Stored("10-03-00003-SPI", {{"T3", 8, 3}});
    // Unbooking a receipt the booked issues took from.
    Stored("20-03-00004-ZKP", {{"T4", 10, 3}});
    Stored("10-03-00004-SPI", {{"T4", 8, 3}});
    // Deleting a receipt whose only line (of no value) fed a layer issues took.
    Stored("20-03-00005-ZKP", {{"T5", 6, 0}}, 0);
    Stored("10-03-00005-SPI", {{"T5", 6, 0}});

    const auto save = [] {
        DocumentEntry e{"05", "05-03-2019", "KL1", qz::warehouse::Mag().CurrentDocumentNumber, "", true, {}};
        return SaveDocument(e);
    };
    struct Road {
        const char* what;
        const char* document;
        std::function<void()> change;
        std::function<bool()> act;  // true: the document was changed after all
        const char* message;
    } roads[] = {
        {"an issue's price retyped to a smaller layer", "10-03-00001-SPI",
         [&] { EditLine("T1", [](auto& l) { l.Edit(), l.FieldByName("CENA").SetAsFloat(1), l.Post(); }); }, save,
         "Brak na stanie: T1 cena 1,00 dostępne 2,0000"},
        {"an issue at a price with no layer", "10-03-00002-SPI",
         [&] {
             EditLine("T2", [](auto& l) {
                 l.Edit(), l.FieldByName("CENA").SetAsFloat(3), l.FieldByName("ILOSC").SetAsFloat(1), l.Post();
             });
         },
         save, "Brak na stanie: T2 cena 3,00 dostępne 0,0000"},
        {"a receipt lowered below what was issued", "20-03-00003-ZKP",
         [&] { EditLine("T3", [](auto& l) { l.Edit(), l.FieldByName("ILOSC").SetAsFloat(5), l.Post(); }); }, save,
         "Brak na stanie: T3 cena 3,00 dostępne -3,0000"},
        {"a receipt's line deleted", "20-03-00003-ZKP", [&] { EditLine("T3", [](auto& l) { l.Delete(); }); }, save,
         "Brak na stanie: T3 cena 3,00 dostępne -8,0000"},
        {"a receipt unbooked under booked issues", "20-03-00004-ZKP", [] {},
         [] { return ToggleBooked() != BookOutcome::Refused; }, "Brak na stanie: T4 cena 3,00 dostępne -8,0000"},
        {"a receipt deleted", "20-03-00005-ZKP", [] {},
         [] { return DeleteDocument() != DeleteOutcome::StockShort; }, "Brak na stanie: T5 cena 0,00 dostępne -6,0000"},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        const auto layers = Layers();
        InHand(r.document);
        r.change();
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", r.message);
        EXPECT_FALSE(r.act());
        EXPECT_TRUE(messages.Verify());
        Dm().cdsNotyM.CancelUpdates();  // the form stays open; here its edits are dropped
        EXPECT_EQ(Layers(), layers) << "the layers are unchanged";
    }
    InHand("20-03-00004-ZKP");
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("KSIEGN").AsInteger(), 1) << "the receipt stays booked";

    // Within the layers each document is saved as before.
    InHand("10-03-00001-SPI");
    EXPECT_TRUE(save());
    InHand("20-03-00003-ZKP");
    EditLine("T3", [](auto& l) { l.Edit(), l.FieldByName("ILOSC").SetAsFloat(8), l.Post(); });
    EXPECT_TRUE(save());
    EXPECT_EQ(Layers()["T3_3"], (std::pair<double, double>(8, 8)));
}

// In the form the same check runs as the line's price or quantity is left and
// as a line is deleted: a receipt keeps what issues took, an issue's new price
// must have the stock.
TEST_F(MagLayerCheck, TheFormRefusesEachChangeAsItIsMade) {
    qz::test::ScriptedMessages messages;
    AddGoods("T1");
    Stored("20-03-00001-ZKP", {{"T1", 10, 3}, {"T1", 2, 1}}, 0);
    Stored("10-03-00001-SPI", {{"T1", 8, 3}}, 0);
    auto open = [&](const std::string& number) {
        InHand(number);
        auto& c = qz::warehouse::Mag();
        c.EditMode = true;
        c.NewDocument = false;
        c.DocumentVatDate = "2019-03-05";
        c.CurrentContractorSymbol.clear();
        ASSERT_TRUE(RebuildStockLayers());
    };
    open("20-03-00001-ZKP");
    {
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        Dm().cdsNotyM.First();
        f.ShowLineInEditors();
        f.cxDBIlosc->setText("5");
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak na stanie: T1 cena 3,00 dostępne -3,0000");
        EXPECT_FALSE(f.cxDBIloscExit());
        EXPECT_EQ(f.cxDBIlosc->text(), "10,0000");
        f.cxEKWOTA->setText("4");
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak na stanie: T1 cena 3,00 dostępne -8,0000");
        EXPECT_FALSE(f.cxEKWOTAExit());
        messages.Expect(qz::ui::MessageKind::InformationYesNo, "Informacja !", "", true);
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak na stanie: T1 cena 3,00 dostępne -8,0000");
        f.DeleteLine();
        EXPECT_TRUE(messages.Verify());
        ASSERT_TRUE(Dm().cdsNotyM.Locate("SYMBTOW", {Value("T1")}));
        EXPECT_DOUBLE_EQ(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 10);
        EXPECT_DOUBLE_EQ(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 3);
        // Raising the receipt is fine.
        f.cxDBIlosc->setText("12");
        EXPECT_TRUE(f.cxDBIloscExit());
    }
    open("10-03-00001-SPI");
    {
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        Dm().cdsNotyM.First();
        f.ShowLineInEditors();
        f.cxEKWOTA->setText("1");
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak na stanie: T1 cena 1,00 dostępne 2,0000");
        EXPECT_FALSE(f.cxEKWOTAExit());
        EXPECT_DOUBLE_EQ(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 3);
    }
}

}  // namespace
