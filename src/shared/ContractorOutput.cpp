/*
 * Prepares contractor data for printing and for grids. Reports 211 (the list of contractors) and
 * 212 (one contractor's posted entries) each consist of a layout template, a row source and header
 * values looked up by name in ContractorReportValue; the field names in template and row source
 * have to match. Posted entries are gathered by SQL from the register of each year or, for the
 * screen, from the open documents dataset. BuildContractorPivot sums documents into rows with
 * subtotals, which ContractorPivotTable turns into cells and PivotRowsShown hides or shows,
 * relying on their order.
 */
#include "shared/ContractorOutput.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::shared {

using qz::db::Value;
using qz::report::Band;
using qz::report::ReportTemplate;
using qz::xport::GridCell;
using qz::xport::GridTable;

namespace {

GridCell TextCell(std::string s) { return {std::move(s), false, false, 0}; }
GridCell NumberCell(double v) { return {qz::os::FormatAmount(v, 2), true, false, v}; }
GridCell IntCell(long long v) { return {std::to_string(v), true, true, double(v)}; }

// A field the dataset lacks reads as empty here and as 0 in Num. The const is cast away for
// FindField only; the field is just read.
std::string Str(const qz::data::ClientDataSet& ds, const char* field) {
    const auto* f = const_cast<qz::data::ClientDataSet&>(ds).FindField(field);
    return f ? f->AsString() : std::string();
}
double Num(const qz::data::ClientDataSet& ds, const char* field) {
    const auto* f = const_cast<qz::data::ClientDataSet&>(ds).FindField(field);
    return f ? f->AsFloat() : 0.0;
}

}  // namespace

std::string ContractorAddressLine(const std::string& kod, const std::string& miasto, const std::string& ulica,
                                  const std::string& nrdom, const std::string& nrlok) {
    // Empty parts still leave their blanks. With a flat the line reads "34-500 ZAKOPANE POLNA 12
    // /3"; without one it ends in a blank.
    std::string s = kod + " " + miasto + " " + ulica + " " + nrdom + " ";
    if (!nrlok.empty()) s += "/" + nrlok;
    return s;
}

std::string ContractorAddressLine(const qz::data::ClientDataSet& ds) {
    return ContractorAddressLine(Str(ds, "KOD"), Str(ds, "MIASTO"), Str(ds, "ULICA"), Str(ds, "NRDOM"),
                                 Str(ds, "NRLOK"));
}

std::string ContractorEntriesDescription(const std::string& dateFrom, const std::string& dateTo) {
    return "Wykaz dowodów zaksięgowanych w okresie od " + dateFrom + "  do " + dateTo;
}

bool ContractorReportValue(const ContractorReportValues& v, std::string_view name, Value& value) {
    // Upper case lets the templates spell a name as they like, [NipUPar] for instance. For an
    // unknown name `value` is left alone; OPISWDR is known only for report 212, whose heading
    // states a period.
    const std::string n = qz::os::UpperCase(name);
    if (n == "SYSTEMPAR") value = Value(v.programTitle);
    else if (n == "MIASTOWDR") value = Value(v.companyCity);
    else if (n == "DATAWYDR") value = Value(v.printDate);
    else if (n == "NAZWAUPAR1") value = Value(v.companyName1 + " " + v.companyName2);
    else if (n == "ADRESUPAR") value = Value(v.companyAddress);
    else if (n == "NAZWAFPAR1") value = Value(v.contractorName);
    else if (n == "ADRESFPAR") value = Value(v.contractorAddress);
    else if (n == "NIPUPAR") value = Value(v.companyNip);
    else if (n == "OPISWDR" && v.reportCode == 212) value = Value(ContractorEntriesDescription(v.dateFrom, v.dateTo));
    else return false;
    return true;
}

