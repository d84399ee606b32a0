#pragma once
// The bookkeeping rules of the warehouse document form, apart from its widgets
// and datasets: VAT codes (rate, letter, rate column by year), the document's
// totals per rate column, the day and VAT-date checks, the booked flag, the
// catalogue stock taken back on opening and booked again on saving, and the
// reservation of price layers by issue lines. The form feeds them plain values
// and writes the results into its datasets, so the tests reach every rule
// without a window.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::warehouse {

// --- VAT codes ---------------------------------------------------------------------

// The year's four VAT-bearing rates from Param.db (STVAT22, STVAT07, STVAT05,
// STVAT03): 23, 8, 7, 5 from 2011, 22, 7, 6, 3 before.
struct YearVatRates {
    double r22 = 23, r07 = 8, r05 = 7, r03 = 5;
};

// The rate columns of a header: six net columns, then the four VAT columns.
enum class RateColumn { Net22, Net07, Net05, Net03, Net00, NetZw, None };
inline constexpr std::array<const char*, 6> kNetColumnNames = {"D1NETTO22", "D1NETTO07", "D1NETTO05",
                                                               "D1NETTO03", "D1NETTO00", "D1NETTOZW"};
inline constexpr std::array<const char*, 4> kVatColumnNames = {"D1VAT22", "D1VAT07", "D1VAT05", "D1VAT03"};

// The column a line of the code goes to in the year (the codes keep historical
// names: "07" is the 7 % rate, which sits in the third pair from 2011).
RateColumn RateColumnFor(std::string_view vatCode, int year);

// Rate and letter of a VAT code in the year: those of the code's rate column
// (A 22/23, C the second rate, D the third, E the fourth, F 0 %, G exempt; "17"
// is B at 17 %), so a 2010 line of "07" is C at 7 % and of "05" D at 6 %.
// `known` is false for a code without a column: the rate is then 0, the letter
// "0", and the caller shows "Brak stawki VAT w bazie kont.". "03" is known only
// before 2011.
struct VatCodeRate {
    double rate = 0;
    std::string letter;
    bool known = false;
};
VatCodeRate RateForCode(std::string_view vatCode, int year, const YearVatRates& rates);
inline constexpr const char* kMissingVatRateText = "Brak stawki VAT w bazie kont.";

// --- Totals ----------------------------------------------------------------------------

struct DocumentLineValues {
    std::string symbol;   // SYMBTOW; a line without goods counts only as a line
    std::string vatCode;  // OPISVAT
    double net = 0, vat = 0, gross = 0;  // CNETTO, CVAT, CBRUTTO (already rounded)
};
struct DocumentTotals {
    std::array<double, 6> net{};  // by RateColumn Net22..NetZw
    std::array<double, 4> vat{};  // D1VAT22..D1VAT03
    double sum = 0;               // SUMAD
    double vatSum = 0;
    double gross = 0;             // BRUTTO (exactly 0 when below half a grosz)
    int lineCount = 0;
    int linesWithoutColumn = 0;   // goods lines whose code has no column
};
// Plain sums of the rounded line values; each goods line's net (and for the
// four VAT-bearing pairs its VAT) also goes to the column of its code.
DocumentTotals SumDocumentLines(const std::vector<DocumentLineValues>& lines, int year);

// --- Dates ------------------------------------------------------------------------------

// Whether the day exists in the month of the year (29 February only in leap years).
bool DayExists(int year, int month, int day);
// Whether a VAT (settlement) date "yyyy-mm-dd" is accepted for a document of
// `documentMonth` in the data year: within the year at most one month earlier
// than the document's month (and any later day), any day of the next year, any
// December day of the previous year. An impossible date is refused.
bool VatDateAccepted(std::string_view vatDateIso, int dataYear, int documentMonth);
// The ISO date from the VAT-date field in the display order (dd-mm-yyyy or yyyy-mm-dd).
std::string VatDateFromField(std::string_view fieldText, bool dateOrderIsYmd);

// --- Decimals ----------------------------------------------------------------------------

// True when the value has at most `decimals` decimal places (checked on the value:
// 12.3401 has four).
bool HasAtMostDecimals(double value, int decimals);

// --- Booking --------------------------------------------------------------------------------

