// The rules of the warehouse document form as tables of cases: totals and rate
// columns, VAT codes, days and VAT dates, decimals, the booked flag, catalogue
// stock on opening and saving, and price layers taken by issue lines.
#include <gtest/gtest.h>

#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentRules.h"
#include "warehouse/MagSearch.h"
#include "warehouse/MagTyp.h"
#include "core/WorkingContext.h"

using namespace qz::warehouse;

namespace {
// Runs the line through ComputeLineValues first, so SumDocumentLines receives amounts that are
// already rounded, never a raw quantity times price.
DocumentLineValues Line(const char* symbol, const char* code, double qty, double price, double rate, bool gross) {
    const LineValues v = ComputeLineValues(qty, price, rate, gross);
    return {symbol, code, v.net, v.vat, v.gross};
}
// Only the key and the available quantity are set. The other fields keep their defaults, so the
// layer starts out free for whichever line asks first.
LayerState Layer(const char* key, double available) {
    LayerState s;
    s.key = key;
    s.available = available;
    return s;
}
// Stands for a line already saved in the issue being edited, in the form ReserveOwnLines takes.
OwnLine Own(const char* key, int lp, double quantity) {
    OwnLine l;
    l.key = key;
    l.lp = lp;
    l.quantity = quantity;
    return l;
}
}  // namespace

TEST(WarehouseDocumentRules, TotalsAreSumsOfRoundedLines) {
    // Both cases use 3 x 9.99 at 23 %. As net prices they give 29.97, VAT 6.8931 rounded to 6.89,
    // and 36.86 in all. As gross prices, 29.97 / 1.23 gives net 24.37, and the VAT is the
    // remaining 5.60, not 5.61 as 23 % of the rounded net would be.
    struct Case {
        bool gross;
        double net, vat, total;
    } cases[] = {{false, 29.97, 6.89, 36.86}, {true, 24.37, 5.60, 29.97}};
    for (const auto& k : cases) {
        const DocumentTotals t = SumDocumentLines({Line("T1", "23", 3, 9.99, 23, k.gross)}, 2024);
        EXPECT_NEAR(t.sum, k.net, 1e-9);
        EXPECT_NEAR(t.vatSum, k.vat, 1e-9);
        EXPECT_NEAR(t.gross, k.total, 1e-9);
        // Code 23 goes to the first rate column in 2024, so index 0 must hold the amounts of the
        // whole document.
        EXPECT_NEAR(t.net[0], k.net, 1e-9);
        EXPECT_NEAR(t.vat[0], k.vat, 1e-9);
    }
    // Three lines of 1/3 at 23 %: the sum is of the rounded lines, not re-rounded.
    std::vector<DocumentLineValues> lines(3, Line("T1", "23", 1, 0.333, 23, false));
    lines.push_back({"", "23", 0, 0, 0});  // a line without goods counts only as a line
    const DocumentTotals t = SumDocumentLines(lines, 2024);
    // Each line has net 0.33 and VAT 0.08, rounded up from nearly 0.077. Three of them give 0.99
    // and 0.24, while 23 % taken once from 0.99 would give 0.23.
    EXPECT_NEAR(t.sum, 0.99, 1e-9);
    EXPECT_NEAR(t.vatSum, 0.24, 1e-9);
    EXPECT_EQ(t.lineCount, 4);
}

