/*
 * Serves the goods catalogue with line listings, stock recalculation, two printed lists, an import
 * and a spreadsheet export. The reading functions build plain rows or grid tables, while the
 * commands go through the shared data module and the warehouse context, where they leave the
 * account range, period and report code for the analytics and report code to pick up. Pending
 * edits of the goods dataset are stored before its rows are printed or the table behind it is
 * written to directly. The import works on the table files inside one write unit, and the command
 * around it then reopens the dataset so the list shows the new rows. The analytics window is
 * reached only through a callback that has to be registered first.
 */
#include "warehouse/GoodsExtras.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "core/YearPrepFrame.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "platform/os/TableText.h"
#include "platform/os/Text.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
#include "shared/CsvSplit.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::data::ClientDataSet;
using qz::db::Value;

// --- Lines of one goods -----------------------------------------------------------------------

std::vector<GoodsLineRow> GoodsLines(const std::string& yearFolder, const std::string& symbol) {
    std::vector<GoodsLineRow> rows;
    // A year folder without the lines table gives an empty list, not an error, so callers see the
    // same result as for goods with no movements.
    if (!qz::db::Table::Exists(yearFolder, files::Lines)) return rows;
    qz::db::Table t;
    t.Open(yearFolder, files::Lines);
    for (t.First(); !t.Eof(); t.Next()) {
        // The comparison is exact, letter case included, and the whole table is walked because no
        // index or filter is set.
        if (t.FieldByName("SYMBTOW").AsString() != symbol) continue;
        GoodsLineRow r;
        r.lp = static_cast<int>(t.FieldByName("LP").AsInt());
        r.dowod = t.FieldByName("DOWOD").AsString();
        r.data = t.FieldByName("DATA").AsString();
        r.cena = t.FieldByName("CENA").AsDouble();
        r.ilosc = t.FieldByName("ILOSC").AsDouble();
        r.opis = t.FieldByName("OPIS").AsString();
        r.opisVat = t.FieldByName("OPISVAT").AsString();
        r.jm = t.FieldByName("JM").AsString();
        // The value is rounded per line, before anything could sum it: 1.234 units at 3.20 make
        // 3.9488, stored as 3.95.
        const double value = qz::core::RoundAmount(-2, r.ilosc * r.cena);
        // Only the first two characters decide the direction. A DOWOD shorter than that, even an
        // empty one, fails the test and counts as a receipt. The pair of fields for the other
        // direction keeps its zeros from the struct.
        if (r.dowod.substr(0, 2) == "10") {
            r.qtyOut = r.ilosc;
            r.valueOut = value;
        } else {
            r.qtyIn = r.ilosc;
            r.valueIn = value;
        }
        rows.push_back(std::move(r));
    }
    // DATA is compared as text, with DOWOD deciding within one date. The sort is stable, so lines
    // of the same document stay in the order the table gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const GoodsLineRow& a, const GoodsLineRow& b) {
        return a.data != b.data ? a.data < b.data : a.dowod < b.dowod;
    });
    return rows;
}

std::string GoodsLinesCaption(const std::string& symbol, const std::string& name) {
    // The name is cut to 48 characters, not bytes, so a Polish letter at the edge is not split;
    // the symbol is shown whole.
    return "Zapisy dla symbolu : " + symbol + " - " + qz::os::LeftChars(name, 48) +
           "                     <Esc> lub kliknij w zakładkę / Plan kont / aby wrócić do głównego okna";
}