ReportTemplate ContractorListTemplate() {
    ReportTemplate t;
    t.name = "WDR211";
    t.page.width = 297;
    t.page.height = 210;
    Band& h = t.PageHeader(24);
    h.Text(0, 0, 138, 5, "NIP : [NipUPar]");
    h.Text(138, 0, 139, 5, "[MiastoWDR]").Right();
    h.Text(0, 5, 277, 5, "[NazwaUPar1]").Bold();
    h.Text(0, 10, 277, 5, "[AdresUPar]");
    h.Text(0, 16, 20, 6, "211").Bold().Size(10);
    h.Text(20, 16, 257, 6, "Lista kontrahentów - ( alfabetycznie wg symbolu )").Size(10);
    Band& ch = t.ColumnHeader(6);
    // The widths add up to 277, as in the page header, and the rows below must repeat them to stay
    // under their captions.
    ch.Row(0, 0, 6,
           {{12, "LP"}, {32, "Symbol"}, {70, "Nazwa skrócona"}, {28, "NIP"}, {15, "Kod"}, {40, "Miasto"},
            {50, "Ulica"}, {15, "Dom"}, {15, "Lokal"}},
           qz::report::kFrameAll, true);
    Band& m = t.Master("Kontrahenci", 5);
    m.Shade(qz::report::kLightGrey, qz::report::ShadedLines::Even);   // every second line
    double x = 0;
    // Places a cell and moves `x` on by its width, so calls must follow the column order. From 12,
    // after the line number, the symbol takes 12 to 44 and the short name 44 to 114.
    auto cell = [&](double w, const std::string& text) {
        m.Text(x, 0, w, 5, text).Frame();
        x += w;
    };
    m.Text(0, 0, 12, 5, "[Line]").Right().Frame();
    x = 12;
    cell(32, "[Kontrahenci.\"SYMBOLKL\"]");
    cell(70, "[Kontrahenci.\"NAZWASKR\"]");
    cell(28, "[Kontrahenci.\"NIP\"]");
    cell(15, "[Kontrahenci.\"KOD\"]");
    cell(40, "[Kontrahenci.\"MIASTO\"]");
    cell(50, "[Kontrahenci.\"ULICA\"]");
    cell(15, "[Kontrahenci.\"NRDOM\"]");
    cell(15, "[Kontrahenci.\"NRLOK\"]");
    Band& f = t.PageFooter(6);
    f.Text(0, 1, 180, 5, " Druk : [DataWydr]  [SystemPar] ");
    f.Text(180, 1, 97, 5, "Strona [Page] z [TotalPages]").Right();
    return t;
}

ReportTemplate ContractorEntriesTemplate() {
    ReportTemplate t;
    t.name = "WDR212";
    Band& h = t.PageHeader(36);
    h.Text(0, 0, 190, 5, "Dla :     [NAZWAFPAR1]").Bold();
    h.Text(0, 5, 190, 5, "            [ADRESFPAR]");
    h.Text(0, 11, 95, 5, "NIP : [NipUPar]");
    h.Text(95, 11, 95, 5, "[MiastoWDR]").Right();
    h.Text(0, 16, 190, 5, "[NazwaUPar1]");
    h.Text(0, 21, 190, 5, "[AdresUPar]");
    h.Text(0, 28, 15, 6, "212").Bold().Size(10);
    h.Text(15, 28, 175, 6, "[OPISWDR]").Size(10);
    // A document's sum or their total too wide for its column takes room from the
    // description.
    using enum qz::report::ColumnKind;
    // Column widths, caption widths and the positions of the row texts describe the same columns:
    // 10 + 52 puts the date at 62, 62 + 18 the document at 80, up to 166 + 24 = 190. Change them
    // together.
    t.Columns(0, {{10}, {52, Text}, {18}, {25}, {25}, {18}, {18}, {24, Amount}});
    Band& ch = t.ColumnHeader(6);
    ch.Row(0, 0, 6,
           {{10, "LP"}, {52, "Opis dowodu"}, {18, "Data"}, {25, "Dowód"}, {25, "Faktura"}, {18, "Data rejestru"},
            {18, "Termin płatności"}, {24, "Suma dowodu"}},
           qz::report::kFrameAll, true);
    Band& m = t.Master("Zapisy", 5);
    m.Shade(qz::report::kLightGrey, qz::report::ShadedLines::Even);
    m.Text(0, 0, 10, 5, "[Line]").Right().Frame();
    // The numbered TEKST fields take their meaning from ContractorEntryRows and the captions
    // above: TEKST2 is the invoice, TEKST3 the register date, TEKST4 the payment term.
    m.Text(10, 0, 52, 5, "[Zapisy.\"TEKST1\"]").Frame();
    m.Text(62, 0, 18, 5, "[Zapisy.\"DATA\"]").Frame();
    m.Text(80, 0, 25, 5, "[Zapisy.\"DOWOD\"]").Frame();
    m.Text(105, 0, 25, 5, "[Zapisy.\"TEKST2\"]").Frame();
    m.Text(130, 0, 18, 5, "[Zapisy.\"TEKST3\"]").Frame();
    m.Text(148, 0, 18, 5, "[Zapisy.\"TEKST4\"]").Frame();
    m.Text(166, 0, 24, 5, "[Zapisy.\"LICZBA1\"]").Number("# ##0.00").Right().Frame();
    Band& s = t.ReportSummary(7);
    s.Text(130, 1, 36, 5, "Razem :").Right().Bold();
    s.Text(166, 1, 24, 5, "[SUM(Zapisy.\"LICZBA1\")]").Number("# ##0.00").Right().Bold().Frame();
    Band& f = t.PageFooter(6);
    f.Text(0, 1, 120, 5, " Druk : [DataWydr]  [SystemPar] ");
    f.Text(120, 1, 70, 5, "Strona [Page] z [TotalPages]").Right();
    return t;
}

