#pragma once
// The content of the document printout (report 100): one summary row per VAT
// letter of the lines (the rows of Rejkp.db) and the values the template asks
// for by name. With gross prices every value, sum and word of the printout is
// gross; with net prices net.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/TableDef.h"
#include "platform/db/Value.h"
#include "platform/report/Template.h"
#include "warehouse/MagDocumentRules.h"

class QWidget;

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

// --- The printout ----------------------------------------------------------------------

// Rejkp.db, the work table of the rate rows, created anew for each printout in
// the company folder (primary index on SYMBOL).
inline constexpr const char* kRateWorkTable = "Rejkp.db";
qz::db::TableDef RateWorkLayout();

// One line of the document as the printout reads it ("cdsNoty").
struct DocumentPrintLine {
    int lp = 0;
    std::string name, unit;  // NAZWA, JM
    double price = 0, quantity = 0;
    double net = 0, vat = 0, gross = 0;  // CNETTO, CVAT, CBRUTTO
    std::string vatCode, note, letter, date;  // OPISVAT, OPIS, SYMBVAT, DATA
};

// Everything report 100 prints apart from the template.
struct DocumentPrintData {
    std::string documentNumber;
    std::string invoice;  // DFAKTZ
    PrintParties parties;
    std::vector<DocumentPrintLine> lines;  // in LP order
    std::vector<RateRow> rateRows;         // as read back from Rejkp.db
    bool pricesGross = false;
    bool dateOrderIsYmd = false;
    std::string dateSeparator = "-";
    // The values every warehouse printout answers.
    std::string programTitle, companyCity, printDate, companyShortName;
};

// The sum the printout carries: of the lines' net values, or of their gross
// values when prices are gross (rounded to grosze).
double PrintedSum(const DocumentPrintData& data);

// Report 100: the document title with its invoice number, date and place,
// seller and buyer boxes, the column captions, one row per line (a long name
// wraps inside its column), the sum with one row per rate row under it, the
// closing sum and the sum in words. With gross prices the value column, the
// sums and the rate rows carry gross values.
qz::report::ReportTemplate DocumentTemplate100(const DocumentPrintData& data);

// The value handler of report 100 over the data: the named values above plus
// the rate rows' values the template asks for.
void DocumentReportValue100(const DocumentPrintData& data, const std::string& name, qz::db::Value& value);

// Shows report 100 over the data in the preview (or the preview hook).
void ShowDocumentPrintout(const DocumentPrintData& data, QWidget* parent);

// The click of "&Drukuj" on the document form: the document's checks (a
// refused check prints nothing, its messages shown), Rejkp.db created anew and
// filled with the document's rate rows (a failure shows the two messages and
// prints nothing), ReportCode 100, then the preview titled with the printout's
// title, from which the operator prints. `entry` holds the form's header
// fields; the check may put back the day and the VAT date. True when the
// preview was shown.
struct DocumentEntry;
bool PrintWarehouseDocument(DocumentEntry& entry, QWidget* parent);

// The lines of the document in hand, in LP order, with their computed values.
std::vector<DocumentPrintLine> CurrentDocumentPrintLines();

// The parties of the document in hand: the own company (its two name fields
// joined by a blank, the second left out when empty), and the contractor of
// `contractorSymbol` (empty for the opening balance, group 0) from the working
// context's contractor values, read from the contractor list when the context
// holds another contractor's.
PrintParties CurrentPrintParties(const std::string& contractorSymbol);

}  // namespace qz::warehouse
