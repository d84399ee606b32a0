/*
 * Prints account lists on one shared template and supplies the menu items and header values that
 * go with them. A print command stores its report code in the working context, copies the rows
 * into a table data source and hands both to Preview, which binds the source as "Konta" and shows
 * the report. Account fields are filled from that source, header and footer values from the
 * context through ChartReportVariable. The report code decides the title, the printed number and
 * whether the balance columns appear.
 */
#include "documents/ChartPrintouts.h"

#include "core/Launcher.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/report/ClientDataSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"

namespace qz::documents {

using qz::db::Value;
using qz::report::Band;
using qz::report::ReportTemplate;

bool AccountAnalysisAvailable() { return qz::core::Launch().HasAccountAnalysis(); }

// The analysis items stay in the list when the analysis is missing and are only disabled, so
// positions and the &1 to &7 shortcuts do not shift.
std::vector<ChartPrintItem> ChartPrintItems(bool analysis) {
    return {
        {150, "&1   150  Analityka - wybrany miesiąc - odświeżanie stanów kont", analysis},
        {152, "&2   152  SYNTETYKA - wybrany miesiąc", analysis},
        {154, "&3   154  Zestawienie Obrotów i Sald - wybrany miesiąc", analysis},
        {180, "&4   180  Stany kont", true},
        {185, "&5   185  Plan kont", true},
        {186, "&6   186  Konta  syntetyczne", true},
        {190, "&7   190  Potwierdzenie Sald - na koniec roku obrotowego", true},
    };
}

// Only 180 names a month, since it shows running balances; the other titles carry just the year.
std::string ChartReportDescription(int code, const qz::core::WorkingContext& c) {
    switch (code) {
        case 180:
            return "LISTA  KONT - STANY  BIEŻĄCE  za miesiąc " + qz::core::MonthName(c.CurrentMonth) + " " +
                   c.CurrentYearText + " r.";
        case 185: return "PLAN  KONT  za " + c.CurrentYearText + " r.";
        case 186: return "LISTA KONT  SYNTETYCZNYCH   za " + c.CurrentYearText + " r.";
        case 190: return "POTWIERDZENIE SALD na dzień: " + c.CurrentYearText + " r.";
        default: return {};
    }
}

// The name is upper-cased first, so the literals compared here must be in capitals. An unknown
// name returns false and leaves v untouched, as does NADZIEN for a code other than 190.
bool ChartReportVariable(const qz::core::WorkingContext& c, int code, std::string_view name, Value& v) {
    const std::string n = qz::os::UpperCase(name);
    if (n == "SYSTEMPAR") v = Value(c.ProgramTitle);
    else if (n == "MIASTOWDR") v = Value(c.CompanyCity);
    else if (n == "DATAWYDR") v = Value(c.PrintDate);
    else if (n == "NAZWAUPAR1") v = Value(c.CompanyName1 + " " + c.CompanyName2);
    else if (n == "ADRESUPAR") v = Value(c.CompanyAddress);
    else if (n == "NIPUPAR") v = Value(c.CompanyNip);
    else if (n == "RACHUPAR") v = Value(c.CompanyBankAccount3);
    else if (n == "OPISWDR") v = Value(ChartReportDescription(code, c));
    else if (n == "NRWDR") v = Value(std::to_string(code));
    else if (n == "NADZIEN" && code == 190) v = Value(c.DateTo);
    else return false;
    return true;
}

// The column widths appear in the header row and again as offsets in the master band, and for 180
// also in Columns, so a change must be made in each place. Both layouts fill 190: 12+35+77+3*22
// with balances, 12+35+143 without.
ReportTemplate ChartListTemplate(int code) {
    ReportTemplate t;
    t.name = "WDR" + std::to_string(code);
    const bool balances = code == 180;
    Band& h = t.PageHeader(24);
    h.Text(0, 0, 95, 5, "NIP : [NIPUPar]");
    h.Text(95, 0, 95, 5, "[MiastoWDR]").Right();
    h.Text(0, 5, 190, 5, "[AdresUPar]");
    h.Text(0, 10, 190, 5, "[NazwaUPar1]").Bold();
    h.Text(0, 16, 190, 6, "WDR : [NrWDR]  [OPISWDR]").Bold().Size(10);

    // A turnover or difference too wide for its column takes room from the name;
    // the symbol keeps its width.
    if (balances) {
        using enum qz::report::ColumnKind;
        t.Columns(0, {{12}, {35}, {77, Text}, {22, Amount}, {22, Amount}, {22, Amount}});
    }
    Band& ch = t.ColumnHeader(6);
    std::vector<std::pair<double, std::string>> cols{{12, "LP"}, {35, "Symbol"}};
    if (balances) cols.insert(cols.end(), {{77, "Nazwa "}, {22, "Obroty  WN"}, {22, "Obroty  MA"}, {22, "WN - MA"}});
    else cols.push_back({143, "Nazwa "});
    ch.Row(0, 0, 6, cols, qz::report::kFrameAll, true);

    Band& m = t.Master("Konta", 5);
    m.Text(0, 0, 12, 5, "[Line]").Right().Frame();
    m.Text(12, 0, 35, 5, "[Konta.\"SYMBOL\"]").Frame();
    if (balances) {
        m.Text(47, 0, 77, 5, "[Konta.\"NAZWA\"]").Frame();
        m.Text(124, 0, 22, 5, "[Konta.\"STANWN\"]").Number("# ##0.00").Right().Frame();
        m.Text(146, 0, 22, 5, "[Konta.\"STANMA\"]").Number("# ##0.00").Right().Frame();
        m.Text(168, 0, 22, 5, "[Konta.\"ROZNICA\"]").Number("# ##0.00").Right().Frame();
    } else {
        m.Text(47, 0, 143, 5, "[Konta.\"NAZWA\"]").Frame();
    }
    Band& f = t.PageFooter(6);
    f.Text(0, 1, 120, 5, " Druk : [DataWydr]  [SystemPar]");
    f.Text(120, 1, 70, 5, "Strona [Page] z [TotalPages]").Right();
    return t;
}

namespace {

// The handler keeps a reference to the context, not a copy, so the context must outlive the report
// that uses it. The code is captured by value.
qz::report::ValueHandler Values(int code, const qz::core::WorkingContext& c) {
    return [code, &c](const std::string& name, Value& v) { ChartReportVariable(c, code, name, v); };
}

// Accounts as the printouts read them: the difference is computed here so that a
// dataset without the calculated field prints it too.
qz::report::TableDataSource AccountRows(qz::data::ClientDataSet& ds) {
    // AddRow below gives its values in the order of these names.
    qz::report::TableDataSource rows({"SYMBOL", "NAZWA", "STANWN", "STANMA", "ROZNICA"});
    // The walk follows the dataset's current index and filter, so callers set them beforehand; it
    // leaves the cursor at the end.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const double wn = ds.FieldByName("STANWN").AsFloat(), ma = ds.FieldByName("STANMA").AsFloat();
        // Subtracting doubles can leave a residue, as 0.3 - 0.1 gives 0.19999999999999998, so the
        // difference is rounded before it is stored.
        rows.AddRow({ds.FieldByName("SYMBOL").Value(), ds.FieldByName("NAZWA").Value(), Value(wn), Value(ma),
                     Value(qz::core::RoundAmount(-2, wn - ma))});
    }
    return rows;
}

void Preview(int code, qz::report::ReportDataSource& src, const qz::core::WorkingContext& c) {
    qz::report::Report r(ChartListTemplate(code));
    // The name must match the template's master band. The report gets a pointer, so the source has
    // to live until the preview returns.
    r.SetDataSource("Konta", &src);
    r.SetValueHandler(Values(code, c));
    r.ShowPreview();
}

}  // namespace

