// The goods analytics: booked lines to the end of the period grouped into price
// layers with their summary rows, the goods' stock and price figures, and the
// layers that go into the closing balance.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <map>

#include "MagDocsFixture.h"
#include "StockFromLines.h"
#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/WarehouseYear.h"
#include "platform/report/Report.h"
#include "support/FaultWalk.h"
#include "support/ScriptedUi.h"
#include "support/SyncRecorder.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/TOAnalitM.h"

using namespace qz::warehouse;
using qz::db::Value;

namespace {

GoodsInfo Known(const std::string& symbol, double) { return {true, "TOWAR " + symbol, "KG", "23"}; }

std::vector<std::string> Labels(const AnalyticsResult& r, const std::string& key) {
    std::vector<std::string> out;
    for (const auto& row : r.rows)
        if (row.key == key) out.push_back(row.label);
    return out;
}

const AnalyticsRow& Row(const AnalyticsResult& r, const std::string& key, const std::string& label) {
    for (const auto& row : r.rows)
        if (row.key == key && row.label == label) return row;
    static AnalyticsRow none;
    ADD_FAILURE() << key << " " << label;
    return none;
}

class MagAnalytics : public qz::test::MagDocsFixture {};

TEST_F(MagAnalytics, LayersOfBookedLinesWithTheirRowsAndTheClosingBalance) {
    OpenYear(3);
    AddHeader("20-01-00001-PZ", "2019-01-10", 1, 1, 1);
    AddHeader("10-03-00001-WZ", "2019-03-05", 2, 2, 1);
    AddHeader("20-03-00002-PZ", "2019-03-06", 3, 3, 0);  // not booked
    AddHeader("20-04-00001-PZ", "2019-04-02", 4, 4, 1);  // after the period
    AddLine(1, "20-01-00001-PZ", "ABC", 5, 12, "2019-01-10");
    AddLine(2, "20-01-00001-PZ", "ABC", 10, 7.5, "2019-01-10");
    AddLine(3, "10-03-00001-WZ", "ABC", 10, 7.5, "2019-03-05");
    AddLine(4, "20-03-00002-PZ", "ABC", 3, 9, "2019-03-06");
    AddLine(5, "20-04-00001-PZ", "ABC", 3, 9, "2019-04-02");
    AddLine(6, "20-01-00001-PZ", "XYZ", 1, 1, "2019-01-10");
    AddLine(7, "20-01-00001-PZ", "ŚRUBA", 1, 1, "2019-01-10");  // sorts after "ZZZ…"

    const auto all = ReadBookedLines(YearFolder(), "2019", "2019-03-31", "", AllGoodsTo);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(ReadBookedLines(YearFolder(), "2019", "2019-03-31", "", "XYZ").size(), 4u);
    const auto lines = ReadBookedLines(YearFolder(), "2019", "2019-03-31", "ABC", "ABC");
    ASSERT_EQ(lines.size(), 3u);
    const AnalyticsResult r = ComputeAnalytics(lines, "2019-03-01", "2019-03-31", Known);

    const std::string low = "ABC        7.50", high = "ABC       12.00";
    EXPECT_EQ(LayerKey("ABC", 7.5), low);
    ASSERT_FALSE(r.rows.empty());
    EXPECT_EQ(r.rows.front().key, low);  // 7.50 before 12.00
    EXPECT_EQ(r.rows.back().key, high);
    EXPECT_EQ(Labels(r, low), (std::vector<std::string>{"2019-03-05", "Pocz.m-ca", "MIESIĄC", "ROK", "B.Z."}));
    // Lines only before the period: "ROK" and "B.Z." only.
    EXPECT_EQ(Labels(r, high), (std::vector<std::string>{"ROK", "B.Z."}));
    const AnalyticsRow& detail = Row(r, low, "2019-03-05");
    EXPECT_EQ(detail.text1, "10-03-00001-WZ");
    EXPECT_DOUBLE_EQ(detail.l3, 10);
    EXPECT_DOUBLE_EQ(detail.l5, 75);
    // The fully issued layer closes at 0 and stays out of the closing balance.
    EXPECT_DOUBLE_EQ(Row(r, low, "B.Z.").l6, 0);
    const AnalyticsRow& bz = Row(r, high, "B.Z.");
    EXPECT_DOUBLE_EQ(bz.l6, 5);
    EXPECT_DOUBLE_EQ(bz.l1, 12);
    EXPECT_EQ(bz.text1, "KG");
    EXPECT_EQ(bz.text3, "23");
    const auto closing = ClosingBalanceRows(r);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].symbol, "ABC");
    EXPECT_DOUBLE_EQ(closing[0].price, 12);
    EXPECT_DOUBLE_EQ(closing[0].quantity, 5);
    // The closing-balance file carries the layer exactly and replaces an earlier one.
    WriteClosingBalanceFile(YearFolder(), 2019, {{"OLD", "SZT", "08", "STARY", 1, 1}});
    const auto file = YearFolder() + "/BZ_2019.XML";
    qz::test::SyncRecorder syncs(file);
    WriteClosingBalanceFile(YearFolder(), 2019, closing);
    EXPECT_TRUE(syncs.SyncedIntoPlace()) << "the next year reads it";
    const auto back = ReadClosingBalanceFile(file);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].symbol, "ABC");
    EXPECT_EQ(back[0].unit, "KG");
    EXPECT_EQ(back[0].vat, "23");
    EXPECT_EQ(back[0].name, "TOWAR ABC");
    EXPECT_DOUBLE_EQ(back[0].price, 12);
    EXPECT_DOUBLE_EQ(back[0].quantity, 5);
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    // Value sums per class.
    EXPECT_DOUBLE_EQ(r.beforeIn, 135);
    EXPECT_DOUBLE_EQ(r.periodOut, 75);
    ASSERT_EQ(r.goods.size(), 1u);
    EXPECT_DOUBLE_EQ(r.goods[0].received, 15);
    EXPECT_DOUBLE_EQ(r.goods[0].issued, 10);
    EXPECT_DOUBLE_EQ(r.goods[0].minPrice, 7.5);
    EXPECT_DOUBLE_EQ(r.goods[0].maxPrice, 12);
}

