// A price layer never goes below zero: the ways a document could take a layer
// below what it holds are each refused with the goods, the price and what is
// available, and leave the stored lines and the layers as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <unistd.h>

#include "DocFormInput.h"
#include "MagDocsFixture.h"
#include "platform/db/Table.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/GoodsExtras.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagOpeningBalance.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TKontaM2O.h"
#include "warehouse/TODowMag.h"
#include "warehouse/TODowRR2M.h"
#include "warehouse/WarehouseYear.h"
#include "platform/os/Text.h"
#include "support/DataFromBefore.h"
#include "support/Roads.h"

using namespace qz::warehouse;
using qz::db::Value;
using qz::ui::MessageKind;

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
        {"a negative issue gives no stock back, as Stankont.db counts it", {receipt, {"T", 3, -5, 10, 2, 9}}, {},
         {issue, {"T", 3, 3, 10, 3, 3}}, true, 7, false},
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
    EXPECT_EQ(LayerShortageText({"T1", 1, 2, 1, false}), "Brak na stanie: T1 cena 1,00 dostępne 2,0000\rSprawdź zapis w pozycji Lp= 1");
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
        auto& h = Dm().cdsKPRnagT;
        h.SetFiltered(false);
        if (h.Locate("DOWOD", {Value(number)})) {
            // The year's opening balance is there from its preparation.
            h.Edit();
            h.FieldByName("KSIEGN").SetAsInteger(booked);
            h.Post();
            ASSERT_EQ(h.ApplyUpdates().errorCount, 0);
        } else {
            AddHeader(number, "2019-03-05", NextNrlp(), 1, booked, "", "KL1");
        }
        ASSERT_TRUE(h.Locate("DOWOD", {Value(number)}));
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
    // The form on a stored document, as the edit command opens it.
    void OpenForm(const std::string& number) {
        InHand(number);
        auto& c = qz::warehouse::Mag();
        c.EditMode = true;
        c.NewDocument = false;
        c.DocumentVatDate = "2019-03-05";
        c.CurrentContractorSymbol.clear();
        ASSERT_TRUE(RebuildStockLayers());
    }
    // The lines of a document as Notym.db holds them: (symbol, quantity, date) by LP.
    std::map<int, std::tuple<std::string, double, std::string>> StoredLines(const std::string& number) {
        std::map<int, std::tuple<std::string, double, std::string>> out;
        qz::db::Table t;
        t.Open(YearFolder(), "Notym.db");
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("DOWOD").AsString() == number)
                out[static_cast<int>(t.FieldByName("LP").AsInt())] = {t.FieldByName("SYMBTOW").AsString(),
                                                                      t.FieldByName("ILOSC").AsDouble(),
                                                                      t.FieldByName("DATA").AsString()};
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
         "Brak na stanie: T1 cena 1,00 dostępne 2,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"an issue at a price with no layer", "10-03-00002-SPI",
         [&] {
             EditLine("T2", [](auto& l) {
                 l.Edit(), l.FieldByName("CENA").SetAsFloat(3), l.FieldByName("ILOSC").SetAsFloat(1), l.Post();
             });
         },
         save, "Brak na stanie: T2 cena 3,00 dostępne 0,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a receipt lowered below what was issued", "20-03-00003-ZKP",
         [&] { EditLine("T3", [](auto& l) { l.Edit(), l.FieldByName("ILOSC").SetAsFloat(5), l.Post(); }); }, save,
         "Brak na stanie: T3 cena 3,00 dostępne -3,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a receipt's line deleted", "20-03-00003-ZKP", [&] { EditLine("T3", [](auto& l) { l.Delete(); }); }, save,
         "Brak na stanie: T3 cena 3,00 dostępne -8,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a receipt unbooked under booked issues", "20-03-00004-ZKP", [] {},
         [] { return ToggleBooked() != BookOutcome::Refused; }, "Brak na stanie: T4 cena 3,00 dostępne -8,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a receipt deleted", "20-03-00005-ZKP", [] {},
         [] { return DeleteDocument() != DeleteOutcome::StockShort; }, "Brak na stanie: T5 cena 0,00 dostępne -6,0000\rSprawdź zapis w pozycji Lp= 1"},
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
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak na stanie: T1 cena 3,00 dostępne -3,0000\rSprawdź zapis w pozycji Lp= 1");
        EXPECT_FALSE(f.cxDBIloscExit());
        EXPECT_EQ(f.cxDBIlosc->text(), "10,0000");
        f.cxEKWOTA->setText("4");
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak na stanie: T1 cena 3,00 dostępne -8,0000\rSprawdź zapis w pozycji Lp= 1");
        EXPECT_FALSE(f.cxEKWOTAExit());
        messages.Expect(qz::ui::MessageKind::InformationYesNo, "Informacja !", "", true);
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak na stanie: T1 cena 3,00 dostępne -8,0000\rSprawdź zapis w pozycji Lp= 1");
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
        // A layer with something left takes the price, and the quantity is cut to what it holds.
        f.cxEKWOTA->setText("1");
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Przekroczenie stanu varororowego.");
        EXPECT_TRUE(f.cxEKWOTAExit());
        EXPECT_DOUBLE_EQ(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 1);
        EXPECT_DOUBLE_EQ(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 2);
        // A layer with nothing left for the line is refused.
        f.cxEKWOTA->setText("4");
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Brak na stanie: T1 cena 4,00 dostępne 0,0000\rSprawdź zapis w pozycji Lp= 1");
        EXPECT_FALSE(f.cxEKWOTAExit());
        EXPECT_DOUBLE_EQ(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 1);
    }
}

