/*
 * Puts the warehouse's additions onto the shared contractor window and prints its contractor
 * reports. A profile and a set of hooks plug into that window: they add a community box and a cost
 * field to the edit panel, keep the year's list of communities and take over the report commands.
 * A report asks for a period, walks the year folders it touches, gathers rows from the document
 * tables and feeds them to a template built in code, whose header names are resolved while it
 * prints. The warehouse working context is shared state throughout: it supplies paths and dates,
 * is copied into the window's own context before the window opens, and is written back after it
 * closes.
 */
#include "warehouse/WarehouseContractors.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <cmath>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/os/Launch.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessagePort.h"
#include "shared/ContractorWindow.h"
#include "shared/GusLookup.h"
#include "shared/TQzGUSO.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::data::ClientDataSet;
using qz::db::Value;
using qz::shared::ContractorContext;
using qz::shared::TFirmyORAH;

namespace {
// Qt takes and gives std::string as UTF-8 in both directions, so Polish letters survive the trip
// between the tables and the widgets.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// The cost flag as its edit shows it: the shortest text with a decimal comma ("1", "0,5").
QString CostText(double v) { return QString::number(v).replace('.', ','); }

// The year is glued directly to the suffix, without a separator; RunContractorReport relies on
// this shape when it cuts the year back out of the folder name.
std::string YearFolderFor(const std::string& companyFolder, int year, const std::string& suffix) {
    return qz::os::JoinPath(companyFolder, std::to_string(year) + suffix);
}
// Takes the first four characters as the year, so dates must be written year first: "2023-05-14"
// gives 2023. An empty date gives 0.
int YearOf(const std::string& date) { return std::atoi(date.substr(0, 4).c_str()); }

// Dates are compared as text, which is the calendar order only while they are year first with
// fixed-width parts. The sort is stable, so rows of one day keep the order in which they were
// read.
void SortByDate(std::vector<ContractorReportRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ContractorReportRow& a, const ContractorReportRow& b) { return a.data < b.data; });
}
}  // namespace

// --- Communities ----------------------------------------------------------------------

std::vector<std::string> ReadCommunities(const std::string& yearFolder) {
    // A year without the table simply has no communities yet, so the result is an empty list and
    // not an error. The index set before the walk decides the order in which the names come out.
    std::vector<std::string> out;
    if (!qz::db::Table::Exists(yearFolder, files::Communities)) return out;
    qz::db::Table t;
    t.Open(yearFolder, files::Communities);
    t.SetIndexName("WSPOLNIDX");
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("WSPOLN").AsString());
    return out;
}

// Returns true only when a row was really added; an empty name or one already present gives false.
// The table is created on first use, so the caller need not prepare the year folder.
bool AddCommunity(const std::string& yearFolder, const std::string& community) {
    if (community.empty()) return false;
    if (!qz::db::Table::Exists(yearFolder, files::Communities))
        qz::db::Table::Create(yearFolder, WarehouseLayout(files::Communities));
    qz::db::Table t;
    t.Open(yearFolder, files::Communities);
    // FindKey searches by the current index, so the index has to be chosen first; without it the
    // duplicate check would not look at WSPOLN.
    t.SetIndexName("WSPOLNIDX");
    if (t.FindKey({Value(community)})) return false;
    t.Append();
    t.SetField("WSPOLN", community);
    t.Post();
    return true;
}

// False means there was nothing to delete: an empty name, no table, or no such key. Contractors
// that carry the name keep it, as only the list is touched.
bool DeleteCommunity(const std::string& yearFolder, const std::string& community) {
    if (community.empty() || !qz::db::Table::Exists(yearFolder, files::Communities)) return false;
    qz::db::Table t;
    t.Open(yearFolder, files::Communities);
    t.SetIndexName("WSPOLNIDX");
    // A successful FindKey leaves the table standing on the found row, and that is the row Delete
    // removes.
    if (!t.FindKey({Value(community)})) return false;
    t.Delete();
    return true;
}

// Text that is empty or consists of spaces becomes the default community, so a contractor leaves
// the field with some group. Other text is only put in capitals; spaces around it stay and count
// as part of the key.
std::string CommunityOnExit(const std::string& text) {
    const std::string s = qz::os::UpperCase(text);
    return s.find_first_not_of(' ') == std::string::npos ? std::string(kDefaultCommunity) : s;
}

// Caps the flag at 1, since it multiplies the surcharge: 7 becomes 1, while 0.5 stays and charges
// half of the year's percentage.
double CostFlagOnExit(double value) { return value > 1 ? 1.0 : value; }