struct BookingFacts {
    int group = 0;                    // 0, 10 or 20
    bool invoiceFieldEnabled = true;
    std::string contractor, invoice;  // trimmed
    bool duplicateInvoice = false;    // the pair belongs to another document
    double documentSum = 0;
    int lineCount = 0;
    int goodsLineCount = 0;             // lines with a goods symbol and a quantity (a line cut to 0 is none)
    bool stockCutBelowZero = false;     // an issue line met a negative stock
};
struct BookingDecision {
    bool booked = true;
    bool warnMissingData = false;   // "Uzupełnij wymagane dane..." (sum not 0)
    bool warnDuplicateInvoice = false;
    bool warnNoEntries = false;
    std::string missingDataText;    // the text of the missing-data warning
};
// Whether a saved document is booked, and which warnings it gets. A missing
// contractor or invoice, a document without goods lines or a negative stock
// leaves it unbooked (lines without any goods also warn); a duplicate invoice warns (when the contractor and
// invoice are filled in) and unbooks only a document whose sum is 0.
BookingDecision DecideBooking(const BookingFacts& facts);

// --- Catalogue stock ------------------------------------------------------------------------

struct GoodsStockRow {
    double received = 0;   // STANP
    double issued = 0;     // STANR
    bool service = false;  // GRTOWUSL not "1"
};
// Takes a saved line back out of the goods' stock when its document is opened
// for editing: receipts (groups 0, 20) from STANP, issues (10) from STANR; a
// result below 0.0001 becomes 0.
void TakeBackLine(GoodsStockRow& goods, int group, double quantity);

// Books a line into the goods' stock on saving and returns the quantity saved
// in the line. Receipts add to STANP. Issues of a service add to STANR
// unchecked; issues of goods are cut to the stock on hand (received − issued at
// 4 decimals), to 0 when the stock is negative.
struct StockBooking {
    double quantity = 0;  // the line's quantity after the check
    bool cut = false;     // above the stock: the message is shown
    bool negativeStock = false;
};
StockBooking BookLine(GoodsStockRow& goods, int group, double quantity);

// --- Price layers ------------------------------------------------------------------------------

struct LayerState {
    std::string key;       // StockLayerKey of symbol and price
    double available = 0;  // Roznica: received − issued of the layer
    double reserved = 0;   // Rozchtmp
    int holderLp = 0;      // Lptmp; below 1 free
    // As the layer grid shows them (DKONTO, DCENA, DATAP, DILOSCP, DILOSCR).
    std::string symbol;
    double price = 0;
    std::string date;
    double received = 0, issued = 0;
    // Stan bież. (RoznicaCalc): the stock left after this document's line.
    double Left() const;
};
// An editable issue opens with its own lines counted back into their layers and
// reserved there: the layer's available quantity grows by the line's quantity
// and the line holds it. `lines` are (layer key, LP, quantity).
struct OwnLine {
    std::string key;
    int lp = 0;
    double quantity = 0;
    std::string symbol;  // for a layer the table lacks
    double price = 0;
};
void ReserveOwnLines(std::vector<LayerState>& layers, const std::vector<OwnLine>& lines);

enum class LayerOutcome { Taken, Cut, HeldByOther, NoLayer };
struct LayerTake {
    double quantity = 0;
    LayerOutcome outcome = LayerOutcome::Taken;
    int holderLp = 0;  // the other line's LP for HeldByOther
};
// An issue line of LP asks for a quantity at a layer: a free layer or one held
// by this line gives up to its available quantity and is reserved for the line;
// a layer held by another line gives 0. Without a layer the quantity is kept
// (the catalogue check on saving still holds it to the stock).
LayerTake TakeFromLayer(LayerState* layer, int lp, double quantity);
// A deleted line frees the layer it held.
void FreeLayerOf(std::vector<LayerState>& layers, int lp);
LayerState* FindLayer(std::vector<LayerState>& layers, std::string_view key);
// The layers of goods an issue line may take from: the goods' own layers (symbol
// compared without regard to case) with stock left, in key order.
std::vector<const LayerState*> LayersWithStock(const std::vector<LayerState>& layers, std::string_view symbol);

// --- Layer balance ------------------------------------------------------------------------------

// A price as the layers tell prices apart: rounded to the grosz, in grosze
// (2.505 and 2.51 are one layer, 251).
long long PriceInGrosze(double price);