// Every road a change of a document, the catalogue or the list takes to a
// price layer: each is judged by the layer rule against the stored lines, so
// none takes a layer below zero (or lower than it was), and a new receipt is
// never held by an old short layer. The layers as Stankont.db rebuilds them are
// checked after each road.
TEST_F(MagLayerCheck, EveryRoadToALayerGoesThroughTheRule) {
    qz::test::ScriptedMessages messages;
    for (const char* g : {"R1", "R2", "R2B", "R3", "R4", "R5", "R6", "R7", "R8"}) AddGoods(g);
    auto& goods = Dm().cdsKontaM;
    auto setGoods = [&](const char* symbol, const char* field, const Value& v) {
        ASSERT_TRUE(goods.Locate("SYMBOL", {Value(symbol)}));
        goods.Edit();
        goods.FieldByName(field).SetValue(v);
        goods.Post();
        ASSERT_EQ(goods.ApplyUpdates().errorCount, 0);
    };
    // 1. The opening balance R1 10 @ 5.00 and an issue of 8, both unbooked; the
    //    previous year's closing corrected to 3.
    Stored("00-00-00000-BO", {{"R1", 10, 5}}, 0);
    Stored("10-03-00001-SPI", {{"R1", 8, 5}}, 0);
    {
        const std::filesystem::path file = OpeningBalanceSourceFile();
        std::filesystem::create_directories(file.parent_path());
        WriteClosingBalanceFile(file.parent_path().string(), 2018, {{"R1", "SZT", "23", "R1", 5, 3}});
    }
    // 2. A receipt (unbooked) whose R2 booked issues took.
    Stored("20-03-00002-ZKP", {{"R2", 10, 3}}, 0);
    Stored("10-03-00002-SPI", {{"R2", 8, 3}});
    // 3. A layer of 3, and an issue whose first line takes it whole in the form.
    Stored("20-03-00003-ZKP", {{"R3", 3, 5}});
    Stored("10-03-00003-SPI", {}, 0);
    // 4. A receipt of 10.
    Stored("20-03-00004-ZKP", {{"R4", 10, 3}}, 0);
    // 5. A service with a receipt of 3 and an issue of 8.
    setGoods("R5", "GRTOWUSL", Value("2"));
    Stored("20-03-00005-ZKP", {{"R5", 3, 5}});
    Stored("10-03-00005-SPI", {{"R5", 8, 5}});
    // 6. A receipt saved unbooked and an issue of it that its save would book.
    Stored("20-03-00006-ZKP", {{"R6", 10, 5}}, 0);
    Stored("10-03-00006-SPI", {{"R6", 8, 5}}, 0);
    // 7. A receipt line.
    Stored("20-03-00007-ZKP", {{"R7", 1, 2}}, 0);
    // 8. A layer at the goods' last price already short (an issue of 2 with no
    //    receipt), and a new receipt without lines.
    setGoods("R8", "CENA", Value(5.0));
    Stored("10-03-00008-SPI", {{"R8", 2, 5}});
    Stored("20-03-00008-ZKP", {}, 0);

    const auto save = [] {
        DocumentEntry e{"05", "05-03-2019", "KL1", qz::warehouse::Mag().CurrentDocumentNumber, "", true, {}};
        return SaveDocument(e);
    };
    const auto line = [&](const char* symbol, const char* field) {
        auto all = Dm().cdsNotyM.CloneCursor();
        all->SetFiltered(false);
        EXPECT_TRUE(all->Locate("DOWOD;SYMBTOW", {Value(qz::warehouse::Mag().CurrentDocumentNumber), Value(symbol)}));
        return all->FieldByName(field).AsFloat();
    };
    struct Road {
        const char* what;
        std::function<void()> run;  // expects its messages and checks its outcome
    } roads[] = {
        {"1. ImportBZ replaces the lines in the form; the save judges them",
         [&] {
             InHand("00-00-00000-BO");
             messages.ExpectContaining(MessageKind::WarningYesNo, "W dowodzie BO istnieją już zapisy.", true);
             messages.ExpectContaining(MessageKind::InformationOk, "Program importuje zapisy z BZ");
             EXPECT_EQ(ImportOpeningBalance().outcome, OpeningBalanceImport::Outcome::Imported);
             EXPECT_DOUBLE_EQ(std::get<1>(StoredLines("00-00-00000-BO").at(1)), 10) << "nothing stored by the import";
             messages.Expect(MessageKind::WarningOk, "Uwaga !",
                             "Brak na stanie: R1 cena 5,00 dostępne -5,0000\rSprawdź zapis w pozycji Lp= 1");
             EXPECT_FALSE(save());
         }},
        {"2. the goods field refuses a receipt line's new symbol",
         [&] {
             OpenForm("20-03-00002-ZKP");
             TODowMag f;
             f.show();
             Dm().cdsNotyM.First();
             f.ShowLineInEditors();
             f.CBWinien->setText("R2B");
             messages.Expect(MessageKind::WarningOk, "Uwaga !",
                             "Brak na stanie: R2 cena 3,00 dostępne -8,0000\rSprawdź zapis w pozycji Lp= 1");
             f.AcceptGoods();
             EXPECT_EQ(Dm().cdsNotyM.FieldByName("SYMBTOW").AsString(), "R2");
             EXPECT_EQ(f.CBWinien->text(), "R2");
             Dm().cdsNotyM.CancelUpdates();
         }},
        {"3. the price proposed for a new issue line on a held layer",
         [&] {
             OpenForm("10-03-00003-SPI");
             messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zapisów dla dowodu");
             TODowMag f;
             f.show();
             f.BtnSzablClick();
             Dm().cdsNotyM.First();
             f.ShowLineInEditors();
             f.CBWinien->setText("R3");
             f.AcceptGoods();
             f.cxEKWOTAEnter();
             EXPECT_DOUBLE_EQ(line("R3", "CENA"), 5) << "the first line takes the layer's price";
             f.cxDBIlosc->setText("3");
             EXPECT_TRUE(f.cxDBIloscExit());
             f.AddLine();
             f.CBWinien->setText("R3");
             f.AcceptGoods();
             // Its one layer is line 1's: the line holding it is named.
             messages.Expect(MessageKind::WarningOk, "Uwaga !",
                             "Symbol towaru : R3 o wybranej cenie został już wprowadzony w poz.LP= 1\r"
                             "Nie można wprowadzać symbolu o identycznej cenie w kilku pozycjach.");
             f.cxEKWOTAEnter();
             EXPECT_DOUBLE_EQ(Dm().cdsNotyM.FieldByName("CENA").AsFloat(), 0) << "nothing proposed";
             Dm().cdsNotyM.CancelUpdates();
         }},
        {"4. a negative quantity",
         [&] {
             OpenForm("20-03-00004-ZKP");
             TODowMag f;
             f.show();
             Dm().cdsNotyM.First();
             f.ShowLineInEditors();
             f.cxDBIlosc->setText("-5");
             messages.ExpectContaining(MessageKind::WarningOk, "Ilość nie może być ujemna : -5,0000");
             EXPECT_FALSE(f.cxDBIloscExit());
             EXPECT_DOUBLE_EQ(Dm().cdsNotyM.FieldByName("ILOSC").AsFloat(), 10);
             f.cxDBIlosc->setText("0");
             EXPECT_TRUE(f.cxDBIloscExit()) << "zero stays allowed";
             Dm().cdsNotyM.CancelUpdates();
         }},
        {"5. a service made goods again",
         [&] {
             qz::warehouse::Mag().CatalogueOpenMode = 0;
             TKontaM2O form;
             ASSERT_TRUE(goods.Locate("SYMBOL", {Value("R5")}));
             form.EdytujClick();
             form.GrTowUsl->setCurrentIndex(0);
             messages.ExpectContaining(MessageKind::WarningOk, "Brak na stanie: R5 cena 5,00 dostępne 3,0000");
             form.ZapiszClick();
             ASSERT_TRUE(goods.Locate("SYMBOL", {Value("R5")}));
             EXPECT_EQ(goods.FieldByName("GRTOWUSL").AsString(), "2");
             form.reject();
         }},
        {"5b. a service made goods again, refused as the operator clicks another goods in the list",
         [&] {
             qz::warehouse::Mag().CatalogueOpenMode = 0;
             TKontaM2O form;
             form.show();
             QApplication::setActiveWindow(&form);
             ASSERT_TRUE(goods.Locate("SYMBOL", {Value("R5")}));
             form.EdytujClick();
             const int editedRow = form.Lista->currentIndex().row();
             form.Nazwa->setText("USŁUGA R5");
             form.GrTowUsl->setCurrentIndex(0);
             // Said once; the list stays on R5 with the edit open, and nothing is stored.
             messages.ExpectContaining(MessageKind::WarningOk, "Brak na stanie: R5 cena 5,00 dostępne 3,0000");
             qz::test::ClickCellAsTheMouseDoes(form.Lista, form.Lista->model()->index(editedRow == 0 ? 1 : 0, 0));
             EXPECT_EQ(form.Lista->currentIndex().row(), editedRow);
             EXPECT_EQ(qz::test::SelectedRows(form.Lista), std::set<int>{editedRow});
             EXPECT_TRUE(form.Zapisz->isEnabled()) << "the edit stays open";
             EXPECT_EQ(goods.FieldByName("SYMBOL").AsString(), "R5");
             EXPECT_EQ(goods.FieldByName("GRTOWUSL").AsString(), "2");
             // Left a service, the click stores the name into R5 and takes the other goods.
             form.GrTowUsl->setCurrentIndex(1);
             qz::test::ClickCellAsTheMouseDoes(form.Lista, form.Lista->model()->index(editedRow == 0 ? 1 : 0, 0));
             EXPECT_FALSE(form.Zapisz->isEnabled());
             EXPECT_NE(form.Lista->currentIndex().row(), editedRow);
             ASSERT_TRUE(goods.Locate("SYMBOL", {Value("R5")}));
             EXPECT_EQ(goods.FieldByName("NAZWA").AsString(), "USŁUGA R5");
             EXPECT_EQ(goods.FieldByName("GRTOWUSL").AsString(), "2");
             form.reject();
         }},
        {"6. a save that books an issue is judged on booked lines",
         [&] {
             InHand("10-03-00006-SPI");
             messages.Expect(MessageKind::WarningOk, "Uwaga !",
                             "Brak na stanie: R6 cena 5,00 dostępne 0,0000\rSprawdź zapis w pozycji Lp= 1");
             EXPECT_FALSE(save());
             EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("KSIEGN").AsInteger(), 0);
         }},
        {"7. a price past two decimals is stored to the grosz",
         [&] {
             OpenForm("20-03-00007-ZKP");
             TODowMag f;
             f.show();
             Dm().cdsNotyM.First();
             f.ShowLineInEditors();
             f.cxEKWOTA->setText("2,500000001");
             EXPECT_TRUE(f.cxEKWOTAExit());
             EXPECT_EQ(line("R7", "CENA"), 2.5);
             Dm().cdsNotyM.CancelUpdates();
         }},
        {"8. a new receipt line on an old short layer",
         [&] {
             OpenForm("20-03-00008-ZKP");
             messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zapisów dla dowodu");
             TODowMag f;
             f.show();
             Dm().cdsNotyM.First();
             f.ShowLineInEditors();
             f.CBWinien->setText("R8");
             f.AcceptGoods();
             EXPECT_DOUBLE_EQ(line("R8", "CENA"), 5) << "the goods' last price";
             f.cxDBIlosc->setText("1");
             EXPECT_TRUE(f.cxDBIloscExit());
             f.cxEKWOTA->setText("6");
             EXPECT_TRUE(f.cxEKWOTAExit());
             f.cxDBIlosc->setText("0");
             EXPECT_TRUE(f.cxDBIloscExit());
             f.cxEKWOTA->setText("5");
             EXPECT_TRUE(f.cxEKWOTAExit());
             messages.ExpectContaining(MessageKind::InformationYesNo, "Kasujesz rekord", true);
             f.DeleteLine();
             Dm().cdsNotyM.CancelUpdates();
         }},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        const auto layers = Layers();
        r.run();
        EXPECT_TRUE(messages.Verify());
        Dm().cdsNotyM.CancelUpdates();
        EXPECT_EQ(Layers(), layers) << "the layers are unchanged";
    }
}