// --- Reports ------------------------------------------------------------------------------

std::vector<ContractorReportRow> CollectContractorDocuments(const std::string& companyFolder,
                                                            const std::string& suffix, const std::string& symbol,
                                                            const std::string& from, const std::string& to) {
    // Opens one header table per calendar year between the two dates, so a period from 2022-11-01
    // to 2023-02-28 reads the 2022 and 2023 folders. Years without a header table are passed over
    // silently.
    std::vector<ContractorReportRow> rows;
    for (int year = YearOf(from); year <= YearOf(to); ++year) {
        const std::string folder = YearFolderFor(companyFolder, year, suffix);
        if (!qz::db::Table::Exists(folder, files::Headers)) continue;
        qz::db::Table t;
        t.Open(folder, files::Headers);
        for (t.First(); !t.Eof(); t.Next()) {
            if (t.FieldByName("DSYMBOLKL").AsString() != symbol) continue;
            const std::string date = t.FieldByName("DATAD").AsString();
            // Both ends of the period belong to it. Only headers with KSIEGN equal to 1 count, the
            // same condition the materials report puts on its headers.
            if (date < from || date > to || t.FieldByName("KSIEGN").AsInt() != 1) continue;
            ContractorReportRow r;
            r.data = date;
            r.dowod = t.FieldByName("DOWOD").AsString();
            r.tekst1 = t.FieldByName("TEKST").AsString();
            r.tekst2 = t.FieldByName("DFAKTZ").AsString();
            r.tekst3 = t.FieldByName("DATAR").AsString();
            r.liczba1 = t.FieldByName("SUMAD").AsDouble();
            rows.push_back(std::move(r));
        }
    }
    SortByDate(rows);
    return rows;
}

// Works from the document lines and looks up the header only to learn whether the document is
// booked and belongs to the contractor. The two callbacks keep messages and parameter reading out
// of the collecting: percentOf gives a folder's surcharge, missingHeader hears of lines without a
// header, and either may be left empty.
std::vector<ContractorReportRow> CollectContractorMaterials(
    const std::string& companyFolder, const std::string& suffix, const std::string& symbol, const std::string& from,
    const std::string& to, double costFlag, const std::function<double(const std::string& yearFolder)>& percentOf,
    const std::function<void(const std::string& dowod)>& missingHeader) {
    std::vector<ContractorReportRow> rows;
    for (int year = YearOf(from); year <= YearOf(to); ++year) {
        const std::string folder = YearFolderFor(companyFolder, year, suffix);
        // Both tables are needed, as a line can be judged only by its header; a year lacking
        // either one contributes nothing.
        if (!qz::db::Table::Exists(folder, files::Headers) || !qz::db::Table::Exists(folder, files::Lines)) continue;
        // Asked once per year folder, before the lines are walked, so any warning the callback
        // shows appears once per year and not per line. Without a callback the percentage is 0 and
        // the costs come out as 0.
        const double percent = percentOf ? percentOf(folder) : 0.0;
        qz::db::Table headers, lines;
        headers.Open(folder, files::Headers);
        headers.SetIndexName("LSTDOWX");
        lines.Open(folder, files::Lines);
        // The verdict on a header is remembered while consecutive lines carry the same document
        // number, which saves a lookup per line. The empty start value cannot match, because a
        // number that passes the filter below begins with "10".
        std::string lastDowod;
        bool taken = false;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const std::string dowod = lines.FieldByName("DOWOD").AsString();
            const std::string date = lines.FieldByName("DATA").AsString();
            // The cheap tests come first, so headers are not looked up for lines outside the
            // period or for documents of another kind.
            if (dowod.substr(0, 2) != "10" || date < from || date > to) continue;
            if (dowod != lastDowod) {
                lastDowod = dowod;
                // Cleared before the lookup, so that when the header is missing the document's
                // following lines are skipped as well and the callback is not called again for
                // each of them.
                taken = false;
                if (!headers.FindKey({Value(dowod)})) {
                    if (missingHeader) missingHeader(dowod);
                    continue;
                }
                taken = headers.FieldByName("KSIEGN").AsInt() == 1 &&
                        headers.FieldByName("DSYMBOLKL").AsString() == symbol;
            }
            if (!taken) continue;
            const double price = lines.FieldByName("CENA").AsDouble();
            // Lines priced at practically zero are left out; the tolerance is there because the
            // price is a floating-point number.
            if (std::fabs(price) < 0.001) continue;
            const double qty = lines.FieldByName("ILOSC").AsDouble();
            ContractorReportRow r;
            r.data = date;
            r.dowod = dowod;
            r.tekst1 = lines.FieldByName("NAZWA").AsString();
            r.tekst2 = lines.FieldByName("JM").AsString();
            r.tekst3 = lines.FieldByName("OPIS").AsString();
            r.tekst4 = lines.FieldByName("OPISVAT").AsString();
            r.liczba1 = qty;
            // The value is rounded first and the cost is taken from the rounded value, so the
            // printed columns add up. With quantity 2, price 10.00, flag 1 and percentage 15, the
            // value is 20.00, the cost 3.00 and the total 23.00; a flag of 0 leaves the total at
            // 20.00.
            r.liczba2 = qz::core::RoundAmount(-2, qty * price);
            r.liczba3 = qz::core::RoundAmount(-2, r.liczba2 * costFlag * percent / 100.0);
            r.liczba4 = r.liczba2 + r.liczba3;
            r.symbData = lines.FieldByName("SYMBTOW").AsString() + date;
            rows.push_back(std::move(r));
        }
    }
    // Sorted after all years are read, since the lines within a folder need not come in date
    // order.
    SortByDate(rows);
    return rows;
}