// A closing killed while it wrote the file leaves a hidden side file beside it:
// the next closing's write leaves none, and a side file of another name stays.
TEST(MagClosingBalance, TheNextWriteRemovesWhatAKilledWriteLeftBesideTheFile) {
    qz::test::ExpectNextWriteRemovesWhatAKilledOneLeft("BZ_2019.XML", [](const std::string& folder) {
        WriteClosingBalanceFile(folder, 2019, {{"ABC", "KG", "23", "TOWAR ABC", 12, 5}});
    });
}

TEST_F(MagAnalytics, LowestAndHighestPriceAndTheStockRefreshOfOneOrAllGoods) {
    std::vector<AnalyticsLine> lines;
    for (double p : {4.0, 5.0, 6.0}) lines.push_back({"20-01-00001-PZ", "ABC", "2019-01-10", p, 1, 1});
    const AnalyticsResult r = ComputeAnalytics(lines, "2019-01-01", "2019-01-31", Known);
    ASSERT_EQ(r.goods.size(), 1u);
    EXPECT_DOUBLE_EQ(r.goods[0].minPrice, 4);
    EXPECT_DOUBLE_EQ(r.goods[0].maxPrice, 6);
    EXPECT_DOUBLE_EQ(r.goods[0].received, 3);

    OpenYear(1);
    auto& goods = Dm().cdsKontaM;
    ASSERT_TRUE(goods.Active());
    for (const char* s : {"ABC", "OLD"}) {
        goods.Append();
        goods.FieldByName("SYMBOL").SetAsString(s);
        goods.FieldByName("STANP").SetAsFloat(99);
        goods.Post();
    }
    goods.ApplyUpdates();
    auto stock = [&](const char* s) {
        EXPECT_TRUE(goods.Locate("SYMBOL", {Value(std::string(s))}));
        return goods.FieldByName("STANP").AsFloat();
    };
    ApplyGoodsFigures(goods, r, false);  // one symbol: only that goods changes
    EXPECT_DOUBLE_EQ(stock("ABC"), 3);
    EXPECT_DOUBLE_EQ(stock("OLD"), 99);
    ApplyGoodsFigures(goods, r, true);  // a full run zeroes goods without lines
    EXPECT_DOUBLE_EQ(stock("ABC"), 3);
    EXPECT_DOUBLE_EQ(stock("OLD"), 0);
    qz::db::Table t;
    t.Open(YearFolder(), "Kontab.db");
    double stored = -1;  // the figures reach Kontab.db
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("SYMBOL").AsString() == "ABC") stored = t.FieldByName("STANP").AsDouble();
    EXPECT_DOUBLE_EQ(stored, 3);
}