// The shortage names the line being edited and what its layer holds for it;
// the list's header writes name the warehouse's table; the number dialog shows
// the command's caption without its Alt mark.
TEST_F(MagLayerCheck, MessagesNameTheLineTheTableAndTheCaption) {
    qz::test::ScriptedMessages messages;
    AddGoods("T9");
    Stored("20-03-00009-ZKP", {{"T9", 5, 5}});
    Stored("10-03-00009-SPI", {{"T9", 3, 5}, {"T9", 1, 5}}, 0);
    InHand("10-03-00009-SPI");
    auto& l = Dm().cdsNotyM;
    ASSERT_TRUE(l.Locate("DOWOD;LP", {Value("10-03-00009-SPI"), Value(2)}));
    const auto s = LineChangeShortage(static_cast<int>(l.FieldByName("IDNOTY").AsInteger()), 5, 4, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(LayerShortageText(*s), "Brak na stanie: T9 cena 5,00 dostępne 2,0000\rSprawdź zapis w pozycji Lp= 2");

    // A header the table no longer holds: the refused write names Magnag.db.
    InHand("20-03-00009-ZKP");
    {
        qz::db::Table t;
        t.Open(YearFolder(), "Magnag.db");
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("DOWOD").AsString() == "20-03-00009-ZKP") {
                t.Delete();
                break;
            }
    }
    messages.ExpectContaining(MessageKind::WarningOk, "Nie zapisano w zbiorze Magnag.db");
    ToggleBooked();
    EXPECT_TRUE(messages.Verify());

    auto& c = qz::warehouse::Mag();
    c.CurrentDocumentNumber = "10-03-00010-SPI";
    c.DocumentGroupCaption = kNewIssueCaption;
    TODowRR2M dialog;
    EXPECT_EQ(dialog.LabOpis->text().toStdString(), "S   10- WZ - SPRZEDAŻ - ROZCHODY");
}

// An open document writes nothing before its save: a deleted line, a new day
// and lines put in by "ImportBZ" stay in the form until it closes, and the
// close stores them with the document.
TEST_F(MagLayerCheck, AnOpenDocumentWritesNothingBeforeItsSave) {
    qz::test::ScriptedMessages messages;
    AddGoods("T1");
    Stored("20-03-00011-ZKP", {{"T1", 10, 3}, {"T1", 2, 4}}, 0);
    OpenForm("20-03-00011-ZKP");
    const auto stored = StoredLines("20-03-00011-ZKP");
    {
        TODowMag f;
        f.show();
        f.BtnSzablClick();
        Dm().cdsNotyM.Last();
        f.ShowLineInEditors();
        messages.ExpectContaining(MessageKind::InformationYesNo, "Kasujesz rekord", true);
        f.DeleteLine();
        f.cxMaskEdit1->setText("07");
        f.cxMaskEdit1Exit();
        EXPECT_TRUE(messages.Verify());
        EXPECT_EQ(StoredLines("20-03-00011-ZKP"), stored) << "nothing written while the form is open";
        messages.ExpectContaining(MessageKind::WarningOk, "Uzupełnij wymagane dane");
        f.ZapisDowClick();
        ASSERT_TRUE(f.Closed());
    }
    const auto saved = StoredLines("20-03-00011-ZKP");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(std::get<2>(saved.at(1)), "2019-03-07");
}

// The goods catalogue opened from the document form and saved there writes the
// operator's edit of the goods at once, but not the document's stock taken back
// out of the goods rows while the form is open: that goes with the document.
TEST_F(MagLayerCheck, TheCatalogueSavedFromAnOpenDocumentWritesOnlyItsOwnEdit) {
    qz::test::ScriptedMessages messages;
    AddGoods("T1");
    Stored("20-03-00012-ZKP", {{"T1", 10, 3}});
    OpenForm("20-03-00012-ZKP");
    const auto lines = StoredLines("20-03-00012-ZKP");
    auto& goods = Dm().cdsKontaM;
    // The goods row of T1 as Kontab.db holds it.
    const auto onDisk = [&](const char* field) {
        qz::db::Table t;
        t.Open(YearFolder(), "Kontab.db");
        EXPECT_TRUE(t.Locate("SYMBOL", {Value("T1")}));
        return t.FieldByName(field);
    };
    {
        TODowMag f;
        f.show();
        ASSERT_TRUE(goods.Locate("SYMBOL", {Value("T1")}));
        ASSERT_NEAR(goods.FieldByName("STANP").AsFloat(), 90, 1e-9) << "the form took the line's stock back";
        auto& c = qz::warehouse::Mag();
        c.CatalogueOpenMode = 1;
        {
            TKontaM2O catalogue;
            ASSERT_TRUE(goods.Locate("SYMBOL", {Value("T1")}));
            catalogue.EdytujClick();
            catalogue.Nazwa->setText("NOWA NAZWA");
            catalogue.ZapiszClick();
            catalogue.reject();
        }
        c.CatalogueOpenMode = 0;
        EXPECT_EQ(onDisk("NAZWA").AsString(), "NOWA NAZWA") << "the catalogue's edit is stored";
        EXPECT_NEAR(onDisk("STANP").AsDouble(), 100, 1e-9) << "the stock stays as the lines left it";
        EXPECT_EQ(StoredLines("20-03-00012-ZKP"), lines);
        messages.ExpectContaining(MessageKind::WarningOk, "Uzupełnij wymagane dane");
        f.ZapisDowClick();
        ASSERT_TRUE(f.Closed());
    }
    EXPECT_EQ(onDisk("NAZWA").AsString(), "NOWA NAZWA");
    EXPECT_NEAR(onDisk("STANP").AsDouble(), 100, 1e-9) << "the saved document's lines are in the stock again";
    EXPECT_EQ(StoredLines("20-03-00012-ZKP"), lines);
    EXPECT_EQ(goods.ChangeCount(), 0);
}