// Answers a name met in a template. The common warehouse names are tried first, so they win over
// those below; false tells the caller that the name is unknown and leaves it without a value from
// here. Names are compared without regard to case.
bool ContractorReportValueM(const ContractorReportHeader& h, std::string_view name, qz::db::Value& value) {
    if (MagCommonReportValue(name, value)) return true;
    const WarehouseContext& c = Mag();
    auto is = [&](const char* n) { return qz::os::EqualNoCase(name, n); };
    if (is("NAZWAFPAR")) {
        value = Value(h.community);
    } else if (is("NAZWAFPAR1")) {
        value = Value(h.name1);
    } else if (is("ADRESFPAR")) {
        value = Value(h.address);
    } else if (is("NrWDR")) {
        // The printed number differs from the internal code: 152 prints as "152a" and 153 as
        // "152b", the full and the short version of one report.
        switch (h.reportCode) {
            case 151: value = Value("151"); break;
            case 152: value = Value("152a"); break;
            case 153: value = Value("152b"); break;
            case 211: value = Value("211"); break;
            default: value = Value(std::string());
        }
    } else if (is("OPISWDR")) {
        // The period is read from the working context while the report is being printed, so the
        // dates there must still be those the rows were collected for.
        if (h.reportCode == 151)
            value = Value("Wykaz dowodów zaksięgowanych w okresie   Od " + c.DateFrom + "  Do " + c.DateTo);
        else if (h.reportCode == 152 || h.reportCode == 153)
            value = Value("Wykaz materiałów zastosowanych za okres  Od " + c.DateFrom + "  Do " + c.DateTo);
        else if (h.reportCode == 211)
            value = Value("Lista kontrahentów - ( wg symbolu )");
        else
            value = Value(std::string());
    } else {
        return false;
    }
    return true;
}

namespace {
// Draws the heading and footer shared by both templates; the width is the printable one, so the
// same layout serves upright and wide pages. The bracketed names are placeholders: the
// contractor's data, number and title come from ContractorReportValueM.
void ReportHeader(qz::report::ReportTemplate& t, double width) {
    auto& h = t.PageHeader(34);
    h.Text(0, 0, width / 2, 5, "NIP : [NIPUPar]");
    h.Text(width / 2, 0, width / 2, 5, "[MiastoWDR], [DataWydr]").Right();
    h.Text(0, 5, width, 5, "[NazwaUPar1]").Bold();
    h.Text(0, 10, width, 5, "[AdresUPar]");
    h.Text(0, 16, 18, 6, "[NrWDR]").Bold().Size(10);
    h.Text(18, 16, width - 18, 6, "[OPISWDR]").Size(10);
    h.Text(0, 23, width, 5, "Kontrahent : [NAZWAFPAR1]").Bold();
    h.Text(0, 28, width, 5, "[ADRESFPAR]    Gr.kontrah. : [NAZWAFPAR]");
    auto& f = t.PageFooter(6);
    f.Text(0, 1, width - 60, 5, " Druk : [DataWydr]  [SystemPar] ");
    f.Text(width - 60, 1, 60, 5, "Strona [Page] z [TotalPages]").Right();
}
const char* const kNum = "# ##0.00";
const char* const kQty = "# ##0.000";
}  // namespace

