// The warehouse rules with tables of cases: line values, stock on hand, the
// system's short date, the symbols carried into a new year.
#include <gtest/gtest.h>

#include <QDate>

#include "core/YearPrepFrame.h"
#include "support/ScriptedUi.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagStartup.h"
#include "warehouse/MagTyp.h"
#include "warehouse/TOFRokZbM.h"

using namespace qz::warehouse;

// With gross false, VAT is added on top of quantity times price. With gross true, that product is
// already the total and net is taken out of it: 3 x 9.99 = 29.97, 29.97 / 1.23 rounds to 24.37,
// leaving 5.60 VAT.
TEST(WarehouseRules, LineValuesByPriceMode) {
    struct Case {
        double qty, price, rate;
        bool gross;
        double net, vat, total;
    } cases[] = {
        {3, 10.00, 23, false, 30.00, 6.90, 36.90},
        {3, 10.00, 23, true, 24.39, 5.61, 30.00},
        {3, 9.99, 23, false, 29.97, 6.89, 36.86},
        {3, 9.99, 23, true, 24.37, 5.60, 29.97},
        {1.5, 0.333, 8, false, 0.50, 0.04, 0.54},  // 0.4995 rounds half away from zero
        {-2, 10.00, 23, false, -20.00, -4.60, -24.60},
    };
    for (const auto& k : cases) {
        const LineValues v = ComputeLineValues(k.qty, k.price, k.rate, k.gross);
        EXPECT_NEAR(v.net, k.net, 1e-9) << k.qty << " x " << k.price;
        EXPECT_NEAR(v.vat, k.vat, 1e-9) << k.qty << " x " << k.price;
        EXPECT_NEAR(v.gross, k.total, 1e-9) << k.qty << " x " << k.price;
        // Net and VAT must still add up to gross after rounding to two decimals, also for negative
        // quantities.
        EXPECT_NEAR(v.net + v.vat, v.gross, 1e-9);
    }
}

TEST(WarehouseRules, StockOnHandAndMarkedUpPrices) {
    // The difference keeps its sign, 2.5 - 3 = -0.5, while the stock on hand for the same input
    // stops at zero.
    EXPECT_NEAR(ComputeGoodsStock(2.5, 3).difference, -0.5, 1e-12);
    EXPECT_EQ(ComputeGoodsStock(2.5, 3).onHand, 0);
    EXPECT_NEAR(ComputeGoodsStock(10, 9.9999).onHand, 0.0001, 1e-12);
    EXPECT_EQ(ComputeGoodsStock(10, 9.99996).onHand, 0) << "less than half a unit of the 4th decimal is none";
    EXPECT_NEAR(MarkedUpPrice(10, 14.9), 11.49, 1e-12);
    // Positions count from 1 and both ends are included, so 6 to 7 picks the month. A range
    // running past the end of the text is filled with spaces.
    EXPECT_EQ(TextPart("2019-03-05", 6, 7), "03");
    EXPECT_EQ(TextPart("20-11-00042-ZKP", 4, 5), "11");
    EXPECT_EQ(TextPart("2", 1, 2), "2 ");
}

TEST(WarehouseRules, SystemShortDates) {
    struct Case {
        const char* system;
        bool ymd;
        const char* separator;
        bool warned;
        const char* printDate;
    } cases[] = {
        {"2019-11-15", true, "-", false, "2019-11-15"},
        {"15.11.2019", false, ".", false, "15.11.2019"},
        {"2019.11.15", true, ".", false, "2019.11.15"},
        {"15-11-2019", false, "-", false, "15-11-2019"},
        {"15/11/2019", false, "/", true, "15/11/2019"},
    };
    for (const auto& k : cases) {
        // Mag() is shared state, so each row starts from a reset to keep the previous row's date
        // settings out.
        ResetMag();
        UseWarehouseMessageBuffer();
        qz::test::ScriptedMessages messages;
        // The warning is raised inside TakeToday, so it has to be scripted before that call. The
        // slash is still taken as separator and kept in PrintDate.
        if (k.warned) messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga błędny format daty !");
        TakeToday(QDate(2019, 11, 15), k.system);
        const auto& c = Mag();
        EXPECT_EQ(c.DateOrderIsYmd, k.ymd) << k.system;
        EXPECT_EQ(c.DateSeparator, k.separator) << k.system;
        EXPECT_EQ(c.PrintDate, k.printDate) << k.system;
        EXPECT_EQ(c.TodayIso, "2019-11-15");
        EXPECT_EQ(c.CurrentMonthText, "11");
        if (k.warned) {
            EXPECT_NE(c.MessageText.find("Data systemowa : 15/11/2019"), std::string::npos);
        }
    }
}

// Letters are upper-cased and stripped of diacritics, spaces and slashes drop out, hyphens stay,
// and short results are padded with hyphens to five characters: "a-b/c" becomes "A-BC", then
// "A-BC-". Longer symbols are not cut to five.
TEST(WarehouseRules, SymbolsCarriedIntoANewYear) {
    struct Case {
        const char* old;
        const char* contractor;
        const char* goods;
    } cases[] = {
        {"ab", "AB---", "AB---"},
        {"Łódź 1", "LODZ1", "LODZ1"},
        {"kowalski jan", "KOWALSKIJAN", "KOWALSKIJAN"},
        {"a-b/c", "A-BC-", "A-BC-"},
        {"%%", "-----", ""},  // no goods is carried without a symbol
    };
    for (const auto& k : cases) {
        EXPECT_EQ(qz::core::CleanContractorSymbol(k.old), k.contractor) << k.old;
        EXPECT_EQ(CarriedGoodsSymbol(k.old), k.goods) << k.old;
    }
}

// The digits in a field name are not its rate: stvat22 holds 22 for 2010 but 23 for 2011.
TEST(WarehouseRules, DefaultRatesByYear) {
    EXPECT_EQ(DefaultRates(2010).stvat05, 6);
    EXPECT_EQ(DefaultRates(2010).stvat22, 22);
    EXPECT_EQ(DefaultRates(2011).stvat22, 23);
    EXPECT_EQ(DefaultRates(2011).stvat03, 5);
}