// The rule kept where the changes are stored: a unit of dataset changes that
// goes around every field and save check is judged on what the tables hold
// after it, all lines and booked lines, symbols in capitals and prices in
// grosze. A refused unit stores nothing; one that keeps every layer is stored.
TEST_F(MagLayerCheck, TheStoreJudgesEveryUnitWhateverRoadItTook) {
    qz::test::ScriptedMessages messages;
    for (const char* g : {"A1", "A2", "A2B", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "A11", "A12", "A13", "A14"})
        AddGoods(g);
    auto& goods = Dm().cdsKontaM;
    auto& lines = Dm().cdsNotyM;
    auto& headers = Dm().cdsKPRnagT;
    ASSERT_TRUE(goods.Locate("SYMBOL", {Value("A5")}));
    goods.Edit();
    goods.FieldByName("GRTOWUSL").SetAsString("2");
    goods.Post();
    ASSERT_EQ(goods.ApplyUpdates().errorCount, 0);
    Stored("00-00-00000-BO", {{"A1", 10, 5}});
    Stored("10-03-00001-SPI", {{"A1", 8, 5}});
    Stored("20-03-00002-ZKP", {{"A2", 10, 3}}, 0);
    Stored("10-03-00002-SPI", {{"A2", 8, 3}});
    Stored("20-03-00003-ZKP", {{"A3", 3, 5}});
    Stored("10-03-00003-SPI", {{"A3", 3, 5}});
    Stored("20-03-00004-ZKP", {{"A4", 10, 3}});
    Stored("10-03-00004-SPI", {{"A4", 8, 3}});
    Stored("20-03-00005-ZKP", {{"A5", 3, 5}});
    Stored("10-03-00005-SPI", {{"A5", 8, 5}});
    Stored("20-03-00006-ZKP", {{"A6", 10, 5}}, 0);
    Stored("10-03-00006-SPI", {{"A6", 8, 5}}, 0);
    {
        // A price of three decimals, stored before the store rule.
        qz::test::DataFromBefore old;
        Stored("20-03-00007-ZKP", {{"A7", 4, 2.505}});
    }
    Stored("10-03-00008-SPI", {{"A8", 2, 5}});
    Stored("20-03-00009-ZKP", {{"A9", 2, 5}, {"a10", 3, 5}});
    Stored("10-03-00009-SPI", {});
    Stored("20-03-00011-ZKP", {{"A11", 5, 5}});
    Stored("10-03-00011-SPI", {{"A11", 5, 5}});
    Stored("20-03-00012-ZKP", {{"A12", 5, 5}});
    Stored("10-03-00012-SPI", {{"A12", 4, 5}});
    // Two layers of one goods: the stock at 6 zł does not cover an issue at 5 zł.
    Stored("20-03-00013-ZKP", {{"A13", 5, 5}});
    Stored("20-03-00014-ZKP", {{"A13", 10, 6}});
    Stored("10-03-00013-SPI", {{"A13", 5, 5}});
    Stored("20-03-00015-ZKP", {{"A14", 5, 5}});
    Stored("10-03-00015-SPI", {});

    const auto edit = [&](const char* number, const char* symbol, const char* field, const Value& v) {
        auto all = lines.CloneCursor();
        all->SetFiltered(false);
        all->SetMasterSource(nullptr, "", "");
        ASSERT_TRUE(all->Locate("DOWOD;SYMBTOW", {Value(number), Value(symbol)}));
        all->Edit();
        all->FieldByName(field).SetValue(v);
        all->Post();
    };
    const auto append = [&](const char* number, const char* symbol, double qty, double price, int lp) {
        auto all = lines.CloneCursor();
        all->SetMasterSource(nullptr, "", "");
        all->Append();
        all->FieldByName("IDNOTY").SetAsInteger(++id_);
        all->FieldByName("DOWOD").SetAsString(number);
        all->FieldByName("LP").SetAsInteger(lp);
        all->FieldByName("SYMBTOW").SetAsString(symbol);
        all->FieldByName("ILOSC").SetAsFloat(qty);
        all->FieldByName("CENA").SetAsFloat(price);
        all->FieldByName("DATA").SetAsString("2019-03-05");
        all->Post();
    };
    const auto booked = [&](const char* number, int flag) {
        auto h = headers.CloneCursor();
        h->SetFiltered(false);
        ASSERT_TRUE(h->Locate("DOWOD", {Value(number)}));
        h->Edit();
        h->FieldByName("KSIEGN").SetAsInteger(flag);
        h->Post();
    };
    struct Road {
        const char* what;
        std::function<void()> change;
        std::vector<qz::data::ClientDataSet*> sets;
        const char* refusal;  // nullptr: stored
    } roads[] = {
        {"the opening balance lowered under the issues", [&] { edit("00-00-00000-BO", "A1", "ILOSC", Value(3.0)); },
         {&lines}, "Brak na stanie: A1 cena 5,00 dostępne -5,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a receipt line moved to other goods", [&] { edit("20-03-00002-ZKP", "A2", "SYMBTOW", Value("A2B")); },
         {&lines}, "Brak na stanie: A2 cena 3,00 dostępne -8,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a second issue line on a layer another line holds", [&] { append("10-03-00003-SPI", "A3", 1, 5, 2); },
         {&lines}, "Brak na stanie: A3 cena 5,00 dostępne 0,0000\rSprawdź zapis w pozycji Lp= 2"},
        {"a negative receipt quantity", [&] { edit("20-03-00004-ZKP", "A4", "ILOSC", Value(-5.0)); }, {&lines},
         "Brak na stanie: A4 cena 3,00 dostępne -8,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a service made goods again",
         [&] {
             ASSERT_TRUE(goods.Locate("SYMBOL", {Value("A5")}));
             goods.Edit();
             goods.FieldByName("GRTOWUSL").SetAsString("1");
             goods.Post();
         },
         {&goods}, "Brak na stanie: A5 cena 5,00 dostępne 3,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a goods row of the service's symbol in another letter case makes it goods",
         [&] {
             goods.Append();
             goods.FieldByName("SYMBOL").SetAsString("a5");
             goods.FieldByName("GRTOWUSL").SetAsString("1");
             goods.Post();
         },
         {&goods}, "Brak na stanie: A5 cena 5,00 dostępne 3,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"an issue booked over an unbooked receipt", [&] { booked("10-03-00006-SPI", 1); }, {&headers},
         "Brak na stanie: A6 cena 5,00 dostępne 0,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a receipt unbooked under its booked issue", [&] { booked("20-03-00012-ZKP", 0); }, {&headers},
         "Brak na stanie: A12 cena 5,00 dostępne -4,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"a receipt moved to another price layer of its goods",
         [&] { edit("20-03-00013-ZKP", "A13", "CENA", Value(6.0)); }, {&lines},
         "Brak na stanie: A13 cena 5,00 dostępne -5,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"an issue moved onto the layer that holds the stock",
         [&] { edit("10-03-00013-SPI", "A13", "CENA", Value(6.0)); }, {&lines}, nullptr},
        {"of two issue lines short on one layer the first is named",
         [&] {
             append("10-03-00015-SPI", "A14", 4, 5, 1);
             append("10-03-00015-SPI", "A14", 3, 5, 2);
         },
         {&lines}, "Brak na stanie: A14 cena 5,00 dostępne 2,0000\rSprawdź zapis w pozycji Lp= 1"},
        {"2.505 and 2,51 are one layer", [&] { append("10-03-00009-SPI", "A7", 4, 2.51, 1); }, {&lines}, nullptr},
        {"a receipt on a layer already short", [&] { append("20-03-00009-ZKP", "A8", 1, 5, 3); }, {&lines}, nullptr},
        {"a line of a document not in hand, written through the dataset",
         [&] { append("10-03-00009-SPI", "A9", 5, 5, 2); }, {&lines},
         "Brak na stanie: A9 cena 5,00 dostępne 2,0000\rSprawdź zapis w pozycji Lp= 2"},
        {"a lower-case receipt feeds its goods", [&] { append("10-03-00009-SPI", "A10", 2, 5, 3); }, {&lines},
         nullptr},
        {"and is one layer with it", [&] { append("10-03-00009-SPI", "a10", 2, 5, 4); }, {&lines},
         "Brak na stanie: a10 cena 5,00 dostępne 1,0000\rSprawdź zapis w pozycji Lp= 4"},
        {"a receipt deleted under its issues",
         [&] {
             auto all = lines.CloneCursor();
             all->SetFiltered(false);
             all->SetMasterSource(nullptr, "", "");
             ASSERT_TRUE(all->Locate("DOWOD", {Value("20-03-00011-ZKP")}));
             all->Delete();
             auto h = headers.CloneCursor();
             h->SetFiltered(false);
             ASSERT_TRUE(h->Locate("DOWOD", {Value("20-03-00011-ZKP")}));
             h->Delete();
         },
         {&lines, &headers}, "Brak na stanie: A11 cena 5,00 dostępne -5,0000\rSprawdź zapis w pozycji Lp= 1"},
        // The rule every stored row keeps holds on the same roads.
        {"a receipt line worth 10^13 zł or more", [&] { append("20-03-00009-ZKP", "A8", 2, 9999999999999.99, 4); },
         {&lines},
         "Wartość pola CENA w zbiorze Notym.db nie może być zapisana:\rwartość pozycji ILOSC × CENA = "
         "19 999 999 999 999,98 zł nie jest mniejsza niż 10 000 000 000 000,00 zł."},
        {"goods at a price of 10^20",
         [&] {
             ASSERT_TRUE(goods.Locate("SYMBOL", {Value("A8")}));
             goods.Edit();
             goods.FieldByName("CENA").SetAsFloat(1e20);
             goods.Post();
         },
         {&goods},
         "Wartość pola CENA w zbiorze Kontab.db nie może być zapisana:\rcena 100 000 000 000 000 000 000,00 zł nie "
         "jest mniejsza niż 10 000 000 000 000,00 zł."},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        const auto layers = Layers();
        r.change();
        if (r.refusal) messages.Expect(MessageKind::WarningOk, "Uwaga !", r.refusal);
        EXPECT_EQ(StoreUnit(r.sets), r.refusal ? StoreOutcome::Refused : StoreOutcome::Stored);
        EXPECT_TRUE(messages.Verify());
        if (r.refusal) {
            for (auto* ds : r.sets) {
                EXPECT_GT(ds->ChangeCount(), 0) << "the refused changes wait in the change log";
                ds->CancelUpdates();
            }
            EXPECT_EQ(Layers(), layers) << "nothing stored";
        } else {
            EXPECT_NE(Layers(), layers);
        }
    }
}