// A goods deleted from Kontab.db behind the open catalogue: the refresh writes
// the other goods across its batches and reports the refused row, kept to be mended.
TEST_F(MagAnalytics, StockFiguresTheTableRefusesAreReportedAndKept) {
    OpenYear(1);
    auto& goods = Dm().cdsKontaM;
    ASSERT_TRUE(goods.Active());
    for (int i = 1; i <= 40; ++i) {
        goods.Append();
        goods.FieldByName("SYMBOL").SetAsString("G" + std::to_string(100 + i));
        goods.FieldByName("STANP").SetAsFloat(99);
        goods.Post();
    }
    ASSERT_TRUE(goods.ApplyUpdates().Ok());
    {
        qz::db::Table t;
        t.Open(YearFolder(), "Kontab.db");
        ASSERT_TRUE(t.Locate("SYMBOL", {Value(std::string("G101"))}));
        t.Delete();
    }
    const AnalyticsResult r =
        ComputeAnalytics({{"20-01-00001-PZ", "G140", "2019-01-10", 4, 3, 1}}, "2019-01-01", "2019-01-31", Known);
    qz::test::ScriptedMessages m;
    m.ExpectContaining(qz::ui::MessageKind::WarningOk, "Nie zapisano w zbiorze Kontab.db zmian w 1 wierszach");
    EXPECT_FALSE(ApplyGoodsFigures(goods, r, true));
    EXPECT_EQ(goods.ChangeCount(), 40) << "the run is one unit: every figure waits in the change log";
    std::map<std::string, double> stored;
    qz::db::Table t;
    t.Open(YearFolder(), "Kontab.db");
    for (t.First(); !t.Eof(); t.Next()) stored[t.FieldByName("SYMBOL").AsString()] = t.FieldByName("STANP").AsDouble();
    EXPECT_EQ(stored.size(), 39u);
    EXPECT_DOUBLE_EQ(stored["G102"], 99) << "nothing of the run is stored";
    EXPECT_DOUBLE_EQ(stored["G140"], 99);
}

}  // namespace