qz::report::TableDataSource ContractorListRows(qz::data::ClientDataSet& ds) {
    static const std::vector<std::string> fields = {"SYMBOLKL", "NAZWASKR", "NIP",   "KOD",
                                                    "MIASTO",   "ULICA",    "NRDOM", "NRLOK"};
    qz::report::TableDataSource rows(fields);
    // The clone keeps the cursor of `ds` in place. Nothing is sorted here, so the order by symbol
    // promised in the title of report 211 must come from the dataset.
    auto k = ds.CloneCursor();
    for (k->First(); !k->Eof(); k->Next()) {
        std::vector<Value> row;
        for (const auto& f : fields) row.push_back(Value(Str(*k, f.c_str())));
        rows.AddRow(std::move(row));
    }
    return rows;
}

std::vector<ContractorEntry> CollectContractorEntries(const std::string& companyFolder, const std::string& yearSuffix,
                                                      const std::string& registerFile, const std::string& symbol,
                                                      const std::string& dateFrom, const std::string& dateTo) {
    std::vector<ContractorEntry> out;
    // The first four characters of each date are the year, and atoi gives 0 for text that is no
    // number. Such a first date, or a period running backwards, returns no entries.
    const int fromYear = std::atoi(dateFrom.substr(0, 4).c_str());
    const int toYear = std::atoi(dateTo.substr(0, 4).c_str());
    if (fromYear <= 0 || toYear < fromYear) return out;
    const std::string table = std::filesystem::path(registerFile).stem().string();
    for (int year = fromYear; year <= toYear; ++year) {
        // A period from 2023-11-01 to 2024-02-10 opens two folders, 2023 and 2024 with
        // `yearSuffix` added. A year without a register is passed over.
        const std::string folder = qz::os::ResolvePath(companyFolder, std::to_string(year) + yearSuffix);
        if (!qz::db::Table::Exists(folder, registerFile)) continue;
        qz::db::Query q(folder);
        q.SetSQL("SELECT * FROM " + table +
                 " WHERE DSYMBOLKL = :symbol AND DATAD >= :dfrom AND DATAD <= :dto ORDER BY DATAD, NRLP");
        q.SetParam("symbol", Value(symbol));
        // Each year is asked for the whole period. The dates are compared as text, which gives the
        // right order only when written year first, as the year cut above requires.
        q.SetParam("dfrom", Value(dateFrom));
        q.SetParam("dto", Value(dateTo));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            // Only KSIEGN 1 counts as posted, the same test as in ContractorEntriesView.
            if (q.FieldByName("KSIEGN").AsInt() != 1) continue;
            ContractorEntry e;
            e.data = q.FieldByName("DATAD").AsString();
            e.dowod = q.FieldByName("DOWOD").AsString();
            e.tekst1 = q.FieldByName("TEKST").AsString();
            e.tekst2 = q.FieldByName("DFAKTZ").AsString();
            e.tekst3 = q.FieldByName("DATAR").AsString();
            e.tekst4 = q.FieldByName("DATAZ").AsString();
            e.liczba1 = q.FieldByName("SUMAD").AsDouble();
            out.push_back(std::move(e));
        }
    }
    // Each query is sorted by itself; this orders the dates across years, and being stable it
    // keeps the NRLP order within a day.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.data < b.data; });
    return out;
}

qz::report::TableDataSource ContractorEntryRows(const std::vector<ContractorEntry>& entries) {
    qz::report::TableDataSource rows({"DATA", "DOWOD", "TEKST1", "TEKST2", "TEKST3", "TEKST4", "LICZBA1"});
    for (const auto& e : entries)
        rows.AddRow({Value(e.data), Value(e.dowod), Value(e.tekst1), Value(e.tekst2), Value(e.tekst3), Value(e.tekst4),
                     Value(e.liczba1)});
    return rows;
}

// --- The entries view ---------------------------------------------------------------------

std::string ContractorEntriesCaption(const std::string& symbol, const std::string& dateFrom,
                                     const std::string& dateTo) {
    return symbol + " - Zaksięgowane zapisy w okresie od : " + dateFrom + " do : " + dateTo +
           "              <Esc> lub kliknij w zakładkę / Kontrahenci / aby wrócić do głównego ekranu.";
}