// A goods line as the price layers count it: receipts (groups 0, 20) add to the
// layer of its symbol and price, issues (10) take from it. Service lines take
// no stock and are left out by the caller.
struct LayerLine {
    std::string symbol;
    double price = 0;
    double quantity = 0;
    int group = 0;
    int lp = 0;
    int id = 0;  // IDNOTY, to find the line again
};
// A layer a change would take below zero, and the line that does it.
struct LayerShortage {
    std::string symbol;
    double price = 0;
    // For an issue line what the layer offers it (every other line counted);
    // for a receipt line the stock the layer would be left with.
    double available = 0;
    int lp = 0;
    bool receipt = false;
};
// The first layer the document's lines take below zero. `others` are every
// other line of the year, `before` the document's lines as they are stored and
// `after` as they are to be stored. A layer counts only when the change lowers
// it, so a layer that was already below zero does not stop a change that
// leaves it as it was or raises it. With `editedId` (the IDNOTY of a line being
// edited) only the layers that line leaves or enters count, and the shortage
// names that line: an issue with what the layer holds for it, a receipt (or the
// layer the line left) with the stock the layer would be left with.
std::optional<LayerShortage> FindLayerShortage(const std::vector<LayerLine>& others,
                                               const std::vector<LayerLine>& before,
                                               const std::vector<LayerLine>& after, int editedId = 0);
// Whether a change lowers any layer, the other lines aside: a layer the change
// leaves as it was or raises can never be the shortage FindLayerShortage names,
// whatever the other lines hold, so without a lowered layer they need not be read.
// Errs on the side of "lowered" by far less than the tolerance a shortage needs.
bool LowersAnyLayer(const std::vector<LayerLine>& before, const std::vector<LayerLine>& after);
// "Brak na stanie: " symbol " cena " price " dostępne " quantity, then the
// line's LP ("Sprawdź zapis w pozycji Lp= 2") when it has one.
std::string LayerShortageText(const LayerShortage& s);


// --- Header fields ---------------------------------------------------------------------------

// Leaving the day field of the header.
struct DayFieldInput {
    std::string dayText;         // as typed
    std::string monthText;       // the month field
    std::string documentDate;    // DocumentDate "yyyy-mm-dd"
    std::string documentNumber;  // CurrentDocumentNumber
    std::string documentVatDate; // DocumentVatDate
    bool newWithoutContractor = false;  // a new document with no contractor yet
    bool invoiceShownEmpty = false;     // the invoice field is visible and empty
    int counter = 0;                    // the counter's position
    std::string yearText;               // CurrentYearText
    bool dateOrderIsYmd = false;
    std::string dateSeparator = "-";
};
struct DayFieldOutcome {
    std::string dayText, monthText, documentDate;
    bool redateLines = false;  // every line of the document takes the new date
    bool valid = true;         // false: "Błędna data. ", the day field keeps the focus
    std::optional<std::string> vatDateText;    // the VAT-date field's new text
    std::optional<std::string> invoiceNumber;  // DFAKTZ proposed for an empty invoice
};
// The day is put back from the document date when empty, becomes "01" without a
// second digit, must exist in the real calendar (29 February only in leap years);
// the opening balance stays on 1 January. An impossible day resets the date to the
// 1st of the number's month.
DayFieldOutcome LeaveDayField(const DayFieldInput& in);

// A date "yyyy-mm-dd" in the display order of the system's short date.
std::string DisplayOrder(const std::string& iso, bool dateOrderIsYmd, const std::string& separator);
// The invoice number proposed for a new document: counter "/" the year's last two digits ("17/24").
std::string ProposedInvoiceNumber(int counter, const std::string& yearText);
// The address line of a contractor: KOD, the post office (dropped when empty or
// equal to the city), MIASTO, ULICA, NRDOM and "/" NRLOK when there is a flat.
std::string ContractorAddressWithPostOffice(const std::string& kod, const std::string& postOffice,
                                            const std::string& miasto, const std::string& ulica,
                                            const std::string& nrdom, const std::string& nrlok);
// Whether `text` contains `typed` (blanks removed from `typed`), letter case ignored
// (the LIKE '%typed%' of the drop-down lists, built in code from the typed text).
bool ContainsTyped(std::string_view text, std::string_view typed);
// The start of the document numbers the invoice list shows: group, "-", month ("20-03").
std::string InvoiceListPrefix(int group, const std::string& monthText);

}  // namespace qz::warehouse