namespace {

struct Previews150 {
    Previews150() {
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    ~Previews150() { qz::report::Report::SetPreviewHook({}); }
    std::vector<qz::report::Document> shown;
};

// Answers every box and keeps its text.
struct Told : qz::ui::MessagePort {
    std::vector<std::string> texts;
    bool Show(qz::ui::MessageKind, const std::string&, const std::string& text) override {
        texts.push_back(text);
        return true;
    }
    bool Said(const std::string& part) const {
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

class MagAnalyticsWindow : public qz::test::MagDocsFixture {
protected:
    void Run(int month, const std::function<void(qz::test::ScriptedMessages&)>& expect, Previews150& previews) {
        auto& c = qz::warehouse::Mag();
        c.ReportCode = 150;
        c.YearClosingMode = true;
        c.AccountFrom.clear();
        c.AccountTo = AllGoodsTo;
        c.DateFrom = "2019-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-01";
        c.DateTo = month == 12 ? "2019-12-31" : "2019-03-31";
        c.LastDayOfMonth = "31";
        qz::test::ScriptedMessages m;
        expect(m);
        TOAnalitM form;
        form.OKBtnClick();
        EXPECT_FALSE(c.YearClosingMode);
        (void)previews;
    }
};

TEST_F(MagAnalyticsWindow, DecemberClosingWritesTheClosingBalanceAndAddsMissingGoods) {
    OpenYear(12);
    auto& c = qz::warehouse::Mag();
    c.BasicVatRate = "23";
    AddHeader("20-12-00001-PZ", "2019-12-02", 1, 1, 1);
    AddHeader("10-12-00001-WZ", "2019-12-03", 2, 2, 1);
    AddLine(1, "20-12-00001-PZ", "NOWY", 4, 2.5, "2019-12-02");
    AddLine(2, "20-12-00001-PZ", "NOWY", 6, 3, "2019-12-02");
    AddLine(3, "10-12-00001-WZ", "NOWY", 6, 3, "2019-12-03");
    Previews150 previews;
    Run(12, [](qz::test::ScriptedMessages& m) {
        m.ExpectContaining(qz::ui::MessageKind::WarningYesNo, "Dodanie symbolu : NOWY  Cena :            2,50", true);
        m.ExpectContaining(qz::ui::MessageKind::InformationOk, "-Otwórz nowy rok : 2020");
    }, previews);
    const auto rows = ReadClosingBalanceFile(YearFolder() + "/BZ_2019.XML");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].symbol, "NOWY");
    EXPECT_DOUBLE_EQ(rows[0].price, 2.5);
    EXPECT_DOUBLE_EQ(rows[0].quantity, 4);
    EXPECT_EQ(rows[0].unit, "SZT");
    EXPECT_EQ(rows[0].vat, "23");
    auto& goods = Dm().cdsKontaM;
    ASSERT_TRUE(goods.Locate("SYMBOL", {Value(std::string("NOWY"))}));
    EXPECT_EQ(goods.FieldByName("NAZWA").AsString(), "(2)NOWY");
    EXPECT_DOUBLE_EQ(goods.FieldByName("STANP").AsFloat(), 10);
    EXPECT_DOUBLE_EQ(goods.FieldByName("STANR").AsFloat(), 6);
    ASSERT_EQ(previews.shown.size(), 1u);
    std::string text;
    for (const auto& p : previews.shown[0].pages) text += p.Dump() + "\n";
    EXPECT_NE(text.find(" OBROTY - ANALITYKA   od : 2019-12-01  do : 2019-12-31"), std::string::npos) << text;
    EXPECT_NE(text.find("B.Z."), std::string::npos);
    EXPECT_NE(text.find("20-12-00001-PZ"), std::string::npos);
}

// A layer below zero (a year written before the layers were checked) stops the
// closing and is named, so that the next year never opens with stock that is
// not there; services take no stock and never stop it. Once corrected, the
// closing writes the positive layers.
TEST_F(MagAnalyticsWindow, ClosingStopsOnANegativeLayerAndNamesIt) {
    OpenYear(12);
    auto& goods = Dm().cdsKontaM;
    for (const char* symbol : {"TOWAR", "USLUGA"}) {
        goods.Append();
        goods.FieldByName("SYMBOL").SetAsString(symbol);
        goods.FieldByName("NAZWA").SetAsString(symbol);
        goods.FieldByName("GRTOWUSL").SetAsString(std::string(symbol) == "USLUGA" ? "2" : "1");
        goods.Post();
    }
    ASSERT_EQ(goods.ApplyUpdates().errorCount, 0);
    AddHeader("20-12-00001-PZ", "2019-12-02", 1, 1, 1);
    AddHeader("10-12-00001-WZ", "2019-12-03", 2, 2, 1);
    AddLine(1, "20-12-00001-PZ", "TOWAR", 2, 1, "2019-12-02");
    AddLine(2, "20-12-00001-PZ", "TOWAR", 10, 2, "2019-12-02");
    AddLine(3, "10-12-00001-WZ", "TOWAR", 10, 1, "2019-12-03");
    AddLine(4, "10-12-00001-WZ", "USLUGA", 3, 5, "2019-12-03");
    Previews150 previews;
    Run(12, [](qz::test::ScriptedMessages& m) {
        m.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !",
                 "Ujemny stan warstwy cenowej :\r- TOWAR cena 1,00 stan -8,0000\r\rPopraw zapisy dowodów tych towarów "
                 "i ponownie zamknij rok.\r-procedura zamknięcia roku nie została wykonana.");
    }, previews);
    EXPECT_FALSE(std::filesystem::exists(YearFolder() + "/BZ_2019.XML")) << "nothing written while a layer is short";
    EXPECT_EQ(previews.shown.size(), 1u) << "the report still shows the layers";

