#pragma once
// The goods catalogue's functions beyond its list and editor: the lines of one
// goods (receipts and issues in their own columns), the pivot source of all
// lines, the stock commands through the analytics, reports 180 (current stock)
// and 185 (goods list), the import of missing goods from another Kontab.db and
// the export of the active view to "KontaMag.xlsx" / "KontaMag.xls".
//
// The catalogue window calls these; each works on the data module's cdsKontaM
// and the open year's folder and leaves the list on the goods it was on.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Value.h"
#include "platform/export/GridExport.h"
#include "platform/report/DataSource.h"
#include "platform/report/Template.h"

class QWidget;

namespace qz::data {
class ClientDataSet;
}

namespace qz::warehouse {

// --- Lines of one goods ("ZAPISY konta ") -------------------------------------------------

struct GoodsLineRow {
    int lp = 0;
    std::string dowod, data, opisVat, opis, jm;
    double cena = 0, ilosc = 0;
    double qtyIn = 0, qtyOut = 0;      // "Ilość Przychód" / "Ilość Rozchód"
    double valueIn = 0, valueOut = 0;  // "Przychód" / "Rozchód"
};
// The lines of Notym.db of the year folder with SYMBTOW = symbol, by DATA and
// DOWOD; a document beginning "10" is an issue, every other a receipt.
std::vector<GoodsLineRow> GoodsLines(const std::string& yearFolder, const std::string& symbol);
// The backstage tab caption for the goods.
std::string GoodsLinesCaption(const std::string& symbol, const std::string& name);
// The lines view as a grid (columns "Lp", "Dowód", "Data", "Cena", "VAT", "Opis",
// "JM", "Ilość Przychód", "Ilość Rozchód", "Przychód", "Rozchód").
qz::xport::GridTable GoodsLinesTable(const std::vector<GoodsLineRow>& rows);
// Opens the lines of the goods the list is on: "Brak danych w wybranym okresie. \r"
// (caption "Informacja !") when there are none. Returns the rows.
std::vector<GoodsLineRow> ShowGoodsLines(const std::string& symbol);
// The pivot source: the year's saved lines (cdsNotyM.xml) loaded into the data
// module's cdsNotyAnaliza filtered to lines with a goods symbol; false with
// "Brak zbioru : ..." when the file cannot be read.
bool LoadGoodsAnalysis();
// The pivot's warning when its tab is chosen.
void WarnAnalysisSnapshot();

// --- Stock commands through the analytics ------------------------------------------------------

// The analytics window (TOAnalitM), supplied by the program once it exists: it
// runs over AccountFrom..AccountTo and DateFrom..DateTo of the working context,
// at once when RunAnalysisAtOnce is set.
void SetGoodsAnalytics(std::function<void()> openAnalytics);
bool GoodsAnalyticsAvailable();
// "&Aktualizuj stany kont", "&Obroty konta" (for `symbol`) and report 150 from
// the menu: the range, the period, then the analytics. False when not run.
bool RefreshAllStock();
bool GoodsTurnover(const std::string& symbol);
bool OpenAnalytics150();

// --- Reports 180 and 185 ----------------------------------------------------------------------

// The goods of report 180: STANP or STANR other than 0, by symbol.
qz::report::TableDataSource GoodsReportRows(qz::data::ClientDataSet& goods, bool onlyWithStock);
qz::report::ReportTemplate GoodsReportTemplate(int code);  // 180 or 185, data source "Towary"
bool GoodsReportValue(int code, std::string_view name, qz::db::Value& value);
// Report 180: the notice, the no-data message or the preview. False when nothing was printed.
bool PrintGoodsStock180(QWidget* parent = nullptr);
// Report 185: the whole list by symbol.
bool PrintGoodsList185(QWidget* parent = nullptr);

// --- Import ("Importuj konta") ----------------------------------------------------------------

// A source symbol as it is imported: folded to ASCII capitals, only "-", 0-9 and
// A-Z kept, padded with "-" to 5 characters ("ab" gives "AB---").
std::string ImportedGoodsSymbol(const std::string& raw);
struct GoodsImportResult {
    bool refused = false;  // the own year folder, or nothing chosen
    bool failed = false;   // stopped by an error (goods imported before it stay)
    int added = 0;
};
// Appends the source's goods whose symbol Kontab.db of `yearFolder` lacks; existing
// symbols stay unchanged. The own year folder is refused ("Import z bieżącej tabeli
// niedozwolony.\rZmień folder"); an error stops the import with its message.
// Texts are cleaned as the importers clean them (every control character a blank);
// a price that is not finite or is 10^13 zł or more once rounded stops the import
// naming its row (ImportedPriceRefusal), and nothing is added.
GoodsImportResult ImportGoods(const std::string& sourceFile, const std::string& yearFolder);
std::string ImportedPriceRefusal(int row, const std::string& symbol, double price, const std::string& sourceFile);
// The command: the open dialog in MAG\, the import, cdsKontaM reopened and sorted,
// "Import kont zakończony.".
GoodsImportResult RunGoodsImport();

// --- Export -------------------------------------------------------------------------------------

// "Eksportuj do Excela" / "Eksportuj do Excela 97 -2003" of the active view's grid:
// the save dialog in MAG\Dokumenty proposing "KontaMag.xlsx" or "KontaMag.xls",
// the file name upper-cased, written, then opened. False when not written.
bool ExportGoodsView(const qz::xport::GridTable& table, bool xls);

}  // namespace qz::warehouse
