// The content of the document printout: rate rows per VAT letter, the parties
// by document kind, the sum in words.
#include <gtest/gtest.h>

#include "core/SharedProcedures.h"
#include "warehouse/MagDocumentPrint.h"

using namespace qz::warehouse;

TEST(WarehouseDocumentPrint, RateRowsAndTexts) {
    const YearVatRates rates{23, 8, 7, 5};
    const auto rows = RateRowsOf({{"A", 10, 2.3, 12.3}, {"C", 5, 0.4, 5.4}, {"A", 1, 0.23, 1.23}, {"", 9, 9, 9}}, rates);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].letter, "A");
    EXPECT_NEAR(rows[0].net, 11, 1e-9);
    EXPECT_NEAR(rows[0].gross, 13.53, 1e-9);
    EXPECT_EQ(rows[0].rateText, "23");
    EXPECT_EQ(rows[1].rateText, "8");
    EXPECT_EQ(RateTextOfLetter("F", rates), " 0");
    EXPECT_EQ(RateTextOfLetter("G", rates), "ZW");
    EXPECT_EQ(RateTextOfLetter("B", rates), "17");
}

TEST(WarehouseDocumentPrint, PartiesTitleAndWords) {
    const PrintParties p{"FIRMA", "ul. A 1", "111", "DOSTAWCA", "ul. B 2", "222"};
    struct Case {
        const char* number;
        const char* name;
        const char* value;
    } cases[] = {
        {"20-03-00001-ZKP", "OPISWDR", "PZ nr "}, {"20-03-00001-ZKP", "NazwaUPar1", "DOSTAWCA"},
        {"20-03-00001-ZKP", "nipfirmypar", "111"}, {"10-03-00001-SPI", "OPISWDR", "WZ nr "},
        {"10-03-00001-SPI", "NAZWAUPAR1", "FIRMA"}, {"10-03-00001-SPI", "ADRESFPAR", "ul. B 2"},
        {"00-00-00000-BO", "OPISWDR", "PZ nr "},   {"10-03-00001-SPI", "FAKTURA", "F/1"},
    };
    for (const auto& k : cases) {
        std::string out;
        ASSERT_TRUE(DocumentPrintValue(k.name, k.number, p, "F/1", 10, false, out)) << k.name;
        EXPECT_EQ(out, k.value) << k.number << " " << k.name;
    }
    std::string out;
    EXPECT_FALSE(DocumentPrintValue("Inne", "10", p, "", 0, false, out));
    ASSERT_TRUE(DocumentPrintValue("NettoBrutto", "10", p, "", 0, true, out));
    EXPECT_EQ(out, "BRUTTO");
    EXPECT_EQ(DocumentSumInWords(0), "- " + qz::core::AmountInWords("zł", 0, 0));
    EXPECT_EQ(DocumentSumInWords(12.5), qz::core::AmountInWords("zł", 0, 12.5));
}