    // The issue corrected to its true price: the closing carries 2 @ 1.00 and 2 @ 2.00.
    {
        qz::db::Table t;
        t.Open(YearFolder(), "Notym.db");
        ASSERT_TRUE(t.FindKey({Value(3)}));
        t.Edit();
        t.SetField("CENA", Value(2.0));
        t.SetField("ILOSC", Value(8.0));
        t.Post();
    }
    Run(12, [](qz::test::ScriptedMessages& m) {
        m.ExpectContaining(qz::ui::MessageKind::InformationOk, "-Otwórz nowy rok : 2020");
    }, previews);
    const auto rows = ReadClosingBalanceFile(YearFolder() + "/BZ_2019.XML");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].price, 1);
    EXPECT_DOUBLE_EQ(rows[0].quantity, 2);
    EXPECT_DOUBLE_EQ(rows[1].price, 2);
    EXPECT_DOUBLE_EQ(rows[1].quantity, 2);
}

// A document save that another program refused leaves its changes waiting (in
// the change logs, or in the kept copies that the next opening could not write);
// the analysis stores its figures with the goods, and that unit takes the
// waiting changes in. The goods' stock and the closing balance are those of the
// lines the unit stores: changed, added and removed lines counted. When that
// unit fails too, nothing is stored and no closing balance is written: it would
// count changes that are not in the lines.
TEST_F(MagAnalyticsWindow, StockAndClosingBalanceAreThoseOfTheLinesTheUnitStores) {
    struct Start {
        const char* what;
        bool keptCopies;
        bool heldAgain;  // the lines held by another program during the analysis too
    };
    for (const Start start : {Start{"the failed save's changes wait", false, false},
                              Start{"kept copies held", true, false},
                              Start{"the analysis's unit fails as well", false, true}}) {
        SCOPED_TRACE(start.what);
        // A table held by another program is waited for briefly (the connections opened from here on).
        qz::db::Table::SetBusyTimeout(50);
        OpenYear(12);
        TdmMain& dm = Dm();
        auto& h = dm.cdsKPRnagT;
        auto& l = dm.cdsNotyM;
        auto& g = dm.cdsKontaM;
        l.SetMasterSource(nullptr, "");
        auto line = [&](int id, const char* dowod, int lp, const std::string& symbol, double quantity, double price) {
            l.Append();
            l.FieldByName("IDNOTY").SetAsInteger(id);
            l.FieldByName("DOWOD").SetAsString(dowod);
            l.FieldByName("LP").SetAsInteger(lp);
            l.FieldByName("SYMBTOW").SetAsString(symbol);
            l.FieldByName("ILOSC").SetAsFloat(quantity);
            l.FieldByName("CENA").SetAsFloat(price);
            l.FieldByName("DATA").SetAsString("2019-12-02");
            l.Post();
        };
        auto goods = [&](const std::string& symbol, double received, double issued) {
            g.SetFiltered(false);
            if (g.Locate("SYMBOL", {Value(symbol)})) {
                g.Edit();
            } else {
                g.Append();
                g.FieldByName("SYMBOL").SetAsString(symbol);
                g.FieldByName("NAZWA").SetAsString("Towar " + symbol);
                g.FieldByName("GRTOWUSL").SetAsString("1");
                g.FieldByName("JM").SetAsString("SZT");
                g.FieldByName("VAT").SetAsString("23");
            }
            g.FieldByName("STANP").SetAsFloat(received);
            g.FieldByName("STANR").SetAsFloat(issued);
            g.Post();
        };
        // Stored: G1..G4 received 10 @ 5.00, G1 and G2 issued 3, the stock their sums.
        AddHeader("20-12-00001-PZ", "2019-12-02", 1, 1, 1);
        AddHeader("10-12-00001-WZ", "2019-12-02", 2, 2, 1);
        for (int i = 1; i <= 4; ++i) line(i, "20-12-00001-PZ", i, "G" + std::to_string(i), 10, 5);
        line(5, "10-12-00001-WZ", 1, "G1", 3, 5);
        line(6, "10-12-00001-WZ", 2, "G2", 3, 5);
        for (int i = 1; i <= 4; ++i) goods("G" + std::to_string(i), 10, i <= 2 ? 3 : 0);
        ASSERT_EQ(StoreUnit({&h, &l, &g}), StoreOutcome::Stored);
        // The save refused: the receipt's lines +1 each, a new receipt of G5, the
        // issue of G2 removed, with the stock as the save books it.
        for (int i = 1; i <= 4; ++i) {
            ASSERT_TRUE(l.Locate("IDNOTY", {Value(i)}));
            l.Edit();
            l.FieldByName("ILOSC").SetAsFloat(11);
            l.Post();
            goods("G" + std::to_string(i), 11, i == 1 ? 3 : 0);
        }
        h.Append();
        h.FieldByName("NRLP").SetAsInteger(3);
        h.FieldByName("NRLPDATA").SetAsInteger(3);
        h.FieldByName("DOWOD").SetAsString("20-12-00002-PZ");
        h.FieldByName("DATAD").SetAsString("2019-12-02");
        h.FieldByName("KSIEGN").SetAsInteger(1);
        h.Post();
        line(7, "20-12-00002-PZ", 1, "G5", 4, 2.5);
        goods("G5", 4, 0);
        ASSERT_TRUE(l.Locate("IDNOTY", {Value(6)}));
        l.Delete();
        {
            Told told;
            qz::ui::MessagePortScope scope(told);
            qz::db::Table other;
            other.Open(YearFolder(), start.keptCopies ? "Magnag.db" : "Notym.db");
            other.StartTransaction();
            if (start.keptCopies) {
                SaveWarehouseYearData();
                other.Rollback();
                ASSERT_TRUE(told.Said("Zmiany zostały zachowane w kopiach"));
                // Opened while the headers are held: the kept changes wait, together.
                dm.CloseYearData();
                other.StartTransaction();
                Quiet w;
                ASSERT_TRUE(OpenWarehouseYearData(w));
            } else {
                EXPECT_EQ(StoreUnit({&h, &l, &g}), StoreOutcome::Failed);
            }
            other.Rollback();
        }
        ASSERT_GT(dm.cdsNotyM.ChangeCount(), 0);
        Previews150 previews;
        qz::db::Table other;
        if (start.heldAgain) {
            other.Open(YearFolder(), "Notym.db");
            other.StartTransaction();
        }
        Run(12, [&](qz::test::ScriptedMessages& m) {
            if (start.heldAgain) {
                m.ExpectContaining(qz::ui::MessageKind::WarningOk, "zmiany czekają na zapis");
                m.ExpectContaining(qz::ui::MessageKind::WarningOk, "BZ nie został zapisany");
                return;
            }
            m.ExpectContaining(qz::ui::MessageKind::InformationOk, "zmiany czekające na zapis po nieudanym zapisie");
            m.ExpectContaining(qz::ui::MessageKind::InformationOk, "-Otwórz nowy rok : 2020");
        }, previews);
        if (start.heldAgain) other.Rollback();
        EXPECT_EQ(dm.cdsNotyM.ChangeCount() + dm.cdsKPRnagT.ChangeCount() + dm.cdsKontaM.ChangeCount() > 0,
                  start.heldAgain);
        dm.CloseYearData();
        EXPECT_EQ(std::filesystem::exists(YearFolder() + "/BZ_2019.XML"), !start.heldAgain);
        const auto faults = qz::test::StockOffTheLines(YearFolder());
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        qz::db::Table::SetBusyTimeout(10000);
        TearDown();  // the next start in a fresh program folder
        std::filesystem::remove_all(Mag());
        SetUp();
    }
}

