// The stock list (report 140): booked lines counted into price layers split at
// the start of the period, faulty documents left out with one box each, the
// printed rows with or without zero closings, the price of the gross mode, the
// window's road from the print menu to the laid-out report, and a run that
// cannot make its work table anew.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "MagDocsFixture.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "support/PrintedPages.h"
#include "support/QtApp.h"
#include "shared/DateRangeDialog.h"
#include "support/ScriptedUi.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/MagPrintMenu.h"
#include "warehouse/StockReport.h"
#include "warehouse/TOMagDrukM.h"

using namespace qz::warehouse;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// The hook holds this object's address, so the object must stay where it was built until its run
// is over. The destructor sets an empty hook rather than the one before, so two of these must not
// overlap: the first to go would silence the other.
struct Previews140 {
    Previews140() {
        qz::report::Report::SetPreviewHook([this](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    }
    ~Previews140() { qz::report::Report::SetPreviewHook({}); }
    std::vector<qz::report::Document> shown;
};

// Joins the dumps of all pages, so a search for a printed row does not depend on the page it
// landed on.
std::string AllText(const qz::report::Document& d) {
    std::string s;
    for (const auto& p : d.pages) s += p.Dump() + "\n";
    return s;
}

class MagStock : public qz::test::MagDocsFixture {
protected:
    // A line with its VAT rate, written as the document form leaves it.
    void Line(int id, const std::string& dowod, const std::string& symbol, double qty, double price,
              const std::string& date, double stvat = 23) {
        // AddLine takes no VAT rate, so the stored row is opened again and edited by its id. The
        // id must therefore be unique within the year, or the rate could go to another line.
        AddLine(id, dowod, symbol, qty, price, date);
        qz::db::Table t;
        t.Open(YearFolder(), "Notym.db");
        // A fatal assertion in a helper leaves only the helper: the test is marked failed but goes
        // on, with this line's rate not written.
        ASSERT_TRUE(t.Locate("IDNOTY", {Value(id)}));
        t.Edit();
        t.SetField("STVAT", Value(stvat));
        t.Post();
    }
    // The name is kept in two fields which the report joins with a blank. Goods with an empty
    // second part therefore print with a trailing blank, as "ZAPRAWA " does in the expected rows.
    void Goods(const std::string& symbol, const std::string& name, const std::string& more = "") {
        auto& g = Dm().cdsKontaM;
        g.Append();
        g.FieldByName("SYMBOL").SetAsString(symbol);
        g.FieldByName("NAZWA").SetAsString(name);
        g.FieldByName("NAZWA_CD").SetAsString(more);
        g.Post();
        g.ApplyUpdates();
    }
    std::string YearFolder() { return qz::warehouse::YearFolder(); }
    std::string Company() { return qz::warehouse::Mag().CompanyDataPath; }

    // The year of the March tests: opening goods, receipts and issues before and in
    // the period, and the faulty documents of the fault cases.
    void MarchYear() {
        // The year must be open before anything is added, as the goods go into its open data set
        // and Line writes into its folder.
        OpenYear(3);
        Goods("ABC", "CEGŁA", "CZERWONA");
        Goods("ZET", "ZAPRAWA");
        Goods("ŻWIR", "ŻWIR", "PŁUKANY");
        // The prepared year's opening balance stays unbooked: its lines are left out silently.
        AddHeader("20-01-00001-ZKP", "2019-01-10", 2, 2, 1);
        // The last argument is the booked mark. This issue of 4 falls before March, so it lowers
        // the opening of ABC from 10 to 6 and leaves the March issues alone.
        AddHeader("10-02-00001-SPI", "2019-02-05", 3, 3, 1);
        AddHeader("20-03-00002-ZKP", "2019-03-04", 4, 4, 1);
        AddHeader("10-03-00003-SPI", "2019-03-10", 5, 5, 1);
        AddHeader("20-03-00004-ZKP", "2019-03-12", 6, 6, 0);  // unbooked
        // The header says 15 March and both of its lines, 13 and 14, say 16 March. That mismatch
        // drops the two lines with a single box.
        AddHeader("20-03-00005-ZKP", "2019-03-15", 7, 7, 1);  // lines dated otherwise
        AddHeader("20-04-00006-ZKP", "2019-04-02", 8, 8, 1);  // after the period
        // Were these 100 pieces counted, the ABC layer would open with 110 received instead of 10.
        Line(1, "00-00-00000-BO", "ABC", 100, 7.5, "2019-01-01");
        Line(2, "20-01-00001-ZKP", "ABC", 10, 7.5, "2019-01-10");
        Line(3, "20-01-00001-ZKP", "abc", 2, 12, "2019-01-10");   // the catalogue is searched regardless of case
        Line(4, "10-02-00001-SPI", "ABC", 4, 7.5, "2019-02-05");
        Line(5, "20-03-00002-ZKP", "ABC", 5, 7.5, "2019-03-04");
        Line(6, "20-03-00002-ZKP", "ABC", 0, 7.5, "2019-03-04");  // no quantity: skipped silently
        Line(7, "20-03-00002-ZKP", "ZET", 3, 0, "2019-03-04");    // no price
        Line(8, "10-03-00003-SPI", "ABC", 3, 7.5, "2019-03-10");
        Line(9, "10-03-00003-SPI", "ZET", 1, 8, "2019-03-10");
        Line(10, "10-03-00003-SPI", "NIEMA", 1, 2.5, "2019-03-10");  // not in the catalogue
        Line(11, "20-03-00004-ZKP", "ABC", 50, 7.5, "2019-03-12");
        Line(12, "20-03-00004-ZKP", "ZET", 50, 8, "2019-03-12");
        Line(13, "20-03-00005-ZKP", "ABC", 70, 7.5, "2019-03-16");
        Line(14, "20-03-00005-ZKP", "ZET", 70, 8, "2019-03-16");
        Line(15, "20-04-00006-ZKP", "ABC", 9, 7.5, "2019-04-02");
        Line(16, "20-01-00001-ZKP", "ZET", 1, 8, "2019-01-10");
        Line(17, "20-01-00001-ZKP", "ŻWIR", 1, 3, "2019-01-10");  // sorts after "ZZZZZZZZZZZZZZZ", still counted
    }
    // The boxes of the March year, in document-number order.
    void ExpectMarchFaults(qz::test::ScriptedMessages& m, bool missingGoodsAnswer = false) {
        // The scripted order follows the document numbers, so the issue 10-03 comes before the
        // receipts 20-03. Only the NIEMA line is lost here: the other lines of the same document
        // still count, 3 × 7.50 and 1 × 8.
        m.Expect(MessageKind::WarningYesNo, "Uwaga BŁĄD !",
                 "Błąd w dowodzie : 10-03-00003-SPI \rBrak symbolu : NIEMA  Cena :            2,50\rSprawdź bazę towarów.",
                 missingGoodsAnswer);
        // Raised by the ZET line without a price. The ABC line of the same receipt stays in and
        // gives the 5 pieces received in the period.
        m.Expect(MessageKind::WarningOk, "Uwaga BŁĄD !",
                 "Program znalazł zapis w zbiorze Notym.db z ceną zerową.\r"
                 "Upewnij się, czy zapis w dowodzie < 20-03-00002-ZKP > jest poprawny.\r"
                 "Zapisy takie są pomijane do zestawień.");
        // The document has two lines, ABC and ZET, but one box is expected for it.
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Program znalazł niezaksięgowany dowód < 20-03-00004-ZKP >\r\rZapisy takie są pomijane do zestawień.\r"
                 "Zasadą jest aby wszystkie dowody były zaksięgowane chyba, że\r"
                 "dotyczy to wydruków roboczych z celowo odksięgowanymi dowodami.\r\r-Zaksięguj dowód \r-Zapisz zmiany");
        m.Expect(MessageKind::WarningOk, "Uwaga BŁĄD !",
                 "Brak poprawnej daty w dowodzie : 20-03-00005-ZKP\r\r-Odksięguj - Wczytaj - Zapisz zmiany w dowodzie.\r"
                 "-Procedura aktualizuje datę i liczbę porządkową\r tylko w dowodzie odksięgowanym.\r"
                 "Sprawdź poprawność zapisów bazy danych: Notym.DB");
    }
    // The lower end of the goods range is left at its default, so with AllGoodsTo as the upper end
    // the request covers the whole catalogue. Tests that need a narrower range change the returned
    // copy.
    StockRunRequest March(bool gross = false) {
        StockRunRequest q;
        q.yearFolder = YearFolder();
        q.yearText = "2019";
        q.dateFrom = "2019-03-01";
        q.dateTo = "2019-03-31";
        q.to = AllGoodsTo;
        q.pricesGross = gross;
        return q;
    }
    // Stands in for the goods table: it fills the name and returns true, or returns false for an
    // unknown symbol and leaves the name untouched. The false answer for NIEMA is what leads to
    // the missing goods box.
    static bool Catalogue(const std::string& symbol, std::string& name) {
        // Comparison here is exact, so both spellings are listed. They share a name, yet each
        // keeps its own spelling in its layer.
        if (symbol == "ABC" || symbol == "abc") name = "CEGŁA CZERWONA";
        else if (symbol == "ZET") name = "ZAPRAWA ";
        else if (symbol == "ŻWIR") name = "ŻWIR PŁUKANY ";
        else return false;
        return true;
    }
};

// Finds a layer by its full key, the symbol followed by the price padded on the left with blanks.
// The blanks count: 12.00 needs one fewer than 7.50 after a symbol of the same length.
const StockLayer& Layer(const StockRun& r, const std::string& key) {
    for (const auto& l : r.layers)
        if (l.key == key) return l;
    // The function returns a reference, so the fallback must outlive the call. ADD_FAILURE does
    // not stop the test, and the caller's checks then run against this empty layer.
    static StockLayer none;
    ADD_FAILURE() << "no layer " << key;
    return none;
}

TEST_F(MagStock, OpeningAndPeriodSplitWithFaultyDocumentsLeftOutOnceEach) {
    MarchYear();
    qz::test::ScriptedMessages m;
    ExpectMarchFaults(m);
    const StockRun r = ComputeStock(March(), Catalogue);
    m.Verify();
    ASSERT_EQ(r.layers.size(), 4u);  // ABC 7.50, ZET 8.00, abc 12.00 and ŻWIR 3.00
    const StockLayer& low = Layer(r, "ABC        7.50");
    EXPECT_EQ(low.symbol, "ABC");
    EXPECT_EQ(low.name, "CEGŁA CZERWONA");
    EXPECT_DOUBLE_EQ(low.inBefore, 10);   // January receipt only: the unbooked opening balance is out
    EXPECT_DOUBLE_EQ(low.outBefore, 4);
    EXPECT_DOUBLE_EQ(low.inPeriod, 5);    // neither the unbooked nor the misdated receipt
    EXPECT_DOUBLE_EQ(low.outPeriod, 3);
    EXPECT_DOUBLE_EQ(low.price, 7.5);
    EXPECT_DOUBLE_EQ(low.grossPrice, 9.23);  // net prices: RoundAmount(7.50 × 1.23)
    const StockLayer& high = Layer(r, "abc       12.00");
    EXPECT_DOUBLE_EQ(high.inBefore, 2);
    EXPECT_DOUBLE_EQ(high.inPeriod, 0);
    const StockLayer& zet = Layer(r, "ZET        8.00");
    EXPECT_DOUBLE_EQ(zet.inBefore, 1);
    EXPECT_DOUBLE_EQ(zet.outPeriod, 1);
    // Value sums: before the period 75 + 24 + 8 + 3 received, 30 issued; in it 37.50 and 22.50 + 8.
    EXPECT_DOUBLE_EQ(r.beforeIn, 110);
    EXPECT_DOUBLE_EQ(r.beforeOut, 30);
    EXPECT_DOUBLE_EQ(r.periodIn, 37.5);
    EXPECT_DOUBLE_EQ(r.periodOut, 30.5);
    EXPECT_TRUE(r.HasData());
    // The goods range narrows the lines; a range without booked lines has no data.
    StockRunRequest only = March();
    // NIEMA lies outside the range, so its box is not expected. The other three still come,
    // because the unpriced, the unbooked and the misdated document each hold a ZET line.
    only.from = only.to = "ZET";
    qz::test::ScriptedMessages m2;
    m2.ExpectContaining(MessageKind::WarningOk, "ceną zerową");
    m2.ExpectContaining(MessageKind::WarningOk, "niezaksięgowany dowód < 20-03-00004-ZKP >");
    m2.ExpectContaining(MessageKind::WarningOk, "Brak poprawnej daty w dowodzie : 20-03-00005-ZKP");
    const StockRun z = ComputeStock(only, Catalogue);
    ASSERT_EQ(z.layers.size(), 1u);
    EXPECT_EQ(z.layers[0].symbol, "ZET");
    // No further box is scripted for this range: none of the faulty documents has a line for QQQ.
    only.from = only.to = "QQQ";
    EXPECT_FALSE(ComputeStock(only, Catalogue).HasData());
}

TEST_F(MagStock, OpeningBalanceCountsWhenBookedAndAGrossRunKeepsItsPrices) {
    OpenYear(1);
    auto& h = Dm().cdsKPRnagT;  // the prepared year's opening balance, booked
    // With a filter on, the opening balance could be hidden from Locate.
    h.SetFiltered(false);
    ASSERT_TRUE(h.Locate("DOWOD", {Value(std::string("00-00-00000-BO"))}));
    // Checks what the split below rests on: the balance is dated before the period's first day, 5
    // January, so its 6 pieces belong to the opening.
    EXPECT_EQ(h.FieldByName("DATAD").AsString(), "2019-01-01");
    h.Edit();
    h.FieldByName("KSIEGN").SetAsInteger(1);
    h.Post();
    // The run is given only the year's folder, so the booking has to reach the stored table before
    // ComputeStock is called.
    h.ApplyUpdates();
    AddHeader("20-01-00001-ZKP", "2019-01-10", 2, 2, 1);
    // The opening balance's own lines may carry another date: its group is not checked.
    Line(1, "00-00-00000-BO", "ABC", 6, 12.3, "2019-01-02");
    // The rate is 8 here and 23 on the opening line, yet both end in one layer: symbol and price
    // decide the layer, not the VAT rate.
    Line(2, "20-01-00001-ZKP", "ABC", 4, 12.3, "2019-01-10", 8);
    StockRunRequest q;
    q.yearFolder = YearFolder();
    q.yearText = "2019";
    q.dateFrom = "2019-01-05";
    q.dateTo = "2019-01-31";
    q.to = AllGoodsTo;
    q.pricesGross = true;
    const StockRun r = ComputeStock(q, Catalogue);
    ASSERT_EQ(r.layers.size(), 1u);
    EXPECT_DOUBLE_EQ(r.layers[0].inBefore, 6);  // the opening balance, dated before the period
    EXPECT_DOUBLE_EQ(r.layers[0].inPeriod, 4);
    EXPECT_DOUBLE_EQ(r.layers[0].grossPrice, 12.3);  // gross prices are the gross unit price
    // 6 × 12.30 before the period, and 4 × 12.30 = 49.20 within it.
    EXPECT_DOUBLE_EQ(r.beforeIn, 73.8);
    EXPECT_DOUBLE_EQ(r.periodIn, 49.2);
}

TEST(StockPrintRows, ZeroClosingsDroppedOnYesAndTheGrossModePricesByTheGrossUnitPrice) {
    // After key, symbol and name come received and issued before the period, received and issued
    // within it, then the net and the gross price. This layer closes at 5 - 5 = 0 but did move, so
    // only the drop flag removes it.
    StockLayer cancelled{"A          1.00", "A", "ALFA", 0, 0, 5, 5, 1, 1.23};
    StockLayer before{"B          2.00", "B", "BETA", 8, 3, 0, 0, 2, 2.46};
    // Nothing moved in or before the period, so this layer is missing from the rows in every case,
    // even with zero closings kept.
    StockLayer still{"C         10.00", "C", "GAMMA", 0, 0, 0, 0, 10, 12.3};
    StockLayer moving{"D         10.00", "D", "DELTA", 1, 0, 2, 0.5, 10, 12.3};
    const std::vector<StockLayer> layers{cancelled, before, still, moving};

    struct Case {
        bool drop, gross;
        std::vector<std::string> symbols;
    };
    for (const Case& k : {Case{false, false, {"A", "B", "D"}}, Case{true, false, {"B", "D"}},
                          Case{true, true, {"B", "D"}}}) {
        SCOPED_TRACE(std::to_string(k.drop) + std::to_string(k.gross));
        const auto rows = StockPrintRows(layers, k.drop, k.gross);
        std::vector<std::string> symbols;
        for (const auto& r : rows) symbols.push_back(r.symbol);
        EXPECT_EQ(symbols, k.symbols);
        // Layer B comes first once A is dropped and second otherwise.
        const StockPrintRow& b = rows[k.drop ? 0 : 1];
        // Movement only before the period: opening = closing, no receipts or issues printed.
        EXPECT_DOUBLE_EQ(b.opening, 5);
        EXPECT_DOUBLE_EQ(b.closing, 5);
        // A null value rather than 0 keeps the cell out of the print, which is why the "abc" row
        // of the laid-out report has fewer columns.
        EXPECT_TRUE(b.received.IsNull());
        EXPECT_TRUE(b.issued.IsNull());
        const StockPrintRow& d = rows.back();
        EXPECT_DOUBLE_EQ(d.received.AsDouble(), 2);
        EXPECT_DOUBLE_EQ(d.issued.AsDouble(), 0.5);
        EXPECT_DOUBLE_EQ(d.closing, 2.5);
        EXPECT_DOUBLE_EQ(d.price, k.gross ? 12.3 : 10);
        // The closing 1 + 2 - 0.5 = 2.5 times the price in use: 2.5 × 10 = 25 net, 2.5 × 12.3 =
        // 30.75 gross.
        EXPECT_DOUBLE_EQ(d.value, k.gross ? 30.75 : 25);
    }
}

TEST_F(MagStock, PrintMenuRunsTheWindowAndLaysOutReport140) {
    MarchYear();
    auto& c = qz::warehouse::Mag();
    c.DateOrderIsYmd = true;
    c.CompanyName1 = "HURTOWNIA";
    c.CompanyName2 = "BUDOWLANA";
    c.CompanyNip = "5260001122";
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages m;
    // The menu asks for the dates before it opens the report window, so the two forms are scripted
    // in that order.
    dialogs.ExpectForm("TDataQueryDlgM", [](QDialog& d) {
        auto& q = dynamic_cast<qz::shared::DateQueryDialog&>(d);
        q.FromEdit()->setText("2019-03-01");
        q.ToEdit()->setText("2019-03-31");
        q.OkBtn()->click();
        return q.result();
    });
    // Stays at -1 if the window's handler never runs, which sets that case apart from an empty
    // work table.
    int rejmRows = -1;
    dialogs.ExpectForm("qz::warehouse::TOMagDrukM", [&](QDialog& d) {
        auto& w = dynamic_cast<TOMagDrukM&>(d);
        w.FormShow();
        EXPECT_EQ(w.windowTitle().toStdString(), "STANY VAROROROWE za okres  Od 2019-03-01   Do 2019-03-31");
        EXPECT_EQ(w.cxEdit2->text().toStdString(), AllGoodsTo);
        EXPECT_EQ(w.cxEDataOd->text().toStdString(), "2019-03-01");
        // " A B" becomes "AB". The end "A" sorts below it and is replaced by AllGoodsTo, so the
        // run covers all the goods of the March year.
        w.cxEdit1->setText(" A B");  // blanks are removed; "Do" below "Od" becomes the whole rest
        w.cxEdit2->setText("A");
        // The boxes appear inside OKBtnClick, so they must be scripted before the click. The
        // answer No to the last question keeps ZET with its zero closing as the third printed row.
        ExpectMarchFaults(m);
        m.Expect(MessageKind::QuestionYesNo, "Pytanie ?", kStockZeroQuestion, false);
        w.OKBtnClick();
        EXPECT_TRUE(w.OKBtn->isEnabled());
        EXPECT_EQ(w.McWn->text().trimmed().toStdString(), "37,50");
        // Issues since the start of the year: 30 before the period and 30.50 within it.
        EXPECT_EQ(w.RokMa->text().trimmed().toStdString(), "60,50");
        qz::db::Table t;
        t.Open(Company(), "Rejm.db");
        rejmRows = static_cast<int>(t.RecordCount());
        // Zero is Qt's code for a rejected dialog. The preview is still expected, as the report
        // comes from the OK click and not from the dialog's result.
        return 0;
    });
    Previews140 previews;
    c.ReportCode = 140;
    RunWarehouseReport();
    EXPECT_EQ(c.AccountFrom, "AB");
    EXPECT_EQ(c.AccountTo, AllGoodsTo);
    EXPECT_EQ(rejmRows, 4);
    ASSERT_EQ(previews.shown.size(), 1u);
    // The closing values 60 + 24 + 0 + 3 give 87, the same figure as the year's turnover balance
    // 147.50 - 60.50. A change to the March lines has to keep both sides in step.
    const std::string text = AllText(previews.shown[0]);
    // By name; the layer with movement only before the period prints its opening as its closing.
    for (const char* s :
         {"140 |  STAN TOWARÓW od : 2019-03-01  do : 2019-03-31   Symbole: AB - ZZZZZZZZZZZZZZZ   Ceny: NETTO",
          "HURTOWNIA BUDOWLANA", "NIP : 5260001122",
          "1 | ABC | CEGŁA CZERWONA | 7,50 | 6,0000 | 5,0000 | 3,0000 | 8,0000 | 60,00",
          "2 | abc | CEGŁA CZERWONA | 12,00 | 2,0000 | 2,0000 | 24,00",
          "3 | ZET | ZAPRAWA  | 8,00 | 1,0000 | 1,0000 | 0,0000 | 0,00",
          "4 | ŻWIR | ŻWIR PŁUKANY | 3,00 | 1,0000 | 1,0000 | 3,00", "Wartość stanu końcowego razem | 87,00",
          "Obroty-(NETTO) | Zakupy-Przychód | Sprzedaż-Rozchód | Saldo WN | Saldo MA",
          "Do początku okresu | 110,00 | 30,00 | 80,00 | 0,00", "W okresie | 37,50 | 30,50 | 7,00 | 0,00",
          "Razem od początku roku | 147,50 | 60,50 | 87,00 | 0,00"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

// A layer priced at the amount limit, worth as much, under a company whose names
// and address fill their fields: the price, the value and its sum keep every digit
// in type of 6 pt or larger, the long names print whole, nothing over anything.
TEST(StockPrintLayout, AmountsAtTheLimitKeepEveryDigitInLegibleType) {
    using qz::test::FullWidthText;
    // This test has no fixture to start Qt, and measuring text needs a running application object.
    qz::test::EnsureApplication();
    const double limit = 9999999999999.99;
    qz::report::TableDataSource rows;
    rows.SetFields({"RSYMBTOW", "RNAZWA", "RCENA", "LICZBA1", "LICZBA2", "LICZBA3", "LICZBA4", "LICZBA5"});
    const std::string goods = FullWidthText("SZTABA ZŁOTA PRÓBY 999,9 ", 80);
    // After the price come opening, received, issued, closing and value. One piece received from
    // nothing closes at 1, so the value equals the price and both columns hold the widest amount.
    rows.AddRow({Value("ZŁOTO"), Value(goods), Value(limit), Value(0.0),
                 Value(1.0), Value(0.0), Value(1.0), Value(limit)});
    rows.First();
    qz::report::TableDataSource summary;
    // The layout takes a second source for the summary; an empty run fills it without any
    // turnover.
    FillStockSummary(StockRun{}, summary);
    auto& c = qz::warehouse::Mag();
    const qz::test::FullWidthParties full;
    c.CompanyName1 = full.companyName1;
    c.CompanyName2 = full.companyName2;
    c.CompanyCity = full.companyTown;
    // The sources are handed over by address, so both tables must live until LayOut returns.
    const qz::report::Document doc =
        qz::report::LayOut(StockTemplate140(), {{"tblRejM", &rows}, {"MemSumujT", &summary}},
                           [](const std::string& name, Value& v) { StockReportValue(name, v); });
    const qz::report::Page& page = doc.pages.at(0);
    for (const std::string& whole : {std::string("9 999 999 999 999,99"), goods,
                                     c.CompanyName1 + " " + c.CompanyName2, c.CompanyCity})
        EXPECT_TRUE(qz::test::PrintsWhole(page, whole)) << whole << "\n" << page.Dump();
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // faults that were found.
    EXPECT_EQ(qz::test::LayoutFaults(page, *measurer), std::vector<std::string>{}) << page.Dump();
}

TEST_F(MagStock, NoDataStillAsksAndAWorkTableThatCannotBeMadeStopsTheRun) {
    OpenYear(3);
    auto& c = qz::warehouse::Mag();
    // The start lies in the year before the open one. The window's constructor moves it to
    // 2019-01-01 in the shared settings, so the box has to be scripted before the window is built.
    c.DateFrom = "2018-12-01";
    c.DateTo = "2019-03-31";
    c.LastDayOfMonth = "31";
    c.AccountTo = AllGoodsTo;
    {
        qz::test::ScriptedMessages m;
        m.Expect(MessageKind::WarningOk, "Uwaga !",
                 "Dane mogą obejmować tylko wybrany rok rozrachunkowy\rProgram domyślnie zmieni datę na :2019-01-01");
        Previews140 previews;
        TOMagDrukM w;
        EXPECT_EQ(c.DateFrom, "2019-01-01");
        w.FormShow();
        // An empty run does not end the click: the question on zero closings still follows, and
        // only then the notice that nothing is left to print.
        m.Expect(MessageKind::WarningOk, "Uwaga !", kStockNoData);
        m.Expect(MessageKind::QuestionYesNo, "Pytanie ?", kStockZeroQuestion, true);
        m.Expect(MessageKind::WarningOk, "Uwaga !", kStockNothingToPrint);
        w.OKBtnClick();
        EXPECT_TRUE(previews.shown.empty());
    }
    // An old run's rows stay where they are, and nothing is counted into them.
    AddHeader("20-03-00001-ZKP", "2019-03-04", 1, 1, 1);
    Line(1, "20-03-00001-ZKP", "ABC", 5, 7.5, "2019-03-04");
    Goods("ABC", "CEGŁA");
    qz::db::Table::Delete(Company(), "Robdruk.db");
    // A folder that is not empty now takes the table's name, so a plain file deletion cannot clear
    // the way and no file can be created there.
    std::filesystem::create_directories(std::filesystem::path(Company()) / "Robdruk.db" / "x");
    qz::test::ScriptedMessages m;
    // The only box scripted: the run has to stop before the no-data notice and the zero question.
    // The date box does not return either, since the start was already corrected above.
    m.ExpectContaining(MessageKind::WarningOk, "\r\rProblem podczas próby utworzenia zbioru : Robdruk.db");
    Previews140 previews;
    TOMagDrukM w;
    w.FormShow();
    w.OKBtnClick();
    EXPECT_TRUE(previews.shown.empty());
    // The booked receipt of 5 ABC would give a layer if counting had begun, so an empty run shows
    // that it had not.
    EXPECT_TRUE(w.Run().layers.empty());
    // The button must come back after a failed run too, or the user could not try again in the
    // same window.
    EXPECT_TRUE(w.OKBtn->isEnabled());
}

TEST_F(MagStock, RangeEditsFillTheEndAndEnterInDoStartsTheRun) {
    OpenYear(3);
    auto& c = qz::warehouse::Mag();
    c.DateFrom = "2019-03-01";
    c.DateTo = "2019-03-31";
    c.LastDayOfMonth = "31";
    TOMagDrukM w;
    w.FormShow();
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the effects can be checked right after the call.
    auto key = [](QWidget* to, int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(to, &e);
    };
    auto leave = [](QWidget* from) {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(from, &e);
    };
    w.cxEdit1->setText("M");
    w.cxEdit2->setText("B");
    // Leaving "Od" checks the pair: "B" sorts below "M", so the end is set to the last symbol.
    leave(w.cxEdit1);
    EXPECT_EQ(w.cxEdit2->text().toStdString(), AllGoodsTo);
    w.cxEdit2->setText("");
    leave(w.cxEdit2);
    EXPECT_EQ(w.cxEdit2->text().toStdString(), AllGoodsTo);
    // Emptied again without leaving the field, so the Enter below has to fill the end by itself
    // before the run takes the range.
    w.cxEdit2->setText("");
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::WarningOk, "Uwaga !", kStockNoData);
    m.AnswerNo();
    m.Expect(MessageKind::WarningOk, "Uwaga !", kStockNothingToPrint);
    // Return in "Do" runs the whole calculation within this call, so all three boxes are scripted
    // above it.
    key(w.cxEdit2, Qt::Key_Return);
    EXPECT_EQ(c.AccountFrom, "M");
    EXPECT_EQ(c.AccountTo, AllGoodsTo);
}

}  // namespace