TEST(WarehouseDocumentRules, RateColumnsByYearAndCode) {
    // The same code can change column with the year: "07" belongs to Net07 in 2010 but to Net05 in
    // 2015, and "05" moves from Net05 to Net03. The number in a column's name is therefore not the
    // rate of the lines summed in it.
    struct Case {
        const char* code;
        int year;
        RateColumn column;
    } cases[] = {
        {"23", 2015, RateColumn::Net22}, {"22", 2010, RateColumn::Net22}, {"08", 2015, RateColumn::Net07},
        {"07", 2015, RateColumn::Net05}, {"07", 2010, RateColumn::Net07}, {"05", 2015, RateColumn::Net03},
        {"05", 2010, RateColumn::Net05}, {"03", 2015, RateColumn::None},  {"03", 2010, RateColumn::Net03},
        {"00", 2015, RateColumn::Net00}, {"ZW", 2015, RateColumn::NetZw}, {"17", 2015, RateColumn::None},
        {"", 2015, RateColumn::None},
    };
    for (const auto& k : cases) EXPECT_EQ(RateColumnFor(k.code, k.year), k.column) << k.code << " " << k.year;

    // "03" in 2015: in SUMAD and BRUTTO, in no column.
    const DocumentTotals t = SumDocumentLines({{"T1", "03", 100, 3, 103}, {"T2", "07", 10, 0.7, 10.7}}, 2015);
    // The line without a column still counts in the document totals: 100 + 10 net and 103 + 10.7
    // gross. The columns may thus add up to less than the totals, and linesWithoutColumn tells how
    // many lines cause that.
    EXPECT_NEAR(t.sum, 110, 1e-9);
    EXPECT_NEAR(t.gross, 113.7, 1e-9);
    EXPECT_NEAR(t.net[static_cast<int>(RateColumn::Net05)], 10, 1e-9);
    // VAT index 2 goes with the Net05 column, which takes code "07" in 2015.
    EXPECT_NEAR(t.vat[2], 0.7, 1e-9);
    EXPECT_NEAR(t.net[static_cast<int>(RateColumn::Net03)], 0, 1e-9);
    EXPECT_EQ(t.linesWithoutColumn, 1);
    // Zero-rated and exempt lines have no VAT column; tiny gross becomes exactly 0.
    const DocumentTotals z = SumDocumentLines({{"T1", "ZW", 0.004, 0, 0.004}}, 2015);
    // The comparison is exact on purpose: a remainder such as 0.004 has to be replaced by zero,
    // not merely come close to it.
    EXPECT_EQ(z.gross, 0.0);
}

TEST(WarehouseDocumentRules, VatCodeRatesAndLetters) {
    // The third rate of the earlier year is 6, which matches no code. Code "05" in 2010 must
    // return 6, which shows that the rate is read from the year's table and not from the digits of
    // the code.
    const YearVatRates now{23, 8, 7, 5}, before{22, 7, 6, 3};
    // Code "17" returns 17 although neither table holds it. "00", "ZW" and an unknown code all
    // return rate 0, so only the known flag and the letter tell a zero-rated or exempt line from a
    // wrong code.
    struct Case {
        const char* code;
        int year;
        const YearVatRates* rates;
        double rate;
        const char* letter;
        bool known;
    } cases[] = {
        {"23", 2015, &now, 23, "A", true}, {"17", 2015, &now, 17, "B", true}, {"08", 2015, &now, 8, "C", true},
        {"07", 2015, &now, 7, "D", true},  {"05", 2015, &now, 5, "E", true},  {"00", 2015, &now, 0, "F", true},
        {"ZW", 2015, &now, 0, "G", true},  {"03", 2015, &now, 0, "0", false}, {"03", 2010, &before, 3, "E", true},
        {"07", 2010, &before, 7, "C", true}, {"05", 2010, &before, 6, "D", true},
        {"08", 2010, &before, 7, "C", true}, {"XX", 2015, &now, 0, "0", false},
    };
    for (const auto& k : cases) {
        const VatCodeRate r = RateForCode(k.code, k.year, *k.rates);
        EXPECT_EQ(r.rate, k.rate) << k.code << " " << k.year;
        EXPECT_EQ(r.letter, k.letter) << k.code;
        EXPECT_EQ(r.known, k.known) << k.code;
    }
}

TEST(WarehouseDocumentRules, DaysAndVatDates) {
    EXPECT_FALSE(DayExists(2024, 2, 30));
    EXPECT_FALSE(DayExists(2023, 2, 29));
    EXPECT_TRUE(DayExists(2024, 2, 29));
    // Full centuries are leap years only when divisible by 400, hence no 29 February in 1900 but
    // one in 2000.
    EXPECT_FALSE(DayExists(1900, 2, 29));
    EXPECT_TRUE(DayExists(2000, 2, 29));
    EXPECT_FALSE(DayExists(2024, 4, 31));
    EXPECT_FALSE(DayExists(2024, 1, 0));

    // The document year is 2024. A VAT date passes from the first day of the month before the
    // document's: for March, 10 February passes and 31 January does not. December of the previous
    // year passes even for September, November does not, and a later date such as June 2025 is
    // accepted. Text that is no real day, lacks the leading zero or is empty is refused.
    struct Case {
        const char* date;
        int month;
        bool ok;
    } cases[] = {
        {"2023-12-15", 1, true},  {"2023-12-15", 9, true},   {"2023-11-30", 1, false}, {"2024-02-10", 3, true},
        {"2024-01-31", 3, false}, {"2024-03-01", 3, true},   {"2025-06-01", 3, true},  {"2022-12-01", 1, false},
        {"2024-02-30", 3, false}, {"2024-3-01", 3, false},   {"", 3, false},
    };
    for (const auto& k : cases) EXPECT_EQ(VatDateAccepted(k.date, 2024, k.month), k.ok) << k.date << " m" << k.month;
    // The flag says whether the text already has the year first. Without it, day and year change
    // places; with it, the text comes back as it was.
    EXPECT_EQ(VatDateFromField("15-12-2023", false), "2023-12-15");
    EXPECT_EQ(VatDateFromField("2023-12-15", true), "2023-12-15");
}