qz::xport::GridTable GoodsLinesTable(const std::vector<GoodsLineRow>& rows) {
    qz::xport::GridTable t;
    // The cells of each row below are pushed by position, so a change to this list needs the same
    // change there.
    t.captions = {"Lp", "Dowód", "Data", "Cena", "VAT", "Opis", "JM",
                  "Ilość Przychód", "Ilość Rozchód", "Przychód", "Rozchód"};
    // A numeric cell carries both the raw number and its formatted text, so a consumer can
    // calculate with one and display the other.
    auto num = [](double v, int decimals) {
        qz::xport::GridCell c;
        c.numeric = true;
        c.number = v;
        c.text = qz::os::FormatAmount(v, decimals);
        return c;
    };
    auto text = [](const std::string& s) {
        qz::xport::GridCell c;
        c.text = s;
        return c;
    };
    for (const auto& r : rows) {
        qz::xport::GridCell lp;
        lp.text = std::to_string(r.lp);
        lp.numeric = lp.integer = true;
        lp.number = r.lp;
        // Prices and values get 2 decimals and quantities 3. A receipt therefore shows its amounts
        // in the first column of each pair and zeros in the second.
        t.rows.push_back({lp, text(r.dowod), text(r.data), num(r.cena, 2), text(r.opisVat), text(r.opis), text(r.jm),
                          num(r.qtyIn, 3), num(r.qtyOut, 3), num(r.valueIn, 2), num(r.valueOut, 2)});
    }
    return t;
}

std::vector<GoodsLineRow> ShowGoodsLines(const std::string& symbol) {
    auto rows = GoodsLines(YearFolder(), symbol);
    // The message only informs: the empty vector is still returned, and the caller decides whether
    // to open a view on it.
    if (rows.empty()) qz::core::ShowInformation("Informacja !", "Brak danych w wybranym okresie. \r");
    return rows;
}

bool LoadGoodsAnalysis() {
    TdmMain& dm = AppDataModule();
    const std::string name = dm.cdsNotyM.Name();
    try {
        // The name is looked up without regard to letter case, so the file is found even where the
        // file system tells cases apart.
        const std::string path = qz::os::FindFileNoCase(YearFolder(), name + ".xml");
        // Throwing here leads a missing file to the same warning as an unreadable one. It happens
        // before Close, so data loaded earlier stays in place when the file is absent.
        if (path.empty()) throw std::runtime_error("missing");
        dm.cdsNotyAnaliza.Close();
        dm.cdsNotyAnaliza.LoadFromFile(path);
        // Lines without a goods symbol have no row to belong to in a pivot by symbol, so they are
        // filtered out; they remain in the loaded dataset.
        dm.cdsNotyAnaliza.SetFilter("[SYMBTOW] <> ''");
        dm.cdsNotyAnaliza.SetFiltered(true);
        return true;
    } catch (const std::exception&) {
        qz::core::ShowWarning("Uwaga !", "Brak zbioru : " + name + ".xml" + "\r" +
                                             "Zamknij program i uruchom ponownie aby utworzyć szukany plik.");
        return false;
    }
}

void WarnAnalysisSnapshot() {
    qz::core::ShowWarning("Uwaga !",
                          "Analiza pokazuje stan po ostatnim zamknięciu programu\ri nie obejmuje świeżo wprowadzonych "
                          "zmian.\r\rZignoruj komunikat - jeżeli nie było zmian.\rAby odświeżyć zapisy, zamknij program "
                          "i uruchom ponownie.");
}

// --- Stock commands ------------------------------------------------------------------------------

namespace {
// The callback lives in a function-local static, created on first use, so it can be registered
// from anywhere without depending on the initialisation order of other globals.
std::function<void()>& Analytics() {
    static std::function<void()> f;
    return f;
}
// Shared path of the stock commands. The account range goes into the context before the period is
// asked, while the report code and the run-at-once flag are set only after the period is accepted.
// The callback takes no arguments and finds all of this in the context.
bool RunAnalytics(const std::string& from, const std::string& to, bool atOnce) {
    if (!Analytics()) return false;
    WarehouseContext& c = Mag();
    c.AccountFrom = from;
    c.AccountTo = to;
    if (!AskMagPeriod("OBROTY za okres Od ... Do")) return false;
    c.ReportCode = 150;
    c.RunAnalysisAtOnce = atOnce;
    Analytics()();
    // The flag is cleared as soon as the callback returns, so the callback has to read it during
    // the call. Left set, it would make a later opening of the analytics run at once as well.
    c.RunAnalysisAtOnce = false;
    return true;
}
}  // namespace