// The column widths add up to the page's 190 (10+22+32+56+25+20+25), and the offsets of the row
// cells are their running sums. Changing a width means changing the column list, the captions, the
// cells after it and the total together.
qz::report::ReportTemplate ContractorDocumentsTemplate() {
    qz::report::ReportTemplate t;
    t.name = "WDR151";
    ReportHeader(t, 190);
    // A document's sum or the total too wide for its column takes room from the text.
    using enum qz::report::ColumnKind;
    t.Columns(0, {{10}, {22}, {32}, {56, Text}, {25}, {20}, {25, Amount}});
    t.ColumnHeader(6).Row(0, 0, 6,
                          {{10, "Lp"}, {22, "Data"}, {32, "Dowód"}, {56, "Tekst"}, {25, "Faktura"}, {20, "Data VAT"},
                           {25, "Suma dowodu"}},
                          qz::report::kFrameAll, true);
    auto& m = t.Master("MemtblRozlK", 5);
    m.Text(0, 0, 10, 5, "[Line]").Right().Frame();
    m.Text(10, 0, 22, 5, "[MemtblRozlK.\"DATA\"]").Frame();
    m.Text(32, 0, 32, 5, "[MemtblRozlK.\"DOWOD\"]").Frame();
    m.Text(64, 0, 56, 5, "[MemtblRozlK.\"TEKST1\"]").Frame();
    m.Text(120, 0, 25, 5, "[MemtblRozlK.\"TEKST2\"]").Frame();
    m.Text(145, 0, 20, 5, "[MemtblRozlK.\"TEKST3\"]").Frame();
    m.Text(165, 0, 25, 5, "[MemtblRozlK.\"LICZBA1\"]").Number(kNum).Right().Frame();
    // The label spans 165, the sum of the columns before the last, so the total stands exactly
    // under the document sums.
    auto& s = t.ReportSummary(7);
    s.Text(0, 1, 165, 6, "Razem").Bold();
    s.Text(165, 1, 25, 6, "[SUM(MemtblRozlK.\"LICZBA1\")]").Number(kNum).Right().Bold().Frame();
    return t;
}

// One builder for both versions, driven by a column table: captions, cells and totals all come
// from it, so a column is changed in one place. The widths after "Lp" must fill the line: 267 + 10
// = 277 in the full version, 180 + 10 = 190 in the short one.
qz::report::ReportTemplate ContractorMaterialsTemplate(bool full) {
    qz::report::ReportTemplate t;
    t.name = full ? "WDR152A" : "WDR152B";
    const double w = full ? 277 : 190;
    // The full version has ten columns besides "Lp" and needs the page turned on its side; its 277
    // leaves 20 of the 297 for the margins.
    if (full) {
        t.page.width = 297;
        t.page.height = 210;
    }
    ReportHeader(t, w);
    auto& m = t.Master("MemtblRozlK", 5);
    // Width, caption, field and number format of each column after "Lp", and what
    // it does when an amount or total is too wide for its column: the amounts take
    // room from the name and the description.
    using enum qz::report::ColumnKind;
    struct Column {
        double width;
        const char* caption;
        const char* field;
        const char* format;
        qz::report::ColumnKind kind;
    };
    static const std::vector<Column> kFull = {
        {20, "Data", "DATA", nullptr, Fixed},     {30, "Dowód", "DOWOD", nullptr, Fixed},
        {62, "Nazwa", "TEKST1", nullptr, Text},   {40, "Opis", "TEKST3", nullptr, Text},
        {12, "JM", "TEKST2", nullptr, Fixed},     {10, "VAT", "TEKST4", nullptr, Fixed},
        {22, "Ilość", "LICZBA1", kQty, Fixed},    {23, "Wartość", "LICZBA2", kNum, Amount},
        {23, "Koszty", "LICZBA3", kNum, Amount},  {25, "Razem", "LICZBA4", kNum, Amount}};
    static const std::vector<Column> kShort = {
        {20, "Data", "DATA", nullptr, Fixed},     {62, "Nazwa", "TEKST1", nullptr, Text},
        {12, "JM", "TEKST2", nullptr, Fixed},     {20, "Ilość", "LICZBA1", kQty, Fixed},
        {22, "Wartość", "LICZBA2", kNum, Amount}, {22, "Koszty", "LICZBA3", kNum, Amount},
        {22, "Razem", "LICZBA4", kNum, Amount}};
    const std::vector<Column>& columns = full ? kFull : kShort;
    // Captions and column kinds start with "Lp", which is not in the column tables because it
    // prints the line counter and not a field.
    std::vector<std::pair<double, std::string>> captions = {{10, "Lp"}};
    std::vector<qz::report::Column> table = {{10}};
    for (const Column& col : columns) {
        captions.emplace_back(col.width, col.caption);
        table.push_back({col.width, col.kind});
    }
    t.Columns(0, std::move(table));
    t.ColumnHeader(6).Row(0, 0, 6, captions, qz::report::kFrameAll, true);
    m.Text(0, 0, 10, 5, "[Line]").Right().Frame();
    // The totals stand under their columns, the last three.
    auto& s = t.ReportSummary(7);
    double x = 10;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& col = columns[i];
        const std::string field = std::string("MemtblRozlK.\"") + col.field + "\"";
        auto& o = m.Text(x, 0, col.width, 5, "[" + field + "]").Frame();
        // A format marks a numeric column, which is also set to the right; columns without one
        // print as plain text.
        if (col.format) o.Number(col.format).Right();
        // True once, at the first of the last three columns, where x is the width of everything
        // before the totals: 124 in the short version, 206 in the full one. Adding 3 to the index
        // avoids subtracting from an unsigned size. A column added to the end would shift which
        // ones are totalled.
        if (i + 3 == columns.size()) s.Text(0, 1, x, 6, "Razem").Bold();
        if (i + 3 >= columns.size())
            s.Text(x, 1, col.width, 6, "[SUM(" + field + ")]").Number(kNum).Right().Bold().Frame();
        x += col.width;
    }
    return t;
}