TEST(WarehouseDocumentRules, DecimalsCheckedOnTheValue) {
    EXPECT_TRUE(HasAtMostDecimals(12.34, 2));
    EXPECT_FALSE(HasAtMostDecimals(12.345, 2));
    // The digits beyond the limit count even when the next one is zero: 12.3401 times 100 is
    // 1234.01, so any tolerance on the scaled value must stay below 0.01.
    EXPECT_FALSE(HasAtMostDecimals(12.3401, 2));
    EXPECT_TRUE(HasAtMostDecimals(1.2345, 4));
    EXPECT_FALSE(HasAtMostDecimals(1.23456, 4));
    EXPECT_FALSE(HasAtMostDecimals(1.00004, 5 - 1));
    // A double cannot hold this amount exactly, so the check needs some tolerance or large valid
    // amounts would be refused.
    EXPECT_TRUE(HasAtMostDecimals(-99999999.99, 2));
}

TEST(WarehouseDocumentRules, BookedFlag) {
    // The facts are given by position: group, a flag that is true in every row, contractor,
    // invoice, duplicate invoice, sum, lines, goods lines, negative stock. Missing data outranks a
    // duplicate, so a document with both gets only the first warning. A duplicate with a sum is
    // booked with a warning; with sum 0 it is neither booked nor warned about. Group 0 needs no
    // contractor or invoice, and negative stock stops booking without any of these warnings.
    struct Case {
        const char* name;
        BookingFacts f;
        bool booked, warnMissing, warnDuplicate, warnEntries;
    } cases[] = {
        {"complete", {20, true, "K1", "F/1", false, 100, 1, 1, false}, true, false, false, false},
        {"no contractor", {20, true, "", "F/1", false, 100, 1, 1, false}, false, true, false, false},
        {"no contractor, sum 0", {20, true, "", "F/1", false, 0, 1, 1, false}, false, false, false, false},
        {"no invoice", {10, true, "K1", "", false, 100, 1, 1, false}, false, true, false, false},
        {"duplicate with a sum", {20, true, "K1", "F/1", true, 100, 1, 1, false}, true, false, true, false},
        {"duplicate, sum 0", {20, true, "K1", "F/1", true, 0, 1, 1, false}, false, false, false, false},
        {"duplicate, no contractor", {20, true, "", "F/1", true, 100, 1, 1, false}, false, true, false, false},
        {"no goods line", {20, true, "K1", "F/1", false, 0, 1, 0, false}, false, false, false, true},
        {"no lines", {20, true, "K1", "F/1", false, 0, 0, 0, false}, false, false, false, false},
        {"negative stock", {10, true, "K1", "F/1", false, 100, 1, 1, true}, false, false, false, false},
        {"opening balance", {0, true, "", "", false, 100, 1, 1, false}, true, false, false, false},
    };
    for (const auto& k : cases) {
        const BookingDecision b = DecideBooking(k.f);
        EXPECT_EQ(b.booked, k.booked) << k.name;
        EXPECT_EQ(b.warnMissingData, k.warnMissing) << k.name;
        EXPECT_EQ(b.warnDuplicateInvoice, k.warnDuplicate) << k.name;
        EXPECT_EQ(b.warnNoEntries, k.warnEntries) << k.name;
    }
    // With both fields missing, one text names them together, the invoice first, each after a
    // carriage return.
    EXPECT_EQ(DecideBooking({20, true, "", "", false, 1, 1, 1, false}).missingDataText,
              "Uzupełnij wymagane dane dla pola: \rFaktura\rKontrahent");
}