TEST_F(MagAnalyticsWindow, ClosingOutsideDecemberWritesNoFile) {
    OpenYear(3);
    AddHeader("20-03-00001-PZ", "2019-03-02", 1, 1, 1);
    AddLine(1, "20-03-00001-PZ", "NOWY", 4, 2.5, "2019-03-02");
    Previews150 previews;
    Run(3, [](qz::test::ScriptedMessages& m) {
        // Declined, the question returns at each look-up of the goods (its line and its summary).
        m.ExpectContaining(qz::ui::MessageKind::WarningYesNo, "Dodanie symbolu : NOWY", false);
        m.ExpectContaining(qz::ui::MessageKind::WarningYesNo, "Dodanie symbolu : NOWY", false);
        m.ExpectContaining(qz::ui::MessageKind::WarningOk, "Program wymaga wybrania miesiąca grudnia.");
    }, previews);
    EXPECT_FALSE(std::filesystem::exists(YearFolder() + "/BZ_2019.XML"));
    EXPECT_EQ(previews.shown.size(), 1u);
}

// The summary record and panel: value sums of the opening balance, the time
// before the period and the period, each balanced on its own side, the year and
// everything so far; report 150 ends with the same figures.
TEST_F(MagAnalyticsWindow, SummaryPanelAndReportTotalsByClass) {
    OpenYear(3);
    auto& h = Dm().cdsKPRnagT;
    h.SetFiltered(false);
    ASSERT_TRUE(h.Locate("DOWOD", {Value(std::string("00-00-00000-BO"))}));
    h.Edit();
    h.FieldByName("KSIEGN").SetAsInteger(1);
    h.Post();
    h.ApplyUpdates();
    auto& goods = Dm().cdsKontaM;
    for (const char* g : {"ABC", "XYZ"}) {
        goods.Append();
        goods.FieldByName("SYMBOL").SetAsString(g);
        goods.FieldByName("NAZWA").SetAsString("CEGŁA");
        goods.Post();
    }
    goods.ApplyUpdates();
    AddHeader("20-02-00001-PZ", "2019-02-10", 1, 1, 1);
    AddHeader("10-02-00001-WZ", "2019-02-11", 2, 2, 1);
    AddHeader("10-03-00001-WZ", "2019-03-05", 3, 3, 1);
    AddHeader("20-03-00001-PZ", "2019-03-06", 4, 4, 1);
    AddLine(11, "00-00-00000-BO", "ABC", 10, 2, "2019-01-01");  // B.O.: 20.00 received
    AddLine(12, "20-02-00001-PZ", "ABC", 5, 3, "2019-02-10");   // before: 15.00 received
    AddLine(13, "10-02-00001-WZ", "ABC", 2, 2, "2019-02-11");   // before: 4.00 issued
    AddLine(14, "10-03-00001-WZ", "ABC", 4, 3, "2019-03-05");   // period: 12.00 issued
    AddLine(15, "20-03-00001-PZ", "ABC", 1, 2, "2019-03-06");   // period: 2.00 received
    AddLine(16, "20-02-00001-PZ", "XYZ", 1, 9, "2019-02-10");   // before: 9.00 received (no period lines)
    auto& c = qz::warehouse::Mag();
    c.YearClosingMode = false;
    c.ReportCode = 150;
    c.AccountFrom.clear();
    c.AccountTo = AllGoodsTo;
    c.DateFrom = "2019-03-01";
    c.DateTo = "2019-03-31";
    c.LastDayOfMonth = "31";
    Previews150 previews;
    qz::test::ScriptedMessages m;
    TOAnalitM form;
    EXPECT_EQ(form.SummaryText("PBOWN"), "0,00");  // the panel starts at zero
    form.OKBtnClick();

    struct Case {
        const char* field;
        double value;
        const char* shown;  // on the panel ("" for a field the panel does not show)
    };
    auto& sum = form.MemSumujAT;
    ASSERT_EQ(sum.RecordCount(), 1);
    for (const Case& k : {Case{"PBOWN", 20, "20,00"}, Case{"PBOMA", 0, "0,00"}, Case{"C01", 20, "20,00"},
                          Case{"C02", 0, "0,00"}, Case{"PPOCZWN", 24, "24,00"}, Case{"PPOCZMA", 4, "4,00"},
                          Case{"C03", 20, "20,00"}, Case{"C04", 0, "0,00"}, Case{"PMCWN", 2, "2,00"},
                          Case{"PMCMA", 12, "12,00"}, Case{"C05", 0, "0,00"}, Case{"C06", 10, "10,00"},
                          Case{"CROKWN", 26, ""}, Case{"CROKMA", 16, ""}, Case{"C07", 10, ""}, Case{"C08", 0, ""},
                          Case{"CNARWN", 46, "46,00"}, Case{"CNARMA", 16, "16,00"}, Case{"C09", 30, "30,00"},
                          Case{"C10", 0, "0,00"}}) {
        SCOPED_TRACE(k.field);
        EXPECT_NEAR(sum.FieldByName(k.field).AsFloat(), k.value, 1e-9);
        EXPECT_EQ(form.SummaryText(k.field).toStdString(), k.shown);
    }
    ASSERT_EQ(previews.shown.size(), 1u);
    std::string text;
    for (const auto& p : previews.shown[0].pages) text += p.Dump();
    for (const char* line : {"BO | 20,00 | 0,00 | 20,00 | 0,00", "Początek miesiąca | 24,00 | 4,00 | 20,00 | 0,00",
                             "Miesiąc | 2,00 | 12,00 | 0,00 | 10,00", "ROK | 26,00 | 16,00 | 10,00 | 0,00",
                             "NARASTAJĄCO | 46,00 | 16,00 | 30,00 | 0,00"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find("PODSUMOWANIE   Obroty-(NETTO)"), std::string::npos);
    // Each layer's heading carries its price, also a layer without rows in the period.
    for (const char* heading : {"ABC  CEGŁA  | cena: 2,00", "ABC  CEGŁA  | cena: 3,00", "XYZ  CEGŁA  | cena: 9,00"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading << "\n" << text;
}

// The symbol range: leaving "Od" fills a "Do" that is empty or sorts below it,
// Enter in "Do" fills it and runs.
TEST_F(MagAnalyticsWindow, SymbolRangeEdits) {
    OpenYear(3);
    auto& c = qz::warehouse::Mag();
    c.ReportCode = 150;
    c.DateFrom = "2019-03-01";
    c.DateTo = "2019-03-31";
    c.LastDayOfMonth = "31";
    c.AccountFrom = "K";
    c.AccountTo = "B";
    TOAnalitM form;
    form.show();
    form.cxEdit1->setFocus();
    auto enter = [](QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    enter(form.cxEdit1);  // acts as Tab: "Do" sorted below "Od"
    EXPECT_EQ(form.cxEdit2->text(), AllGoodsTo);
    form.cxEdit2->clear();
    qz::test::ScriptedMessages m;
    m.ExpectContaining(qz::ui::MessageKind::WarningOk, "Brak danych.");
    enter(form.cxEdit2);
    EXPECT_EQ(form.cxEdit2->text(), AllGoodsTo);
    EXPECT_EQ(c.AccountFrom, "K");
    EXPECT_EQ(c.AccountTo, AllGoodsTo);
    // The labels' Alt+1 and Alt+2 lead to the edits.
    std::map<QString, QWidget*> buddies;
    for (QLabel* l : form.findChildren<QLabel*>()) buddies[l->text()] = l->buddy();
    EXPECT_EQ(buddies["&1 Od"], form.cxEdit1);
    EXPECT_EQ(buddies["&2 Do"], form.cxEdit2);
}

}  // namespace