// Passing an empty function withdraws the analytics: GoodsAnalyticsAvailable turns false and the
// three commands below return false without asking for a period.
void SetGoodsAnalytics(std::function<void()> openAnalytics) { Analytics() = std::move(openAnalytics); }
bool GoodsAnalyticsAvailable() { return static_cast<bool>(Analytics()); }
bool RefreshAllStock() { return RunAnalytics("", "ZZZZZZZZZZZZZZZ", true); }
// One symbol serves as both ends of the range. An empty one is turned away first, since an empty
// lower end is what the whole-catalogue commands use.
bool GoodsTurnover(const std::string& symbol) { return !symbol.empty() && RunAnalytics(symbol, symbol, true); }
bool OpenAnalytics150() { return RunAnalytics("", "ZZZZZZZZZZZZZZZ", false); }

// --- Reports 180 and 185 ----------------------------------------------------------------------

qz::report::TableDataSource GoodsReportRows(ClientDataSet& goods, bool onlyWithStock) {
    // The column names here and the values passed to AddRow match by position, and the report
    // template refers to these names.
    qz::report::TableDataSource s({"SYMBOL", "NAZWA", "JM", "VAT", "CENA", "STANP", "STANR", "STAN"});
    // Filter and sort order are changed on a clone, so the list on screen keeps its own filter,
    // order and current row.
    auto k = goods.CloneCursor();
    k->SetFiltered(false);
    k->SetIndexFieldNames("SYMBOL");
    for (k->First(); !k->Eof(); k->Next()) {
        const double p = k->FieldByName("STANP").AsFloat(), r = k->FieldByName("STANR").AsFloat();
        // A row is dropped only when both turnovers are zero. Goods with 5 received and 5 issued
        // are still listed, with a stock of 0.
        if (onlyWithStock && p == 0 && r == 0) continue;
        // The last value is not read from the dataset but worked out: STANP 12.5 and STANR 4.25
        // give STAN 8.25. Rounding to four decimals removes the binary remainder a subtraction of
        // doubles can leave.
        s.AddRow({Value(k->FieldByName("SYMBOL").AsString()), Value(k->FieldByName("NAZWA").AsString()),
                  Value(k->FieldByName("JM").AsString()), Value(k->FieldByName("VAT").AsString()),
                  Value(k->FieldByName("CENA").AsFloat()), Value(p), Value(r),
                  Value(qz::core::RoundAmount(-4, p - r))});
    }
    return s;
}