TEST(WarehouseDocumentRules, CatalogueStockOnOpeningAndSaving) {
    // The stock row is received, issued, service. An issue may take received minus issued: 10 - 2
    // leaves 8, so 5 passes whole, while 7.5 cuts a line of 10. With 1 - 2 = -1 on hand the line
    // is saved as 0 and issued stays at 2. A service is issued without this check, and a receipt
    // only raises received.
    struct Case {
        const char* name;
        int group;
        GoodsStockRow before;
        double line;
        double saved;
        double receivedAfter, issuedAfter;
        bool cut, negative;
    } cases[] = {
        {"issue within stock", 10, {10, 2, false}, 5, 5, 10, 7, false, false},
        {"issue of 10, 7.5 left", 10, {7.5, 0, false}, 10, 7.5, 7.5, 7.5, true, false},
        {"issue, negative stock", 10, {1, 2, false}, 3, 0, 1, 2, true, true},
        {"service unchecked", 10, {0, 0, true}, 4, 4, 0, 4, false, false},
        {"receipt", 20, {1, 0, false}, 2.5, 2.5, 3.5, 0, false, false},
    };
    for (const auto& k : cases) {
        // BookLine changes the row it is given, so each case works on a copy.
        GoodsStockRow g = k.before;
        const StockBooking b = BookLine(g, k.group, k.line);
        EXPECT_NEAR(b.quantity, k.saved, 1e-9) << k.name;
        EXPECT_NEAR(g.received, k.receivedAfter, 1e-9) << k.name;
        EXPECT_NEAR(g.issued, k.issuedAfter, 1e-9) << k.name;
        EXPECT_EQ(b.cut, k.cut) << k.name;
        EXPECT_EQ(b.negativeStock, k.negative) << k.name;
    }
    // Opening and closing an unchanged document leaves the catalogue as it was.
    for (int group : {0, 10, 20}) {
        GoodsStockRow g{12.5, 4.25, false};
        // Taking back has to come first. For group 10 it frees the 4.25 already issued, so the
        // line is not checked against stock it has itself used. For groups 0 and 20 received drops
        // to 0 while 4.25 stays issued, and booking the line again must restore it without a cut.
        TakeBackLine(g, group, group == 10 ? 4.25 : 12.5);
        BookLine(g, group, group == 10 ? 4.25 : 12.5);
        EXPECT_NEAR(g.received, 12.5, 1e-9) << group;
        EXPECT_NEAR(g.issued, 4.25, 1e-9) << group;
    }
    GoodsStockRow tiny{0.00005, 0, false};
    // Taking back a quantity of 0 still clears a remainder as small as 0.00005 to an exact zero.
    TakeBackLine(tiny, 20, 0);
    EXPECT_EQ(tiny.received, 0.0);
}

