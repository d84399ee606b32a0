#pragma once
// The content of the document printout (report 100): one summary row per VAT
// letter of the lines (the rows of Rejkp.db) and the values the template asks
// for by name. With gross prices every value, sum and word of the printout is
// gross; with net prices net.
#include <string>
#include <string_view>
#include <vector>

#include "warehouse/MagDocumentRules.h"

namespace qz::warehouse {

struct PrintLine {
    std::string letter;  // SYMBVAT
    double net = 0, vat = 0, gross = 0;
};
struct RateRow {
    std::string letter;                 // SYMBOL
    double net = 0, vat = 0, gross = 0; // LICZBA1..3
    std::string rateText;               // TEKST1
};
// Rows in letter order; lines without a letter add nothing.
std::vector<RateRow> RateRowsOf(const std::vector<PrintLine>& lines, const YearVatRates& rates);
// The rate text of a letter: A..E from the year's rates, F " 0", G "ZW".
std::string RateTextOfLetter(std::string_view letter, const YearVatRates& rates);

// The sum in words with "zł"; a sum of 0.005 or less in absolute value is
// prefixed with "- ".
std::string DocumentSumInWords(double sum);

// The named values of report 100 (letter case ignored): the title ("WZ nr " for
// an issue, else "PZ nr "), seller and buyer (the own company sells on an
// issue, the contractor on a receipt), the invoice, the words and
// "NETTO"/"BRUTTO". False for another name.
struct PrintParties {
    std::string companyName, companyAddress, companyNip;
    std::string contractorName, contractorAddress, contractorNip;
};
bool DocumentPrintValue(std::string_view name, const std::string& documentNumber, const PrintParties& parties,
                        const std::string& invoice, double sum, bool pricesGross, std::string& out);

}  // namespace qz::warehouse