qz::report::ReportTemplate GoodsReportTemplate(int code) {
    qz::report::ReportTemplate t;
    // Every code other than 180 gets the layout of 185, here and in the branch below.
    t.name = code == 180 ? "WDR180" : "WDR185";
    auto& h = t.PageHeader(24);
    h.Text(0, 0, 95, 5, "NIP : [NIPUPar]");
    h.Text(95, 0, 95, 5, "[MiastoWDR], [DataWydr]").Right();
    h.Text(0, 5, 190, 5, "[NazwaUPar1]").Bold();
    h.Text(0, 10, 190, 5, "[AdresUPar]");
    h.Text(0, 16, 15, 6, "[NrWDR]").Bold().Size(10);
    h.Text(15, 16, 175, 6, "[OPISWDR]").Size(10);
    // The band is bound to its rows by the name "Towary", which must equal the one given to
    // SetDataSource in Preview and the prefix in the field expressions.
    auto& m = t.Master("Towary", 5);
    m.Text(0, 0, 10, 5, "[Line]").Right().Frame();
    m.Text(10, 0, 30, 5, "[Towary.\"SYMBOL\"]").Frame();
    if (code == 180) {
        // Each heading width has to agree with the offsets of the cells below it. After 10 and 30
        // the name starts at 40, its 70 puts JM at 110, then 122, 144 and 166 follow, and the last
        // 24 closes the row at 190, the width of the page header.
        t.ColumnHeader(6).Row(0, 0, 6,
                              {{10, "Lp"}, {30, "Symbol"}, {70, "Nazwa"}, {12, "JM"}, {22, "Przychód"},
                               {22, "Rozchód"}, {24, "Stan"}},
                              qz::report::kFrameAll, true);
        m.Text(40, 0, 70, 5, "[Towary.\"NAZWA\"]").Frame();
        m.Text(110, 0, 12, 5, "[Towary.\"JM\"]").Frame();
        m.Text(122, 0, 22, 5, "[Towary.\"STANP\"]").Number("# ##0.000").Right().Frame();
        m.Text(144, 0, 22, 5, "[Towary.\"STANR\"]").Number("# ##0.000").Right().Frame();
        m.Text(166, 0, 24, 5, "[Towary.\"STAN\"]").Number("# ##0.000").Right().Frame();
    } else {
        // The columns of stock give way to VAT and price, and the name widens to 100 so that the
        // row still adds up to 190.
        t.ColumnHeader(6).Row(0, 0, 6, {{10, "Lp"}, {30, "Symbol"}, {100, "Nazwa"}, {12, "JM"}, {12, "VAT"}, {26, "Cena"}},
                              qz::report::kFrameAll, true);
        m.Text(40, 0, 100, 5, "[Towary.\"NAZWA\"]").Frame();
        m.Text(140, 0, 12, 5, "[Towary.\"JM\"]").Frame();
        m.Text(152, 0, 12, 5, "[Towary.\"VAT\"]").Frame();
        m.Text(164, 0, 26, 5, "[Towary.\"CENA\"]").Number("# ##0.00").Right().Frame();
    }
    auto& f = t.PageFooter(6);
    f.Text(0, 1, 120, 5, " Druk : [DataWydr]  [SystemPar] ");
    f.Text(120, 1, 70, 5, "Strona [Page] z [TotalPages]").Right();
    return t;
}

bool GoodsReportValue(int code, std::string_view name, Value& value) {
    // Values common to the warehouse reports are tried first, so a name answered there never
    // reaches the cases below. An unknown name returns false and leaves the value as it was.
    if (MagCommonReportValue(name, value)) return true;
    const WarehouseContext& c = Mag();
    if (qz::os::EqualNoCase(name, "NrWDR")) {
        value = Value(std::to_string(code));
    } else if (qz::os::EqualNoCase(name, "OPISWDR")) {
        value = Value(code == 180 ? "LISTA  TOWARÓW-USŁUG - STANY  BIEŻĄCE  za " + c.CurrentYearText + " r."
                                  : "LISTA  TOWARÓW-USŁUG za " + c.CurrentYearText + " r.");
    } else {
        return false;
    }
    return true;
}

namespace {
bool Preview(int code, qz::report::TableDataSource& rows, QWidget* parent) {
    Mag().ReportCode = code;
    qz::report::Report r(GoodsReportTemplate(code));
    // The report receives the address of the rows, so they have to outlive the preview; both
    // callers keep them in a local variable until this function returns.
    r.SetDataSource("Towary", &rows);
    r.SetValueHandler([code](const std::string& n, Value& v) { GoodsReportValue(code, n, v); });
    r.ShowPreview(parent);
    return true;
}
// An edit still open is posted first, because only posted changes are counted and stored. The
// dataset must be active, which each caller checks. Storing may leave changes pending, so a caller
// that depends on it has to look at ChangeCount again.
void ApplyGoods(ClientDataSet& goods) {
    if (goods.State() != qz::data::DataSetState::Browse) goods.Post();
    if (goods.ChangeCount() > 0) StoreUnit({&goods});
}
}  // namespace