TEST(WarehouseDocumentRules, PriceLayersTakenByIssueLines) {
    // A layer of 6 takes 6; 7 becomes 6.
    {
        std::vector<LayerState> layers{Layer("A_5", 6)};
        EXPECT_EQ(TakeFromLayer(&layers[0], 1, 6).outcome, LayerOutcome::Taken);
        std::vector<LayerState> again{Layer("A_5", 6)};
        const LayerTake t = TakeFromLayer(&again[0], 1, 7);
        EXPECT_EQ(t.outcome, LayerOutcome::Cut);
        EXPECT_NEAR(t.quantity, 6, 1e-9);
        EXPECT_EQ(again[0].holderLp, 1);
        // The holder may lower and raise its own quantity, never above the layer.
        EXPECT_NEAR(TakeFromLayer(&again[0], 1, 2).quantity, 2, 1e-9);
        // After the line went down to 2, asking for 9 gives 6 and not 4: what the holder took
        // before is not counted against it.
        EXPECT_NEAR(TakeFromLayer(&again[0], 1, 9).quantity, 6, 1e-9);
    }
    // One layer in two lines: the second gets 0, naming the first.
    {
        std::vector<LayerState> layers{Layer("A_5", 6)};
        TakeFromLayer(&layers[0], 1, 2);
        // The layer still has 4 that the first line did not take, yet the second line gets none: a
        // layer serves one line at a time, whatever is left in it.
        const LayerTake t = TakeFromLayer(&layers[0], 2, 2);
        EXPECT_EQ(t.outcome, LayerOutcome::HeldByOther);
        EXPECT_EQ(t.quantity, 0);
        EXPECT_EQ(t.holderLp, 1);
    }
    // A re-edited issue: its unchanged line of 6 with 2 left keeps 6; a new line
    // at that price gets 0; after deleting the line the layer serves the new one.
    {
        std::vector<LayerState> layers{Layer("A_5", 2)};
        // The stored stock of 2 no longer includes the 6 this issue took when saved. Adding them
        // back gives 8; without this step the unchanged line of 6 would be cut to 2.
        ReserveOwnLines(layers, {Own("A_5", 1, 6)});
        EXPECT_NEAR(layers[0].available, 8, 1e-9);
        EXPECT_NEAR(TakeFromLayer(FindLayer(layers, "A_5"), 1, 6).quantity, 6, 1e-9);
        EXPECT_EQ(TakeFromLayer(FindLayer(layers, "A_5"), 2, 1).quantity, 0);
        FreeLayerOf(layers, 1);
        const LayerTake t = TakeFromLayer(FindLayer(layers, "A_5"), 2, 10);
        EXPECT_NEAR(t.quantity, 8, 1e-9);
        EXPECT_EQ(layers[0].holderLp, 2);
    }
    // A layer the saved line emptied completely is still its own on re-editing.
    {
        std::vector<LayerState> layers;
        // A layer missing from the list is added with the saved quantity. The vector may grow
        // here, so pointers to its elements must be looked up after this call, not kept from
        // before it.
        ReserveOwnLines(layers, {Own("B_1", 3, 4)});
        ASSERT_NE(FindLayer(layers, "B_1"), nullptr);
        EXPECT_NEAR(TakeFromLayer(FindLayer(layers, "B_1"), 3, 4).quantity, 4, 1e-9);
    }
    // A null layer is an accepted argument with its own outcome, so a caller can pass on a failed
    // lookup without a separate check.
    EXPECT_EQ(TakeFromLayer(nullptr, 1, 3).outcome, LayerOutcome::NoLayer);
}

TEST(WarehouseDocumentRules, LeavingTheDayField) {
    // A day that does not exist falls back to the first of the month and reports valid as false.
    // An empty day restores the day of the current date. A single digit also becomes "01" but
    // stays valid, and an opening balance keeps the first whatever was typed.
    struct Case {
        const char* name;
        const char* day;
        const char* month;
        const char* date;
        const char* number;
        bool valid;
        const char* dayAfter;
        const char* dateAfter;
    } cases[] = {
        {"30 February", "30", "02", "2024-02-10", "20-02-00001-ZKP", false, "01", "2024-02-01"},
        {"29 February 2023", "29", "02", "2023-02-10", "20-02-00001-ZKP", false, "01", "2023-02-01"},
        {"29 February 2024", "29", "02", "2024-02-10", "20-02-00001-ZKP", true, "29", "2024-02-29"},
        {"31 April", "31", "04", "2024-04-10", "20-04-00001-ZKP", false, "01", "2024-04-01"},
        {"empty day kept", "", "04", "2024-04-10", "20-04-00001-ZKP", true, "10", "2024-04-10"},
        {"one digit", "5", "04", "2024-04-10", "20-04-00001-ZKP", true, "01", "2024-04-01"},
        {"opening balance", "15", "01", "2024-01-01", "00-00-00000-BO", true, "01", "2024-01-01"},
    };
    for (const auto& k : cases) {
        DayFieldInput in;
        in.dayText = k.day;
        in.monthText = k.month;
        in.documentDate = k.date;
        in.documentNumber = k.number;
        in.documentVatDate = "2024-01-05";
        // The year text is 2024 in every case, yet 29 February is refused for the document of
        // 2023: the year that decides comes from the document date.
        in.yearText = "2024";
        const DayFieldOutcome out = LeaveDayField(in);
        EXPECT_EQ(out.valid, k.valid) << k.name;
        EXPECT_EQ(out.dayText, k.dayAfter) << k.name;
        EXPECT_EQ(out.documentDate, k.dateAfter) << k.name;
        // The lines are to be redated only when the date really changed, so the empty day and the
        // opening balance leave them alone. The std::string makes this a comparison of text
        // instead of pointers.
        EXPECT_EQ(out.redateLines, std::string(k.dateAfter) != k.date) << k.name;
    }
    // A new receipt without a contractor: the VAT date follows, the invoice is proposed.
    DayFieldInput in;
    in.dayText = "12";
    in.monthText = "03";
    in.documentDate = "2024-03-10";
    in.documentNumber = "20-03-00017-ZKP";
    in.newWithoutContractor = true;
    in.invoiceShownEmpty = true;
    in.counter = 17;
    in.yearText = "2024";
    in.dateSeparator = ".";
    const DayFieldOutcome out = LeaveDayField(in);
    // Both results may be absent, so the test has to stop here before they are dereferenced.
    ASSERT_TRUE(out.vatDateText && out.invoiceNumber);
    EXPECT_EQ(*out.vatDateText, "12.03.2024");
    // The proposed number is the counter without leading zeros and the last two digits of the
    // year.
    EXPECT_EQ(*out.invoiceNumber, "17/24");
}