GridTable ContractorEntriesView(const qz::data::ClientDataSet& documents, const std::string& symbol,
                                const std::string& dateFrom, const std::string& dateTo) {
    GridTable t;
    // The screen's counterpart of CollectContractorEntries, limited to the documents already open.
    // The cells further down must keep the order of these captions.
    t.captions = {"Lp", "Dowód", "Data księgi", "Tekst nagłówka", "Suma dowodu", "Brutto", "Netto", "VAT",
                  "Data rej.VAT", "Faktura"};
    if (!documents.Active()) return t;
    struct Row {
        std::string data;
        std::vector<GridCell> cells;
    };
    std::vector<Row> rows;
    auto k = documents.CloneCursor();
    // Documents hidden by a filter are counted in, as the view is chosen by symbol and period
    // alone.
    k->SetFiltered(false);
    for (k->First(); !k->Eof(); k->Next()) {
        const std::string data = Str(*k, "DATAD");
        if (Str(*k, "DSYMBOLKL") != symbol || data < dateFrom || data > dateTo) continue;
        const auto* posted = k->FindField("KSIEGN");
        if (!posted || posted->AsInteger() != 1) continue;
        rows.push_back({data,
                        {IntCell(k->FieldByName("NRLP").AsInteger()), TextCell(Str(*k, "DOWOD")), TextCell(data),
                         TextCell(Str(*k, "TEKST")), NumberCell(Num(*k, "SUMAD")), NumberCell(Num(*k, "SUMBRUTTO")),
                         NumberCell(Num(*k, "SUMNETTO")), NumberCell(Num(*k, "SUMVAT")), TextCell(Str(*k, "DATAR")),
                         TextCell(Str(*k, "DFAKTZ"))}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.data < b.data; });
    for (auto& r : rows) t.rows.push_back(std::move(r.cells));
    return t;
}

// --- The pivot ------------------------------------------------------------------------------

ContractorPivot BuildContractorPivot(qz::data::ClientDataSet& d) {
    // Amounts are summed in whole grosze, so that a total always equals its rows.
    struct Sums {
        // In each pair SUMAD comes first and SUMBRUTTO second.
        std::map<std::string, std::pair<long long, long long>> byMonth;
        std::pair<long long, long long> total{0, 0};
        void Add(const std::string& month, long long sumad, long long brutto) {
            // Month and total grow together, so the total equals the sum of the months.
            for (auto* c : {&byMonth[month], &total}) {
                c->first += sumad;
                c->second += brutto;
            }
        }
    };
    using Key = std::tuple<std::string, std::string, std::string>;   // contractor, group, document
    // One pass fills four levels of sums. The key order of `docs` puts the documents of a
    // contractor, and within it of a group, side by side; the subtotals below depend on that.
    std::map<Key, Sums> docs;
    std::map<std::pair<std::string, std::string>, Sums> perGroup;
    std::map<std::string, Sums> perContractor;
    Sums grand;
    std::set<std::string> months;
    // Rounds instead of cutting: 0.29 * 100 comes out just below 29, and a cast would give 28.
    const auto grosze = [](double v) { return std::llround(v * 100.0); };
    // Moves the cursor of `d` itself and leaves it at the end.
    for (d.First(); !d.Eof(); d.Next()) {
        const std::string contractor = Str(d, "DSYMBOLKL");
        if (contractor.empty()) continue;
        const std::string month = Str(d, "MCREJ");
        const long long sumad = grosze(Num(d, "SUMAD")), brutto = grosze(Num(d, "SUMBRUTTO"));
        const std::string group = Str(d, "GrDow");
        months.insert(month);
        // Records sharing contractor, group and document number become one row.
        docs[{contractor, group, Str(d, "DOWOD")}].Add(month, sumad, brutto);
        perGroup[{contractor, group}].Add(month, sumad, brutto);
        perContractor[contractor].Add(month, sumad, brutto);
        grand.Add(month, sumad, brutto);
    }
    auto row = [](PivotRowKind kind, const std::string& contractor, const std::string& group,
                  const std::string& dowod, const Sums& sums) {
        ContractorPivotRow r;
        r.kind = kind;
        r.contractor = contractor;
        r.group = group;
        r.dowod = dowod;
        for (const auto& [m, c] : sums.byMonth) r.byMonth[m] = {c.first / 100.0, c.second / 100.0};
        r.total = {sums.total.first / 100.0, sums.total.second / 100.0};
        return r;
    };
    ContractorPivot p;
    p.months.assign(months.begin(), months.end());
    for (auto it = docs.begin(); it != docs.end();) {
        const auto& [contractor, group, dowod] = it->first;
        p.rows.push_back(row(PivotRowKind::Document, contractor, group, dowod, it->second));
        const auto next = std::next(it);
        // A group ends also with its contractor, since the next one may have a group of the same
        // name. Documents 1 and 2 in group A and 3 in group B give 1, 2, total A, 3, total B,
        // contractor total.
        const bool groupEnds = next == docs.end() || std::get<0>(next->first) != contractor ||
                               std::get<1>(next->first) != group;
        const bool contractorEnds = next == docs.end() || std::get<0>(next->first) != contractor;
        if (groupEnds)
            p.rows.push_back(row(PivotRowKind::GroupTotal, contractor, group, "", perGroup[{contractor, group}]));
        if (contractorEnds)
            p.rows.push_back(row(PivotRowKind::ContractorTotal, contractor, "", "", perContractor[contractor]));
        it = next;
    }
    // Added even without documents, so there is always a last row.
    p.rows.push_back(row(PivotRowKind::GrandTotal, "", "", "", grand));
    return p;
}

GridTable ContractorPivotTable(const ContractorPivot& p) {
    GridTable t;
    // Two columns follow for each month and two for the total, so three months give 3 + 6 + 2 =
    // 11. Every row below fills them in the same order.
    t.captions = {"Kontrahent", "Grupa dow.", "Dowód"};
    for (const auto& m : p.months) {
        t.captions.push_back(m + " Suma dowodu");
        t.captions.push_back(m + " Suma Brutto");
    }
    t.captions.push_back("Razem Suma dowodu");
    t.captions.push_back("Razem Suma Brutto");
    for (const auto& r : p.rows) {
        std::vector<GridCell> cells;
        switch (r.kind) {
        case PivotRowKind::GrandTotal: cells = {TextCell("Razem"), TextCell(""), TextCell("")}; break;
        case PivotRowKind::ContractorTotal: cells = {TextCell(r.contractor + " Razem"), TextCell(""), TextCell("")}; break;
        case PivotRowKind::GroupTotal: cells = {TextCell(r.contractor), TextCell(r.group + " Razem"), TextCell("")}; break;
        case PivotRowKind::Document: cells = {TextCell(r.contractor), TextCell(r.group), TextCell(r.dowod)}; break;
        }
        for (const auto& m : p.months) {
            const auto it = r.byMonth.find(m);
            // A row stores only its own months; the others still get two cells here, so that all
            // rows have equal length.
            const ContractorPivotCell c = it == r.byMonth.end() ? ContractorPivotCell{} : it->second;
            cells.push_back(NumberCell(c.sumad));
            cells.push_back(NumberCell(c.brutto));
        }
        cells.push_back(NumberCell(r.total.sumad));
        cells.push_back(NumberCell(r.total.brutto));
        t.rows.push_back(std::move(cells));
    }
    return t;
}

std::vector<bool> PivotRowsShown(const ContractorPivot& p, const std::vector<bool>& folded) {
    const std::size_t n = p.rows.size();
    std::vector<bool> shown(n, true);
    // A `folded` vector shorter than the rows leaves the rest open.
    auto isFolded = [&](std::size_t i) { return i < folded.size() && folded[i]; };
    // A total follows the rows it sums: walk back from each folded total over its rows.
    for (std::size_t i = 0; i < n; ++i) {
        // Take rows 0 to 6 as document, document, total A, document, total B, contractor total,
        // grand total. Folding 4 hides 3, folding 5 hides 0 to 4, folding 6 hides 0 to 5. The
        // folded total itself stays, unless a wider folded total hides it.
        const ContractorPivotRow& total = p.rows[i];
        if (total.kind == PivotRowKind::Document || !isFolded(i)) continue;
        // The test precedes the decrement, so j runs from i - 1 down to 0 although it is unsigned.
        for (std::size_t j = i; j-- > 0;) {
            const ContractorPivotRow& r = p.rows[j];
            const bool inside = total.kind == PivotRowKind::GrandTotal ||
                                (r.contractor == total.contractor &&
                                 (total.kind == PivotRowKind::ContractorTotal || r.group == total.group));
            // The rows of a total stand together, so the first one outside ends the walk.
            if (!inside || r.kind == PivotRowKind::GrandTotal) break;
            if (r.kind == total.kind) break;
            shown[j] = false;
        }
    }
    return shown;
}

}  // namespace qz::shared