bool PrintGoodsStock180(QWidget* parent) {
    ClientDataSet& goods = AppDataModule().cdsKontaM;
    if (!goods.Active()) return false;
    qz::core::ShowInformation(
        "INFORMACJA",
        "Stany można drukować za dowolny miesiąc ale należy to poprzedzić\rwyborem miesiąca i wydrukiem analityki "
        "(WDR 150)za ten okres.\rNa koniec wybierz analitykę za ostatni miesiąc rozliczeniowy aby odświeżyć bieżące "
        "stany kont.");
    ApplyGoods(goods);
    auto rows = GoodsReportRows(goods, true);
    // The check comes before the preview, so goods without any turnover bring up the explanation
    // instead of an empty page.
    if (rows.RecordCount() == 0) {
        qz::core::ShowWarning(
            "Uwaga !",
            "Brak danych do wydruku.\rSprawdź czy analityka była wykonywana za okres wcześniejszy niż ostatni miesiąc "
            "rozliczeniowy.\rDla okresów wcześniejszych niż ostatni miesiąc, program zeruje obroty.\rWybierz analitykę "
            "za ostatni miesiąc rozliczeniowy aby odświeżyć bieżące stany kont.");
        return false;
    }
    return Preview(180, rows, parent);
}

bool PrintGoodsList185(QWidget* parent) {
    ClientDataSet& goods = AppDataModule().cdsKontaM;
    if (!goods.Active()) return false;
    ApplyGoods(goods);
    // Goods without turnover are included and there is no check for an empty list, so an empty
    // catalogue still goes to the preview.
    auto rows = GoodsReportRows(goods, false);
    return Preview(185, rows, parent);
}

// --- Import ----------------------------------------------------------------------------------------

std::string ImportedGoodsSymbol(const std::string& raw) { return CarriedGoodsSymbol(raw); }

namespace {
// Brings two spellings of one folder to the same text for comparison. Links and dots are resolved
// as far as the path exists, with the plain absolute path as fallback. Trailing separators are cut
// and letters upper-cased, so "Data/2024/" and "data/2024" both end in "DATA/2024". The result is
// for comparing, not for opening files.
std::string Canonical(const std::string& folder) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(std::filesystem::path(folder), ec);
    if (ec) p = std::filesystem::absolute(std::filesystem::path(folder), ec);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return qz::os::UpperCase(s);
}
}  // namespace

std::string ImportedPriceRefusal(int row, const std::string& symbol, double price, const std::string& sourceFile) {
    const std::string field = "CENA (wiersz nr " + std::to_string(row) + ", towar " + symbol + ")";
    // Infinity and NaN have no amount worth quoting, so they get their own wording, while a finite
    // price is reported as beyond the limit.
    const std::string why = std::isfinite(price) ? qz::shared::AmountBeyondLimitText(field, price)
                                                 : "Błędna cena w polu " + field + ".";
    return why + "\r\rImport kont przerwany, nie dodano żadnego konta.\rSprawdź poprawność wczytywanego zbioru : " +
           sourceFile;
}