// The values in each row must follow the order of the names listed here, as they are matched by
// position. The templates refer to these names, and ID counts from 1 in the sorted order.
qz::report::TableDataSource ContractorReportRows(const std::vector<ContractorReportRow>& rows) {
    qz::report::TableDataSource s({"ID", "DATA", "DOWOD", "TEKST1", "TEKST2", "TEKST3", "TEKST4", "LICZBA1",
                                   "LICZBA2", "LICZBA3", "LICZBA4", "SymbDATA"});
    int id = 0;
    for (const auto& r : rows)
        s.AddRow({Value(++id), Value(r.data), Value(r.dowod), Value(r.tekst1), Value(r.tekst2), Value(r.tekst3),
                  Value(r.tekst4), Value(r.liczba1), Value(r.liczba2), Value(r.liczba3), Value(r.liczba4),
                  Value(r.symbData)});
    return s;
}

// Runs report 151, 152 or 153 for the contractor marked in the list. It stops quietly when the
// contractors are not open or none is marked. The contractor's data is copied from the current row
// before any dialog appears, so the header does not depend on where the dataset stands later.
void RunContractorReport(TFirmyORAH& reg, int code) {
    ClientDataSet& k = AppDataModule().cdsKlienciT;
    if (!k.Active() || !reg.TakeMarkedContractor()) return;
    WarehouseContext& c = Mag();
    const std::string symbol = reg.FocusedSymbol();
    if (symbol.empty()) return;
    c.CurrentContractorSymbol = symbol;
    ContractorReportHeader h;
    h.reportCode = code;
    h.community = k.FieldByName("WSPOLNOTA").AsString();
    h.name1 = k.FieldByName("NAZWA1").AsString();
    h.address = MagContractorAddress(k);
    const double costFlag = k.FieldByName("LICZKOSZT").AsFloat();
    const std::string caption = code == 151 ? "OBROTY dla : " + symbol + " za okres Od ... Do"
                                            : "OBROTY dla :" + symbol + " za okres Od ... Do";
    if (AskMagPeriod(caption)) {
        std::vector<ContractorReportRow> rows;
        if (code == 151) {
            rows = CollectContractorDocuments(c.CompanyDataPath, c.YearFolderSuffix, symbol, c.DateFrom, c.DateTo);
        } else {
            // Each year's surcharge follows that year's own parameters.
            auto percentOf = [&](const std::string& folder) {
                // Cuts the four digits that stand before the suffix at the end of the folder name:
                // with a two-character suffix, the last six characters are taken and the first
                // four of them kept. The length test keeps the unsigned subtraction from wrapping
                // on a short name; such a name falls back to the current year.
                const std::string year = folder.size() >= c.YearFolderSuffix.size() + 4
                                             ? folder.substr(folder.size() - c.YearFolderSuffix.size() - 4, 4)
                                             : c.CurrentYearText;
                bool found = false;
                const double p = ReadCostPercent(folder, year, &found);
                // A year without its parameter row is reported, yet the run goes on with whatever
                // percentage was returned.
                if (!found) qz::core::ShowWarning("Uwaga !", "Brak danych w zbiorze parametrów. ");
                return p;
            };
            auto missing = [](const std::string& dowod) {
                qz::ui::Messages().Show(qz::ui::MessageKind::InformationOk, "Uwaga !",
                                        "Błąd - brak nagłówka dowodu: " + dowod);
            };
            rows = CollectContractorMaterials(c.CompanyDataPath, c.YearFolderSuffix, symbol, c.DateFrom, c.DateTo,
                                              costFlag, percentOf, missing);
        }
        if (rows.empty()) {
            qz::core::ShowWarning("Uwaga !", "Brak danych do wydruku w wybranym okresie.");
        } else {
            c.ReportCode = code;
            // The report holds only a pointer to the source, so the source is a local that
            // outlives the report object and its preview.
            auto source = ContractorReportRows(rows);
            qz::report::Report r(code == 151 ? ContractorDocumentsTemplate() : ContractorMaterialsTemplate(code == 152));
            r.SetDataSource("MemtblRozlK", &source);
            // The header is captured by value, so the handler does not depend on the local
            // variable.
            r.SetValueHandler([h](const std::string& name, Value& v) { ContractorReportValueM(h, name, v); });
            r.ShowPreview(&reg);
        }
    }
    // The search filter is cleared and the list returns to the contractor.
    reg.edtSzukaj->clear();
    reg.edtSzukajKeyUp();
    reg.FocusSymbol(symbol);
    reg.cxGrid->setFocus();
}