TEST(WarehouseDocumentRules, ContractorAddressAndListSearch) {
    // When post office and town are the same, the name is written once. The blank after the house
    // number stays even without a flat number; a flat is added behind it as "/2".
    EXPECT_EQ(ContractorAddressWithPostOffice("34-500", "ZAKOPANE", "ZAKOPANE", "Długa", "5", ""),
              "34-500 ZAKOPANE Długa 5 ");
    EXPECT_EQ(ContractorAddressWithPostOffice("32-020", "Wieliczka", "Grabówki", "Polna", "1", "2"),
              "32-020 Wieliczka Grabówki Polna 1 /2");
    // Letter case is ignored for Polish letters too, so a comparison that folds only ASCII would
    // fail here on "Ł" and "ó".
    EXPECT_TRUE(ContainsTyped("Kraków Główny", " gŁówny "));
    EXPECT_FALSE(ContainsTyped("Kraków Główny", "ków g")) << "blanks are taken out of the typed text only";
    EXPECT_TRUE(ContainsTyped("anything", ""));
    EXPECT_FALSE(ContainsTyped("TOWAR1", "x'%"));
    EXPECT_EQ(InvoiceListPrefix(20, "03"), "20-03");
}

TEST(WarehouseDocumentRules, IssueLayersOfGoodsInKeyOrder) {
    std::vector<LayerState> layers{{"B_5", 2, 0, 0, "B", 5, "", 2, 0},
                                   {"A_3", 1, 0, 0, "A", 3, "", 4, 3},
                                   {"A_2,5", 2, 0, 0, "A", 2.5, "", 2, 0},
                                   {"A_9", 0, 0, 0, "A", 9, "", 1, 1}};
    // The goods symbol is matched without regard to case. A_9 is left out because nothing remains
    // of it, B_5 because it belongs to other goods, and the two others come back sorted although
    // the list held them the other way round.
    const auto shown = LayersWithStock(layers, "a");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->key, "A_2,5");
    EXPECT_EQ(shown[1]->key, "A_3");
}

TEST(WarehouseDocumentRules, DescriptionWordsForThePhraseList) {
    qz::warehouse::ResetMag();
    // A marker value: if the warehouse search wrote to the shared context, the check after the
    // loop would find it changed.
    qz::core::Ctx().SearchRest = "bookkeeping";
    // Words of five letters or fewer are dropped and those of six are kept: "Zakupy" stays,
    // "Farby" goes. A comma or full stop does not lift a five-letter word over the limit, and
    // repeated blanks yield no empty words.
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"Dostawa materiałów budowlanych", {"Dostawa", "materiałów", "budowlanych"}},
        {"Farby i lakiery", {"lakiery"}},
        {"Farby, kleje.", {}},
        {"", {}},
        {"  Zakupy   hurtowe", {"Zakupy", "hurtowe"}},
    };
    for (const auto& k : cases) EXPECT_EQ(DescriptionPhraseWords(k.text), k.words) << k.text;
    EXPECT_EQ(qz::core::Ctx().SearchRest, "bookkeeping") << "the bookkeeping context is left alone";
    // The word search of a description edit keeps its state in the warehouse context.
    qz::core::SearchEdit e{"Dos", 3, 50, false, true};
    // The prefix is made of the text so far and the new key, in capitals: "Dos" and "t" give
    // "DOST".
    MagSearchEditKeyPress(e, U't');
    EXPECT_EQ(qz::warehouse::Mag().SearchPrefix, "DOST");
    MagSearchEditAccept(e, "Dostawa");
    // The accepted phrase replaces the typed beginning and ends with a blank, ready for the next
    // word.
    EXPECT_EQ(e.text, "Dostawa ");
}