// Uses the same template and values as Preview but returns the document without showing it. For
// 180 the source must supply ROZNICA itself.
qz::report::Document LayOutChartList(int code, qz::report::ReportDataSource& accounts,
                                     const qz::core::WorkingContext& c) {
    return qz::report::LayOut(ChartListTemplate(code), {{"Konta", &accounts}}, Values(code, c));
}

bool PrintCurrentBalances(qz::data::ClientDataSet& accounts, qz::core::WorkingContext& c) {
    c.ReportCode = 180;
    qz::core::ShowInformation(
        "INFORMACJA",
        "Stany można drukować za dowolny miesiąc ale należy to poprzedzić\rwyborem miesiąca i wydrukiem analityki "
        "(WDR 150)za ten okres.\rNa koniec wybierz analitykę za ostatni miesiąc rozliczeniowy aby odświeżyć bieżące "
        "stany kont.");
    if (accounts.ChangeCount() > 0) {
        // Each error is shown as a warning and the printout still goes ahead, reading its rows
        // from the dataset.
        const auto r = accounts.ApplyUpdates(-1);
        for (const auto& e : r.errors) qz::core::ShowWarning("Uwaga !", e.message);
    }
    accounts.SetIndexFieldNames("SYMBOL");
    // Tests the two totals, not their difference: an account with 100 on both sides is printed
    // with WN - MA of 0, while one with two zeros is left out.
    accounts.SetFilter("[Stanwn] <> 0 or [Stanma] <> 0");
    accounts.SetFiltered(true);
    bool printed = false;
    // Checked under the filter, so it is also true for a chart whose accounts all have zero
    // totals.
    if (accounts.IsEmpty()) {
        qz::core::ShowInformation(
            "Uwaga !",
            "Brak danych do wydruku.\rSprawdź czy analityka była wykonywana za okres wcześniejszy niż ostatni miesiąc "
            "rozliczeniowy.\rDla okresów wcześniejszych niż ostatni miesiąc, program zeruje obroty.\rWybierz analitykę "
            "za ostatni miesiąc rozliczeniowy aby odświeżyć bieżące stany kont.");
    } else {
        auto rows = AccountRows(accounts);
        Preview(180, rows, c);
        printed = true;
    }
    // Runs after both branches, so the list shows all accounts again even when nothing was
    // printed. The SYMBOL order stays.
    accounts.SetFiltered(false);
    accounts.SetFilter("");
    return printed;
}

bool PrintChartOfAccounts(qz::data::ClientDataSet& accounts, qz::core::WorkingContext& c) {
    c.ReportCode = 185;
    accounts.SetIndexFieldNames("SYMBOL");
    // No filter is set here, so the printout holds the accounts the dataset currently shows.
    auto rows = AccountRows(accounts);
    Preview(185, rows, c);
    return true;
}

bool PrintSyntheticAccounts(const std::string& yearFolder, qz::core::WorkingContext& c) {
    c.ReportCode = 186;
    qz::db::Table t;
    t.Open(yearFolder, qz::core::files::SyntheticAccounts);
    qz::report::TableDataSource rows({"SYMBOL", "NAZWA"});
    // The table's fields are stored under SYMBOL and NAZWA, the names the shared template reads;
    // without balances it needs no others.
    for (t.First(); !t.Eof(); t.Next()) rows.AddRow({t.FieldByName("SSYMBOL"), t.FieldByName("SNAZWA")});
    Preview(186, rows, c);
    return true;
}

}  // namespace qz::documents