// --- The register's profile ------------------------------------------------------------------

namespace {

// The community box and the cost field of the edit panel, and the report commands.
class WarehouseExtras : public QObject {
public:
    // The object is a child of the window and is deleted with it, so nobody else has to keep it.
    // Its object name is the key by which ExtrasOf finds it again and must stay the same in both
    // places.
    WarehouseExtras(TFirmyORAH& reg, QGroupBox& group) : QObject(&reg), reg_(reg) {
        setObjectName("WarehouseExtras");
        auto* g = qobject_cast<QGridLayout*>(group.layout());
        // The new controls go below the rows already in the panel, so the shared layout can grow
        // without a clash.
        const int row = g ? g->rowCount() : 0;
        community_ = new QComboBox;
        community_->setObjectName("cxDBLookupComboBox1");
        community_->setEditable(true);
        community_->lineEdit()->setMaxLength(40);
        // Keys may arrive at the box or at its inner line edit, so both are watched.
        community_->installEventFilter(this);
        community_->lineEdit()->installEventFilter(this);
        cost_ = new QLineEdit;
        cost_->setObjectName("cxDBLiczKoszt");
        cost_->installEventFilter(this);
        if (g) {
            g->addWidget(new QLabel(QString::fromUtf8("Gr.kontrah.")), row, 0);
            g->addWidget(community_, row, 1);
            g->addWidget(new QLabel(QString::fromUtf8(" Liczyć koszty")), row + 1, 0);
            g->addWidget(cost_, row + 1, 1);
            g->addWidget(new QLabel(QString::fromUtf8(
                             "1 - liczyć    0- nie liczyć (dotyczy WDR=200 Rozlicz.materiałowe)")),
                         row + 2, 1);
        }
        qz::ui::SetCapitals(community_);
        // The community typed is the one stored; one of the list is taken when picked from it.
        qz::ui::KeepTypedText(community_);
        connect(community_->lineEdit(), &QLineEdit::editingFinished, this, [this] { CommunityExit(); });
        connect(cost_, &QLineEdit::editingFinished, this, [this] { CostExit(); });
        // "&Obroty " is report 151 here.
        if (reg.ObrotyBtn) {
            // The window's own connections of the button are removed first; otherwise one click
            // would run both its original action and report 151.
            QObject::disconnect(reg.ObrotyBtn, nullptr, &reg, nullptr);
            reg.ObrotyBtn->setVisible(true);
            reg.ObrotyBtn->setEnabled(true);
            connect(reg.ObrotyBtn, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([this] { RunContractorReport(reg_, 151); }); });
        }
        if (reg.DrukujBtn && reg.DrukujBtn->menu()) {
            QMenu* m = reg.DrukujBtn->menu();
            QAction* a = m->addAction(QString::fromUtf8("&1   152a   Sprzedaż dla klienta - w okresie od..do - wersja pełna"));
            a->setObjectName("Druk152a");
            connect(a, &QAction::triggered, this, [this] { qz::ui::GuardedRun([this] { RunContractorReport(reg_, 152); }); });
            QAction* b = m->addAction(QString::fromUtf8("&2   152b   Sprzedaż dla klienta - w okresie od..do "));
            b->setObjectName("Druk152b");
            connect(b, &QAction::triggered, this, [this] { qz::ui::GuardedRun([this] { RunContractorReport(reg_, 153); }); });
        }
        ReloadList();
    }