GoodsImportResult ImportGoods(const std::string& sourceFile, const std::string& yearFolder) {
    GoodsImportResult result;
    const std::filesystem::path src(sourceFile);
    const std::string sourceFolder = src.parent_path().string();
    // Reading and appending to the same table would let the loop walk over its own new rows, so
    // the year's own folder is refused before either table is opened.
    if (Canonical(sourceFolder) == Canonical(yearFolder)) {
        qz::core::ShowWarning("Uwaga !", "Import z bieżącej tabeli niedozwolony.\rZmień folder");
        result.refused = true;
        return result;
    }
    const std::string target = qz::os::JoinPath(yearFolder, files::Goods);
    try {
        qz::db::Table source;
        source.Open(sourceFolder, src.filename().string());
        // All fields the loop reads are checked up front, so a file of another layout stops
        // through the exception before the catalogue is opened or a row is added.
        for (const char* f : {"SYMBOL", "VAT", "CENA", "NAZWA", "JM", "GRTOWUSL", "PKWIU"})
            if (source.FieldIndex(f) < 0) throw std::runtime_error(std::string("Brak pola ") + f);
        qz::db::Table goods;
        goods.Open(yearFolder, files::Goods);
        // A symbol the catalogue holds in any letter case is not added again
        // (the program compares symbols upper-cased), nor one the catalogue holds
        // in a spelling the year's carry folds to it (ŻÓŁW1 is the goods ZOLW1).
        std::unordered_set<std::string> known;
        {
            const int field = goods.FieldIndex("SYMBOL");
            goods.ForEachRowByRowId([&](const qz::db::Table::RowReader& r) {
                const std::string symbol(r.Text(field));
                known.insert(qz::os::UpperCase(symbol));
                known.insert(CarriedGoodsSymbol(symbol));
            });
        }
        // The new goods are stored as one unit, judged by the layer rule.
        qz::db::WriteUnit unit(yearFolder);
        // The table joins the unit before Begin, and Begin comes before the first Append, so every
        // new row falls inside what Rollback can undo.
        unit.Add(goods);
        unit.Begin();
        int line = 0;
        for (source.First(); !source.Eof(); source.Next()) {
            // Every source row is counted, skipped ones too, so the number in a message is the
            // row's position in the source file.
            ++line;
            const std::string symbol = ImportedGoodsSymbol(source.FieldByName("SYMBOL").AsString());
            // The insert both tests and reserves the symbol. If the source holds "ab" and later
            // "AB", both become "AB---": the first is added and the second skipped, its other
            // fields ignored. A symbol with no usable characters comes out empty and is skipped as
            // well.
            if (symbol.empty() || !known.insert(qz::os::UpperCase(symbol)).second) continue;
            // A symbol wider than the catalogue's key stops the import, naming its row.
            if (const std::string fault = GoodsSymbolWidthFault(symbol, "w wierszu nr " + std::to_string(line));
                !fault.empty()) {
                unit.Rollback();
                result.added = 0;
                result.refused = true;
                qz::core::ShowWarning("Uwaga !", fault + "\r\rImport kont przerwany, nie dodano żadnego konta.\r"
                                                         "Sprawdź poprawność wczytywanego zbioru : " + sourceFile);
                return result;
            }
            // A price no table holds to the grosz stops the import, naming its row: nothing is stored.
            const Value price = source.FieldByName("CENA");
            // An empty price is allowed and is stored as empty further down; only a price that is
            // present is judged.
            if (!price.IsNull() && !qz::shared::ImportableAmount(price.AsDouble())) {
                unit.Rollback();
                result.added = 0;
                result.refused = true;
                qz::core::ShowWarning("Uwaga !", ImportedPriceRefusal(line, symbol, price.AsDouble(), sourceFile));
                return result;
            }
            goods.Append();
            goods.SetField("SYMBOL", symbol);
            // Texts enter as the importers clean them: a control character becomes a blank.
            for (const char* f : {"VAT", "NAZWA", "JM", "GRTOWUSL", "PKWIU"}) {
                // Only text values are cleaned, so a null stays null instead of turning into an
                // empty text.
                Value v = source.FieldByName(f);
                if (v.IsText()) v = Value(qz::os::WithoutControlCharacters(v.AsString()));
                goods.SetField(f, v);
            }
            // A price enters the catalogue rounded to the grosz, as a typed one is.
            goods.SetField("CENA", price.IsNull() ? price : Value(qz::core::RoundAmount(-2, price.AsDouble())));
            // Stock starts at zero whatever the source table says, since its turnovers belong to
            // another set of documents.
            goods.SetField("STANP", 0.0);
            goods.SetField("STANR", 0.0);
            goods.Post();
            // The row id is taken after Post, when the row has been written, and handed to the
            // unit so that the row is known as new.
            unit.RecordNewRow(goods, goods.RowId());
            ++result.added;
        }
        // The check runs once all rows are in, because it judges the unit as a whole; a shortage
        // takes back every row, not just the last one.
        if (const auto shortage = UnitLayerShortage(unit, {&goods})) {
            unit.Rollback();
            result.added = 0;
            result.refused = true;
            qz::core::ShowWarning("Uwaga !", LayerShortageText(*shortage));
            return result;
        }
        unit.Commit();
    } catch (const std::exception& e) {
        result.added = 0;
        // Failed is kept apart from refused because RunGoodsImport treats them differently: a
        // refusal ends the command at once, while after a failure the list is still read again.
        result.failed = true;
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby zapisu do zbioru : " +
                                             target + "\r" +
                                             "Importować można tylko zbiory utworzone przez program do fakturowania "
                                             "lub program magazynowy.\r" +
                                             "Sprawdź poprawność wczytywanego zbioru : " + sourceFile);
    }
    return result;
}

