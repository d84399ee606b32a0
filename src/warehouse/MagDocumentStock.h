#pragma once
// The document rules applied to the data module's datasets for the document in
// hand (CurrentDocumentNumber): the header's totals recomputed from its lines,
// its own quantities taken out of the goods catalogue while it is edited, and
// booked back (issues cut to the stock) when it is saved.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "warehouse/MagDocumentRules.h"

namespace qz::warehouse {

// The rates of the open year from Param.db (the defaults of the year when the
// row cannot be read).
YearVatRates OpenYearVatRates();

// Sums the lines of the document in hand into the focused header: the ten rate
// columns, SUMAD and BRUTTO (posted); DocumentSum and DocumentGross follow.
// "Brak stawki VAT w bazie kont." is shown once when a code has no column.
DocumentTotals ComputeDocumentTotals();

// Opening an editable document: numbers its lines from 1, dates them with the
// document date, takes their quantities out of the goods' STANP (receipts) or
// STANR (issues) and gives each line the name and VAT code of its goods. A
// symbol of more than 4 characters missing from the catalogue gets a goods row
// (told with "Informacja"); a shorter one is reported as wrong. Nothing is
// written: the lines are stored with the document's save. Returns the number of lines.
int TakeBackStock();

// Saving: books the lines' quantities into the catalogue (issues of goods cut
// to the stock with the stock message), numbers the lines, then recomputes the
// header's totals from the saved quantities (returned in `totals`).
// `negativeStock` is set when an issue met a negative stock. Lines whose goods
// has left the catalogue are not touched (CheckDocument reports them before
// this runs).
struct StockSaveResult {
    int lineCount = 0;
    int goodsLineCount = 0;
    bool negativeStock = false;
    int cutLines = 0;
    DocumentTotals totals;
};
StockSaveResult BookDocumentStock();

// The first line of the document whose goods symbol is not in the catalogue
// (empty when every goods line is found).
std::string FirstLineWithMissingGoods();

// --- Price layers ------------------------------------------------------------------------

// The goods lines of the year from the lines dataset, as the price layers count
// them (the group is the number's first two digits): those of document `number`
// and every other one. Lines
// of services are left out; `bookedOnly` keeps only the other lines of booked
// documents. `own` are the document's lines as the form holds them, `stored`
// as the table does.
struct LayerLines {
    std::vector<LayerLine> others, own;
    std::vector<LayerLine> stored;  // the document's own lines as Notym.db holds them
};
// Judged on the table as it is (not on the reading an open form keeps), only
// the stored lines of the goods the document touches are read, through the
// lines' indexes: those of its lines, of its stored lines and `alsoSymbol`
// (goods a line is moved to), which is every layer a change of the document
// can move.
LayerLines CollectLayerLines(const std::string& number, bool bookedOnly = false, const std::string& alsoSymbol = {});
// The document's lines as Notym.db holds them.
std::vector<LayerLine> StoredLayerLines(const std::string& number);
// While an instance lives (the document form holds one), the lines of the year
// as Notym.db stores them are read once, at the first check that needs them, and
// every further check of the form's fields weighs its change on that reading:
// nothing stores a line of the year while the form is open (its own lines wait
// for its save), and reading a large year at every price or quantity kept the
// operator's Enter waiting. Services are still left out as the catalogue has
// them at each check. The check of the document's save reads the table.
class StoredLinesReading {
public:
    StoredLinesReading();
    ~StoredLinesReading();
    StoredLinesReading(const StoredLinesReading&) = delete;
    StoredLinesReading& operator=(const StoredLinesReading&) = delete;

private:
    bool owner_ = false;
};
// "Uwaga !" with the shortage's text; for an issue line without a price and no
// layer at it, the message that no layer holds goods at that price.
void ShowLayerShortage(const LayerShortage& s);
// One line of the document in hand (IDNOTY `id`) changed to `price` and
// `quantity` (and to the goods `symbol` when one is given), or removed: the
// layer it would take below zero against the document as stored, if any. Only
// the layers the line leaves or enters count, and the shortage names the line.
// Nothing is shown or changed.
std::optional<LayerShortage> LineChangeShortage(int id, double price, double quantity, bool removed,
                                                const std::string& symbol = {});
// The same on the lines already collected for the document in hand (several
// changes of one line weighed on one reading of the table).
std::optional<LayerShortage> LineChangeShortage(const LayerLines& lines, int id, double price, double quantity,
                                                bool removed, const std::string& symbol = {});
// What a save will do with the document in hand: whether it books it, and the
// quantities (by IDNOTY) its lines keep once issues are cut to the stock.
struct SaveForecast {
    bool booked = false;
    std::map<int, double> quantities;
};
// The whole document in hand as it is to be stored, against Notym.db; a
// document that was stored booked or that the save books is also judged on
// the booked documents' lines alone, as booking from the list is. The message
// is shown for a shortage.
std::optional<LayerShortage> CheckDocumentLayers(const SaveForecast& forecast = {});
// A service made goods again: its lines of the year (those of a document open
// in the form as the form holds them) counted as goods, the first layer they
// take below zero, if any. (Goods made a service leave the layers, which takes
// none below zero.)
std::optional<LayerShortage> ServiceToGoodsShortage(const std::string& symbol);

}  // namespace qz::warehouse

namespace qz::warehouse {

// What the form's header fields hold when the document is checked and saved.
struct DocumentEntry {
    std::string dayText;        // the day of issue as typed ("05")
    std::string vatDateField;   // cxData2 in the display order
    std::string contractor;     // the contractor symbol
    std::string invoice;        // the invoice number (DFAKTZ)
    std::string description;    // TEKST
    bool invoiceFieldEnabled = true;
    std::optional<int> counter; // the counter's position: NRPZWZ
};

// The checks run before saving and before the printout. `refused` keeps the
// form open (a missing day, a VAT date out of range: the entry's date fields
// are put back as the messages say); `duplicateInvoice` tells that the
// contractor's invoice number belongs to another document; `missingGoods`
// names a line whose goods has left the catalogue (reported, form kept open).
struct DocumentCheck {
    enum class Focus { None, Day, VatDate, Lines };
    bool refused = false;
    Focus focus = Focus::None;  // where a refusal leaves the focus
    bool duplicateInvoice = false;
    std::string missingGoods;
    std::string vatDateIso;
};
DocumentCheck CheckDocument(DocumentEntry& entry);

// Saves the editable document in hand: the check (refused: nothing saved),
// stock booked, the header written (text, booked flag, sums, dates, operator,
// counters, contractor columns by group), the contractor's last date, the
// invoice link, then every changed dataset applied, and the year's last
// document raised by the document's number and stored date (a day moved later).
// Returns false when the document stays open.
bool SaveDocument(DocumentEntry& entry, DocumentCheck* check = nullptr);

}  // namespace qz::warehouse