    // Shows the current contractor's values, or empty fields when there is no row. The loading
    // flag is raised again after ReloadList, because that method lowers it at its end.
    void Load() {
        // The list follows the communities saved meanwhile.
        ReloadList();
        ClientDataSet& k = AppDataModule().cdsKlienciT;
        loading_ = true;
        const bool has = k.Active() && !k.IsEmpty();
        community_->setEditText(Q(has ? k.FieldByName("WSPOLNOTA").AsString() : std::string()));
        cost_->setText(has ? CostText(k.FieldByName("LICZKOSZT").AsFloat()) : QString());
        loading_ = false;
    }

    void ReloadList() {
        loading_ = true;
        // Clearing and refilling the box changes its edit text, so what was typed is kept aside
        // and put back at the end.
        const QString text = community_->currentText();
        community_->clear();
        // A table that cannot be read leaves the list empty without a message; the community can
        // still be typed by hand.
        try {
            for (const auto& s : ReadCommunities(YearFolder())) community_->addItem(Q(s));
        } catch (const std::exception&) {
        }
        community_->setEditText(text);
        loading_ = false;
    }

    QComboBox* community_ = nullptr;
    QLineEdit* cost_ = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const bool inCommunity = o == community_ || o == community_->lineEdit();
        if (!inCommunity) return false;
        if (e->type() == QEvent::KeyRelease) {
            // Ctrl+Delete acts on release and removes the shown community from the year's list,
            // not from the contractor.
            if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier) && community_->count() > 0) {
                DeleteCurrent();
                return true;
            }
            return false;
        }
        const bool alt = k->modifiers() & Qt::AltModifier;
        // Must be tested before the plain arrows below, which would otherwise take Alt+Down as a
        // move to the next field.
        if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && alt) {
            community_->showPopup();
            return true;
        }
        // The value is stored before the focus moves. Consuming the key keeps Down from stepping
        // through the list and Enter from reaching the window.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down) {
            CommunityExit();
            if (reg_.edtNazwaSkr) reg_.edtNazwaSkr->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            CommunityExit();
            if (reg_.edtNip) reg_.edtNip->setFocus();
            return true;
        }
        return false;
    }

private:
    // Writes only while the user is editing and a row exists. The dataset is switched to Edit from
    // Browse alone, so a new row being inserted stays in its insert state.
    void Write(const char* field, const Value& v) {
        if (loading_ || !reg_.Editing()) return;
        ClientDataSet& k = AppDataModule().cdsKlienciT;
        if (!k.Active() || k.IsEmpty()) return;
        if (k.State() == qz::data::DataSetState::Browse) k.Edit();
        k.FieldByName(field).SetValue(v);
    }
    void CommunityExit() {
        if (loading_ || !reg_.Editing()) return;
        const std::string s = CommunityOnExit(S(community_->currentText()));
        // The flag covers the replacement of the text by its normalised form, so that this change
        // cannot start another round of storing.
        loading_ = true;
        community_->setEditText(Q(s));
        loading_ = false;
        Write("WSPOLNOTA", Value(s));
    }
    void CostExit() {
        if (loading_ || !reg_.Editing()) return;
        // Read as a typed number is read (the Polish format, finite): "nan" or "1e20" is no number, 0.
        const std::optional<double> number = qz::os::ParseAmount(S(cost_->text()));
        // Unreadable text becomes NaN, which differs from every number, so the comparison below
        // succeeds and the field is rewritten as 0. Typing "5" shows 1 and returns the focus for a
        // look at the corrected value; "0,5" is accepted and the text left alone. The resulting
        // value is stored in each case.
        const double typed = number ? *number : std::nan("");
        const double v = CostFlagOnExit(number ? *number : 0.0);
        if (v != typed) {
            loading_ = true;
            cost_->setText(CostText(v));
            loading_ = false;
            cost_->setFocus();
        }
        Write("LICZKOSZT", Value(v));
    }
    // The message appears only if a row was really deleted. The text stays in the box after the
    // reload, so saving a contractor with it puts the community back on the list.
    void DeleteCurrent() {
        const std::string s = S(community_->currentText());
        try {
            if (DeleteCommunity(YearFolder(), s))
                qz::ui::Messages().Show(qz::ui::MessageKind::InformationOk, "Informacja", "Wspólnota skasowana z listy");
        } catch (const std::exception& e) {
            qz::core::ShowWarning("Uwaga !", e.what());
        }
        ReloadList();
    }

    TFirmyORAH& reg_;
    bool loading_ = false;
};