GoodsImportResult RunGoodsImport() {
    qz::ui::FileDialogRequest req;
    req.initialFolder = Mag().MagRootFolder;
    req.fileName = files::Goods;
    req.filter = "Nazwa pliku|Kontab.db";
    req.mustExist = true;
    const auto chosen = qz::ui::Dialogs().OpenFile(req);
    if (!chosen) {
        GoodsImportResult r;
        // A cancelled dialog is reported as refused, the same as an import that was turned away,
        // so callers need only one test for it.
        r.refused = true;
        return r;
    }
    TdmMain& dm = AppDataModule();
    ClientDataSet& goods = dm.cdsKontaM;
    // Pending edits reach the table before it is written to directly, and the
    // catalogue is read again afterwards: changes that could not be stored (with
    // those they wait with) would be lost by that reading, so the import waits.
    if (goods.Active()) ApplyGoods(goods);
    if (goods.Active() && goods.ChangeCount() > 0) {
        qz::core::ShowWarning("Uwaga !", "Zmiany w bazie kont czekają na zapis.\rImport kont nie został wykonany: "
                                         "najpierw muszą zostać zapisane te zmiany.");
        GoodsImportResult refused;
        refused.refused = true;
        return refused;
    }
    const GoodsImportResult r = ImportGoods(*chosen, YearFolder());
    // A refused import has stored nothing, so the open list is left untouched and the closing
    // message is not shown.
    if (r.refused) return r;
    if (goods.Active()) {
        // The symbol is noted before Close, since the current row is lost with it. Reopening reads
        // the table anew, new goods included, and the list returns to this symbol once the order
        // is set again.
        const std::string at = goods.IsEmpty() ? std::string() : goods.FieldByName("SYMBOL").AsString();
        goods.Close();
        goods.Open();
        goods.SetIndexFieldNames("SYMBOL");
        if (!at.empty()) goods.Locate("SYMBOL", {Value(at)});
    }
    if (!r.failed) qz::core::ShowInformation("Informacja", "Import kont zakończony.");
    return r;
}

// --- Export --------------------------------------------------------------------------------------------

bool ExportGoodsView(const qz::xport::GridTable& table, bool xls) {
    qz::ui::FileDialogRequest req;
    req.initialFolder = qz::os::JoinPath(Mag().MagRootFolder, "Dokumenty");
    req.fileName = xls ? "KontaMag.xls" : "KontaMag.xlsx";
    req.filter = xls ? "Nazwa pliku|*.xls" : "Nazwa pliku|*.xlsx";
    req.defaultExtension = xls ? "xls" : "xlsx";
    const auto chosen = qz::ui::Dialogs().SaveFile(req);
    // Cancelling the dialog returns false without a message, so false alone does not tell a caller
    // that something went wrong.
    if (!chosen) return false;
    qz::xport::ExportOptions options;
    options.sheetName = "KontaMag";
    std::string path, error;
    const auto outcome =
        qz::xport::ExportToChosenFile(table, *chosen, qz::xport::ExportCase::WholeName,
                                      xls ? qz::xport::GridFormat::Xls : qz::xport::GridFormat::Xlsx, options, &path, &error);
    // Only an outright failure is announced, using the path the export reported back; any other
    // outcome except Written just returns false.
    if (outcome == qz::xport::ExportOutcome::Failed)
        qz::core::ShowWarning("Uwaga !", "Wystąpił błąd przy tworzeniu zbioru : " + path);
    return outcome == qz::xport::ExportOutcome::Written;
}

}  // namespace qz::warehouse