// The roads the field checks and the save's forecast still left open, and the
// legitimate issues they refused: each closed as the form and the catalogue are
// used, and the layers Stankont.db rebuilds checked after each.
TEST_F(MagLayerCheck, TheRoadsLeftOpenAreClosed) {
    qz::test::ScriptedMessages messages;
    for (const char* g : {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"}) AddGoods(g);
    auto& goods = Dm().cdsKontaM;
    auto setGoods = [&](const char* symbol, const char* field, const Value& v) {
        ASSERT_TRUE(goods.Locate("SYMBOL", {Value(symbol)}));
        goods.Edit();
        goods.FieldByName(field).SetValue(v);
        goods.Post();
        ASSERT_EQ(goods.ApplyUpdates().errorCount, 0);
    };
    auto& c = qz::warehouse::Mag();
    const auto line = [&](const char* field) {
        auto all = Dm().cdsNotyM.CloneCursor();
        all->SetFiltered(false);
        EXPECT_TRUE(all->Locate("DOWOD", {Value(c.CurrentDocumentNumber)}));
        return all->FieldByName(field).AsFloat();
    };
    // 1. The goods' price left with three decimals by an earlier import.
    setGoods("B1", "CENA", Value(2.505));
    Stored("20-03-00021-ZKP", {}, 0);
    // 2. A receipt unbooked, an invoice number used by it, an issue without lines.
    Stored("20-03-00022-ZKP", {{"B2", 1, 5}}, 0);
    Stored("10-03-00022-SPI", {}, 0);
    {
        auto& links = Dm().cdsFakt_kontrahT;
        links.Append();
        links.FieldByName("Dowod").SetAsString("20-03-00022-ZKP");
        links.FieldByName("Symbolkl").SetAsString("KL1");
        links.FieldByName("Faktura").SetAsString("F22");
        links.Post();
        ASSERT_EQ(links.ApplyUpdates().errorCount, 0);
    }
    // 3. A service with a booked issue, and a receipt open in the form with an unsaved line of it.
    setGoods("B3", "GRTOWUSL", Value("2"));
    Stored("10-03-00023-SPI", {{"B3", 1, 5}});
    Stored("20-03-00023-ZKP", {}, 0);
    // 4. A service with a receipt unbooked and an issue booked.
    setGoods("B4", "GRTOWUSL", Value("2"));
    Stored("20-03-00024-ZKP", {{"B4", 3, 5}}, 0);
    Stored("10-03-00024-SPI", {{"B4", 3, 5}});
    // 5. A booked receipt of 0,5 @ 5,00 and an issue without lines.
    Stored("20-03-00025-ZKP", {{"B5", 0.5, 5}});
    Stored("10-03-00025-SPI", {}, 0);
    // 6. The opening balance with the symbol in lower case, and an issue without lines.
    Stored("00-00-00000-BO", {{"b6", 10, 5}});
    Stored("10-03-00026-SPI", {}, 0);
    // 7. Two booked layers, 0,5 @ 2,00 and 0,25 @ 3,00, and an issue without lines.
    Stored("20-03-00027-ZKP", {{"B7", 0.5, 2}, {"B7", 0.25, 3}});
    Stored("10-03-00027-SPI", {}, 0);
    // 8. Goods without any receipt, an issue without lines and a contractor to book it with.
    Stored("10-03-00028-SPI", {}, 0);
    {
        auto& k = Dm().cdsKlienciT;
        k.Append();
        k.FieldByName("SYMBOLKL").SetAsString("KL8");
        k.FieldByName("NAZWASKR").SetAsString("Firma KL8");
        k.Post();
        ASSERT_EQ(k.ApplyUpdates().errorCount, 0);
    }

    // A new line of the open form with the goods accepted.
    const auto newLine = [&](TODowMag& f, const char* symbol) {
        f.show();
        f.BtnSzablClick();
        Dm().cdsNotyM.First();
        f.ShowLineInEditors();
        f.CBWinien->setText(symbol);
        f.AcceptGoods();
    };
    const auto saveForm = [&](TODowMag& f) {
        messages.ExpectContaining(MessageKind::WarningOk, "Uzupełnij wymagane dane");
        f.ZapisDowClick();
        EXPECT_TRUE(f.Closed());
    };
    const auto catalogueToGoods = [&](const char* symbol) {
        TKontaM2O form;
        EXPECT_TRUE(goods.Locate("SYMBOL", {Value(symbol)}));
        form.EdytujClick();
        form.GrTowUsl->setCurrentIndex(0);
        form.ZapiszClick();
        form.reject();
    };
    struct Road {
        const char* what;
        std::function<void()> run;  // expects its messages and checks its outcome
        bool changesLayers;
    } roads[] = {
        {"1. the goods' price enters a line and the catalogue rounded to the grosz; a typed one is refused",
         [&] {
             OpenForm("20-03-00021-ZKP");
             messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zapisów dla dowodu");
             TODowMag f;
             newLine(f, "B1");
             EXPECT_DOUBLE_EQ(line("CENA"), 2.51);
             f.cxEKWOTA->setText("2,505");
             messages.ExpectContaining(MessageKind::WarningOk, "Maksymalna liczba cyfr po przecinku nie może przekroczyć 2");
             EXPECT_FALSE(f.cxEKWOTAExit());
             Dm().cdsNotyM.CancelUpdates();
             // The goods import.
             const std::filesystem::path source = std::filesystem::temp_directory_path() /
                                                  ("qz_goods_import_" + std::to_string(::getpid()));
             std::filesystem::create_directories(source);
             qz::db::Table::Create(source.string(), WarehouseLayout("Kontab.db"));
             {
                 qz::db::Table t;
                 t.Open(source.string(), "Kontab.db");
                 t.Append();
                 t.SetField("SYMBOL", Value("B1XYZ"));
                 t.SetField("CENA", Value(2.505));
                 t.SetField("GRTOWUSL", Value("1"));
                 t.Post();
             }
             EXPECT_EQ(ImportGoods((source / "Kontab.db").string(), YearFolder()).added, 1);
             std::filesystem::remove_all(source);
             qz::db::Table t;
             t.Open(YearFolder(), "Kontab.db");
             ASSERT_TRUE(t.Locate("SYMBOL", {Value("B1XYZ")}));
             EXPECT_DOUBLE_EQ(t.FieldByName("CENA").AsDouble(), 2.51);
         },
         false},
        {"2. a save that books an issue is foreseen with the sum of its lines, not a stale one",
         [&] {
             InHand("10-03-00022-SPI");
             auto all = Dm().cdsNotyM.CloneCursor();
             all->SetMasterSource(nullptr, "", "");
             all->Append();
             all->FieldByName("IDNOTY").SetAsInteger(++id_);
             all->FieldByName("DOWOD").SetAsString("10-03-00022-SPI");
             all->FieldByName("LP").SetAsInteger(1);
             all->FieldByName("SYMBTOW").SetAsString("B2");
             all->FieldByName("ILOSC").SetAsFloat(1);
             all->FieldByName("CENA").SetAsFloat(5);
             all->FieldByName("STVAT").SetAsFloat(23);
             all->FieldByName("OPISVAT").SetAsString("23");
             all->Post();
             c.DocumentSum = 0;  // the quantity field was never left
             DocumentEntry e{"05", "05-03-2019", "KL1", "F22", "", true, {}};
             messages.Expect(MessageKind::WarningOk, "Uwaga !",
                             "Brak na stanie: B2 cena 5,00 dostępne 0,0000\rSprawdź zapis w pozycji Lp= 1");
             EXPECT_FALSE(SaveDocument(e));
             EXPECT_TRUE(StoredLines("10-03-00022-SPI").empty());
         },
         false},
        {"3. a service made goods from a receipt open in the form counts the receipt as stored",
         [&] {
             InHand("20-03-00023-ZKP");
             auto all = Dm().cdsNotyM.CloneCursor();
             all->SetMasterSource(nullptr, "", "");
             all->Append();
             all->FieldByName("IDNOTY").SetAsInteger(++id_);
             all->FieldByName("DOWOD").SetAsString("20-03-00023-ZKP");
             all->FieldByName("LP").SetAsInteger(1);
             all->FieldByName("SYMBTOW").SetAsString("B3");
             all->FieldByName("ILOSC").SetAsFloat(1);
             all->FieldByName("CENA").SetAsFloat(5);
             all->Post();
             c.CatalogueOpenMode = 1;
             messages.ExpectContaining(MessageKind::WarningOk, "Brak na stanie: B3 cena 5,00 dostępne 0,0000");
             catalogueToGoods("B3");
             c.CatalogueOpenMode = 0;
             ASSERT_TRUE(goods.Locate("SYMBOL", {Value("B3")}));
             EXPECT_EQ(goods.FieldByName("GRTOWUSL").AsString(), "2");
         },
         false},
        {"4. a service made goods is judged on the booked lines too",
         [&] {
             c.CatalogueOpenMode = 0;
             messages.ExpectContaining(MessageKind::WarningOk, "Brak na stanie: B4 cena 5,00 dostępne 0,0000");
             catalogueToGoods("B4");
             ASSERT_TRUE(goods.Locate("SYMBOL", {Value("B4")}));
             EXPECT_EQ(goods.FieldByName("GRTOWUSL").AsString(), "2");
         },
         false},
        {"5. a fraction left in a layer is proposed, and a typed price takes it, cut to what it holds",
         [&] {
             OpenForm("10-03-00025-SPI");
             messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zapisów dla dowodu");
             {
                 TODowMag f;
                 newLine(f, "B5");
                 f.cxEKWOTAEnter();
                 EXPECT_DOUBLE_EQ(line("CENA"), 5);
                 EXPECT_DOUBLE_EQ(line("ILOSC"), 0.5);
                 Dm().cdsNotyM.CancelUpdates();
             }
             messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zapisów dla dowodu");
             {
                 TODowMag f;
                 newLine(f, "B5");
                 auto& l = Dm().cdsNotyM;
                 l.Edit();
                 l.FieldByName("ILOSC").SetAsFloat(1);  // a new line's quantity
                 l.Post();
                 f.ShowLineInEditors();
                 f.cxEKWOTA->setText("5");
                 messages.Expect(MessageKind::WarningOk, "Uwaga !", "Przekroczenie stanu varororowego.");
                 EXPECT_TRUE(f.cxEKWOTAExit());
                 EXPECT_DOUBLE_EQ(line("CENA"), 5);
                 EXPECT_DOUBLE_EQ(line("ILOSC"), 0.5);
                 f.cxDBIlosc->setText("0,5");
                 EXPECT_TRUE(f.cxDBIloscExit());
                 saveForm(f);
             }
             const auto saved = StoredLines("10-03-00025-SPI");
             ASSERT_EQ(saved.size(), 1u);
             EXPECT_DOUBLE_EQ(std::get<1>(saved.begin()->second), 0.5);
         },
         true},
        {"6. a lower-case symbol of the opening balance is the catalogue's goods",
         [&] {
             OpenForm("10-03-00026-SPI");
             messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zapisów dla dowodu");
             {
                 TODowMag f;
                 newLine(f, "B6");
                 f.cxEKWOTAEnter();
                 EXPECT_DOUBLE_EQ(line("CENA"), 5);
                 f.cxDBIlosc->setText("1");
                 EXPECT_TRUE(f.cxDBIloscExit());
                 saveForm(f);
             }
             const auto saved = StoredLines("10-03-00026-SPI");
             ASSERT_EQ(saved.size(), 1u);
             EXPECT_DOUBLE_EQ(std::get<1>(saved.begin()->second), 1);
             const auto layers = Layers();
             EXPECT_EQ(layers.count("b6_5"), 0u);
             ASSERT_EQ(layers.count("B6_5"), 1u) << "both spellings under the catalogue's symbol";
             EXPECT_EQ(layers.at("B6_5"), (std::pair<double, double>(10, 1)));
             // The analysis and the closing count the opening balance under the catalogue's symbol too.
             int b6 = 0;
             for (const AnalyticsLine& l : ReadBookedLines(YearFolder(), "2019", "2019-12-31", "", AllGoodsTo))
                 if (l.symbol == "B6") ++b6;
                 else EXPECT_NE(l.symbol, "b6");
             EXPECT_EQ(b6, 1);
         },
         true},
        {"7. the price proposed for a second line passes the layer the first line holds",
         [&] {
             OpenForm("10-03-00027-SPI");
             messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zapisów dla dowodu");
             {
                 TODowMag f;
                 newLine(f, "B7");
                 f.cxEKWOTAEnter();
                 EXPECT_DOUBLE_EQ(line("CENA"), 2);
                 f.cxDBIlosc->setText("0,3");
                 EXPECT_TRUE(f.cxDBIloscExit());
                 f.AddLine();
                 f.CBWinien->setText("B7");
                 f.AcceptGoods();
                 f.cxEKWOTAEnter();
                 auto& l = Dm().cdsNotyM;
                 EXPECT_DOUBLE_EQ(l.FieldByName("CENA").AsFloat(), 3) << "the free layer, not the rest of the held one";
                 EXPECT_DOUBLE_EQ(l.FieldByName("ILOSC").AsFloat(), 0.25) << "at most what it holds";
                 EXPECT_TRUE(f.cxEKWOTAExit());
                 EXPECT_TRUE(f.cxDBIloscExit()) << "the proposal is taken as it stands";
                 saveForm(f);
             }
             const auto saved = StoredLines("10-03-00027-SPI");
             ASSERT_EQ(saved.size(), 2u);
             EXPECT_DOUBLE_EQ(std::get<1>(saved.at(1)), 0.3);
             EXPECT_DOUBLE_EQ(std::get<1>(saved.at(2)), 0.25);
         },
         true},
        {"8. an issue whose only line is refused is stored without being booked",
         [&] {
             OpenForm("10-03-00028-SPI");
             messages.ExpectContaining(MessageKind::WarningOk, "Nie znaleziono zapisów dla dowodu");
             {
                 TODowMag f;
                 newLine(f, "B8");
                 auto& l = Dm().cdsNotyM;
                 l.Edit();
                 l.FieldByName("ILOSC").SetAsFloat(1);  // a new line's quantity
                 l.Post();
                 f.ShowLineInEditors();
                 qz::test::EnterDocumentHeader(f, "KL8", "F/28");
                 f.cxEKWOTAEnter();
                 EXPECT_DOUBLE_EQ(line("CENA"), 0) << "no layer to propose";
                 EXPECT_TRUE(f.cxEKWOTAExit());
                 // Closed before the quantity is left: the line has no layer at its price.
                 messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD !",
                                 "Nie znaleziono symolu o podanej cenie \rlub towar w tej cennie został już "
                                 "całkowicie rozchodowany.");
                 f.ZapisDowClick();
                 ASSERT_FALSE(f.Closed());
                 f.cxDBIlosc->setText("1");
                 // No layer was chosen: the stock is named, not a price of 0,00.
                 messages.Expect(MessageKind::WarningOk, "Uwaga !", "Przekroczenie stanu varororowego.");
                 EXPECT_TRUE(f.cxDBIloscExit());
                 EXPECT_DOUBLE_EQ(line("ILOSC"), 0);
                 messages.Expect(MessageKind::WarningOk, "UWAGA !",
                                 "Brak zapisów księgowych.\rDokument nie zostanie zaksięgowany.\r\rPonownie wczytaj aby "
                                 "uzupełnić brakujące zapisy \rlub usuń z listy dokumentów.");
                 f.ZapisDowClick();
                 EXPECT_TRUE(f.Closed());
             }
             const auto saved = StoredLines("10-03-00028-SPI");
             ASSERT_EQ(saved.size(), 1u);
             EXPECT_DOUBLE_EQ(std::get<1>(saved.at(1)), 0);
             qz::db::Table h;
             h.Open(YearFolder(), "Magnag.db");
             ASSERT_TRUE(h.Locate("DOWOD", {Value("10-03-00028-SPI")}));
             EXPECT_EQ(h.FieldByName("KSIEGN").AsInt(), 0) << "never booked as 0 @ 0";
             EXPECT_EQ(h.FieldByName("WYB").AsString(), "-");
         },
         false},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        const auto layers = Layers();
        r.run();
        EXPECT_TRUE(messages.Verify());
        Dm().cdsNotyM.CancelUpdates();
        if (!r.changesLayers) {
            EXPECT_EQ(Layers(), layers) << "the layers are unchanged";
        }
    }
}

// The rows of the catalogue whose symbol is `folded` once upper-cased, as the
// dataset and as Kontab.db hold them.
std::pair<int, int> FoldedRows(qz::warehouse::TdmMain& dm, const std::string& folder, const std::string& folded) {
    std::pair<int, int> n{0, 0};
    auto g = dm.cdsKontaM.CloneCursor();
    g->SetMasterSource(nullptr, "", "");
    g->SetFiltered(false);
    for (g->First(); !g->Eof(); g->Next())
        if (qz::os::UpperCase(g->FieldByName("SYMBOL").AsString()) == folded) ++n.first;
    qz::db::Table t;
    t.Open(folder, "Kontab.db");
    for (t.First(); !t.Eof(); t.Next())
        if (qz::os::UpperCase(t.FieldByName("SYMBOL").AsString()) == folded) ++n.second;
    return n;
}

// One symbol is one catalogue row, the symbol compared as the program compares
// symbols (upper-cased): every road that adds goods finds "zzzzz", which the
// opening balance brought in, when it meets ZZZZZ, and reuses it; two spellings
// of a new symbol make one row.
TEST_F(MagLayerCheck, EveryRoadThatAddsGoodsFindsTheSymbolInAnyLetterCase) {
    qz::test::ScriptedMessages messages;
    AddGoods("zzzzz");
    Stored("20-03-00041-ZKP", {{"ZZZZZ", 1, 5}, {"qqqqq", 1, 5}, {"QQQQQ", 2, 5}}, 0);
    struct Road {
        const char* what;
        std::function<void()> run;  // expects its messages
        const char* added;          // a new symbol the road adds once, or none
    } roads[] = {
        {"the catalogue's new goods",
         [&] {
             qz::warehouse::Mag().CatalogueOpenMode = 0;
             TKontaM2O form;
             qz::test::ScriptedDialogs dialogs;
             dialogs.ExpectInputLine("ZZZZZ");
             messages.Expect(MessageKind::WarningOk, "Uwaga !", " Pozycja o symbolu » ZZZZZ« już istnieje.");
             EXPECT_FALSE(form.NoweClick());
             form.reject();
         },
         nullptr},
        {"the goods import",
         [&] {
             const std::filesystem::path source =
                 std::filesystem::temp_directory_path() / ("qz_goods_fold_" + std::to_string(::getpid()));
             std::filesystem::create_directories(source);
             qz::db::Table::Create(source.string(), WarehouseLayout("Kontab.db"));
             {
                 qz::db::Table t;
                 t.Open(source.string(), "Kontab.db");
                 for (const char* symbol : {"ZZZZZ", "wwwww", "WWWWW"}) {
                     t.Append();
                     t.SetField("SYMBOL", Value(symbol));
                     t.SetField("CENA", Value(1.0));
                     t.SetField("GRTOWUSL", Value("1"));
                     t.Post();
                 }
             }
             EXPECT_EQ(ImportGoods((source / "Kontab.db").string(), YearFolder()).added, 1);
             std::filesystem::remove_all(source);
         },
         "WWWWW"},
        {"the opening-balance import",
         [&] {
             const std::filesystem::path file = OpeningBalanceSourceFile();
             std::filesystem::create_directories(file.parent_path());
             WriteClosingBalanceFile(file.parent_path().string(), 2018,
                                     {{"ZZZZZ", "SZT", "23", "Z", 5, 3},
                                      {"vvvvv", "SZT", "23", "V", 5, 1},
                                      {"VVVVV", "SZT", "23", "V", 6, 1}});
             InHand("00-00-00000-BO");
             messages.ExpectContaining(MessageKind::WarningYesNo, "W dowodzie BO istnieją już zapisy.", true);
             messages.ExpectContaining(MessageKind::InformationOk, "Program importuje zapisy z BZ");
             messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak konta : vvvvv\r\r- dodaję konto w bazie kont");
             const OpeningBalanceImport r = ImportOpeningBalance();
             EXPECT_EQ(r.createdGoods, 1);
         },
         "VVVVV"},
        {"the take-back of an opened document",
         [&] {
             InHand("20-03-00041-ZKP");
             messages.Expect(MessageKind::InformationOk, "Informacja",
                             "Dopisanie brakującego symbolu : \rqqqqq\rNazwę i inne ustawienia należy uzupełnić w "
                             "module kont towarów.");
             EXPECT_EQ(TakeBackStock(), 3);
         },
         "QQQQQ"},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        r.run();
        EXPECT_TRUE(messages.Verify());
        EXPECT_LE(FoldedRows(Dm(), YearFolder(), "ZZZZZ").first, 1);
        EXPECT_EQ(FoldedRows(Dm(), YearFolder(), "ZZZZZ").second, 1);
        if (r.added) {
            const auto [inSet, inTable] = FoldedRows(Dm(), YearFolder(), r.added);
            EXPECT_EQ(std::max(inSet, inTable), 1) << r.added << " added once";
        }
        Dm().cdsNotyM.CancelUpdates();
        Dm().cdsKontaM.CancelUpdates();
    }
}

// A document's stored lines come in the order the table keeps them, whatever
// index holds their fields, so a shortage names the same line on every road.
TEST_F(MagLayerCheck, StoredLinesComeInTheTablesOrder) {
    AddGoods("B1");
    Stored("20-03-00021-ZKP", {{"B1", 3, 7}, {"B1", 2, 7}, {"B1", 1, 5}});
    std::vector<int> lps;
    for (const LayerLine& l : StoredLayerLines("20-03-00021-ZKP")) lps.push_back(l.lp);
    EXPECT_EQ(lps, (std::vector<int>{1, 2, 3}));
}

// A year stored before duplicates were refused: "zzzzz" (goods, from the
// opening balance) and ZZZZZ (a service, added by "Nowe"). The year opens and
// names them, and every rule judges the symbol as goods: an issue of 2 on an
// unbooked receipt of 10 is not booked by the save, by the list or by a unit
// written around both, so no booked layer goes below zero.
TEST_F(MagLayerCheck, ASymbolInTwoRowsIsJudgedOneWay) {
    qz::test::ScriptedMessages messages;
    AddGoods("zzzzz");
    {
        qz::db::Table t;
        t.Open(YearFolder(), "Kontab.db");
        t.Append();
        t.SetField("SYMBOL", Value("ZZZZZ"));
        t.SetField("NAZWA", Value("ZZZZZ"));
        t.SetField("VAT", Value("23"));
        t.SetField("GRTOWUSL", Value("2"));
        t.SetField("STANP", Value(100.0));  // the catalogue's total never cuts here
        t.Post();
    }
    messages.ExpectContaining(MessageKind::WarningOk, "Lataks_m.db");
    qz::warehouse::SaveWarehouseYearData();
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "W bazie kont towarów ten sam symbol występuje w kilku pozycjach (różnią się tylko wielkością "
                    "liter):\rZZZZZ / zzzzz\r\rProgram traktuje każdy taki symbol jako jedno konto: towar, gdy choć "
                    "jedna jego pozycja jest towarem.\rNowe pozycje o tych symbolach nie zostaną dopisane.");
    Quiet w;
    ASSERT_TRUE(qz::warehouse::OpenWarehouseYearData(w));
    EXPECT_TRUE(messages.Verify());
    EXPECT_FALSE(SymbolIsService(Dm().cdsKontaM, "ZZZZZ"));
    EXPECT_TRUE(ServiceSymbols(Dm().cdsKontaM).empty());

    Stored("20-03-00042-ZKP", {{"zzzzz", 10, 5}}, 0);
    const char* shortage = "Brak na stanie: zzzzz cena 5,00 dostępne 0,0000\rSprawdź zapis w pozycji Lp= 1";
    auto& headers = Dm().cdsKPRnagT;
    struct Road {
        const char* what;
        const char* issue;
        std::function<bool()> book;  // true: booked after all
    } roads[] = {
        {"the save with contractor and invoice", "10-03-00042-SPI",
         [] {
             DocumentEntry e{"05", "05-03-2019", "KL1", "F/42", "", true, {}};
             return SaveDocument(e);
         }},
        {"booking from the list", "10-03-00043-SPI", [] { return ToggleBooked() != BookOutcome::Refused; }},
        {"a unit that books the header", "10-03-00044-SPI",
         [&] {
             headers.Edit();
             headers.FieldByName("KSIEGN").SetAsInteger(1);
             headers.Post();
             return StoreUnit({&headers}) != StoreOutcome::Refused;
         }},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        Stored(r.issue, {{"zzzzz", 2, 5}}, 0);
        InHand(r.issue);
        messages.Expect(MessageKind::WarningOk, "Uwaga !", shortage);
        EXPECT_FALSE(r.book());
        EXPECT_TRUE(messages.Verify());
        for (auto* ds : {&Dm().cdsNotyM, &Dm().cdsKontaM, &Dm().cdsKlienciT, &Dm().cdsFakt_kontrahT, &headers})
            ds->CancelUpdates();
        qz::db::Table h;
        h.Open(YearFolder(), "Magnag.db");
        ASSERT_TRUE(h.Locate("DOWOD", {Value(r.issue)}));
        EXPECT_EQ(h.FieldByName("KSIEGN").AsInt(), 0);
    }
    // The form's quantity field holds the issue to the layer as well (the
    // catalogue lists the service's row first).
    Stored("10-03-00045-SPI", {{"zzzzz", 1, 5}}, 0);
    OpenForm("10-03-00045-SPI");
    TODowMag f;
    f.show();
    Dm().cdsNotyM.First();
    f.ShowLineInEditors();
    f.cxDBIlosc->setText("5");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Przekroczenie stanu varororowego.");
    EXPECT_TRUE(f.cxDBIloscExit());
    EXPECT_TRUE(messages.Verify());
    auto all = Dm().cdsNotyM.CloneCursor();
    all->SetMasterSource(nullptr, "", "");
    all->SetFiltered(false);
    ASSERT_TRUE(all->Locate("DOWOD", {Value("10-03-00045-SPI")}));
    EXPECT_DOUBLE_EQ(all->FieldByName("ILOSC").AsFloat(), 4) << "10 received, 6 issued by the other documents";
    Dm().cdsNotyM.CancelUpdates();
}

}  // namespace