// The class has no Q_OBJECT macro, so findChild cannot search for it by its own type; it is found
// as a QObject by name and then cast. Only direct children are searched, and null is returned when
// the controls were not added.
WarehouseExtras* ExtrasOf(TFirmyORAH& reg) {
    return static_cast<WarehouseExtras*>(reg.findChild<QObject*>("WarehouseExtras", Qt::FindDirectChildrenOnly));
}

}  // namespace

// Built once, on the first call, and shared by later ones. The callbacks therefore receive the
// window as a parameter and keep nothing of a particular window.
const qz::shared::ContractorProfile& WarehouseContractors() {
    static const qz::shared::ContractorProfile profile = [] {
        auto p = qz::shared::WarehouseContractorProfile(WarehouseLayout(files::Contractors));
        p.extraControls = [](TFirmyORAH& reg, QGroupBox& group) { new WarehouseExtras(reg, group); };
        p.afterLoad = [](TFirmyORAH& reg) {
            if (auto* x = ExtrasOf(reg)) x->Load();
        };
        // A community typed for the contractor joins the year's list.
        p.afterSave = [](ClientDataSet& ds, const ContractorContext& x) {
            const auto* f = ds.FindField("WSPOLNOTA");
            if (!f) return;
            try {
                // AddCommunity ignores empty and known names, so it can be called after each save
                // without a check. A failure ends in a warning and goes no further.
                AddCommunity(x.YearFolder, f->AsString());
            } catch (const std::exception& e) {
                qz::core::ShowWarning("Uwaga !", e.what());
            }
        };
        return p;
    }();
    return profile;
}

// The common fields are copied first, then the three whose source differs in the warehouse are set
// over them.
ContractorContext ContractorContextFromMag() {
    const WarehouseContext& c = Mag();
    ContractorContext x = qz::shared::CopyContractorContext(c);
    x.ListCaller = c.CatalogueOpenMode;
    x.YearFolder = YearFolder();
    x.RqRootFolder = c.MagRootFolder;
    return x;
}

void ContractorContextBackToMag(const ContractorContext& x) { qz::shared::HandBackContractorContext(x, Mag()); }

// The hooks hold a pointer to the contractors dataset of the application's data module, so that
// module must outlive the window using them.
qz::shared::ContractorHooks WarehouseContractorHooks() {
    TdmMain& dm = AppDataModule();
    qz::shared::ContractorHooks h;
    h.contractors = &dm.cdsKlienciT;
    h.apply = [](ClientDataSet& ds) { return qz::core::ApplyAndReport(ds, files::Contractors); };
    h.openUrl = [](const std::string& url) { qz::os::OpenUrl(url); };
    h.registerLookup = [] {
        // The lookup dialog is given no context, so the tax number digits and the caller mark are
        // put into the working context before it opens.
        Mag().NipDigits = qz::shared::GusState().NipDigits;
        Mag().LookupCaller = 2;
        return qz::shared::RunGusLookupDialog(nullptr, true);
    };
    // The period dialog works on the warehouse context, so the start date is lent to it and both
    // dates are taken back, also when the user cancels. DialogConfirmed repeats the returned
    // answer for code that sees only the context.
    h.dateRange = [](ContractorContext& x, const std::string& caption) {
        Mag().DateFrom = x.DateFrom;
        const bool ok = AskMagPeriod(caption);
        x.DateFrom = Mag().DateFrom;
        x.DateTo = Mag().DateTo;
        x.DialogConfirmed = ok;
        return ok;
    };
    return h;
}

// False means the contractors are not open and no window was shown; true says only that the window
// ran, not that a contractor was chosen.
bool RunWarehouseContractors(QWidget* parent, int listCaller) {
    if (!AppDataModule().cdsKlienciT.Active()) return false;
    // Has to precede the building of the context, which copies this mode into ListCaller.
    Mag().CatalogueOpenMode = listCaller;
    ContractorContext x = ContractorContextFromMag();
    qz::shared::RunContractorWindow<qz::shared::TFirmyM>(WarehouseContractors(), x, WarehouseContractorHooks(), parent);
    ContractorContextBackToMag(x);
    return true;
}

}  // namespace qz::warehouse
