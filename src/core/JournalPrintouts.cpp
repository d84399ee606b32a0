/*
 * Prints the document journals and the budget through templates built in code on one shared page
 * heading. Most printouts filter and sort the data module's register and let the report read it
 * directly; the journal with entries instead copies documents and entries into work tables and
 * prints from those. The period travels in the working context as DocumentDate and
 * DocumentVatDate, so it must be settled there before a filter or query is built. The register is
 * shared, and no printout here clears the filter it has set.
 */
#include "core/JournalPrintouts.h"

#include <cstdio>
#include <exception>

#include "core/DataModule.h"
#include "core/Launcher.h"
#include "core/RangeDialogs.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/report/ClientDataSource.h"
#include "platform/report/Report.h"

namespace qz::core {

using qz::db::Value;
using qz::report::Band;
using qz::report::ReportTemplate;

// --- Journal period ------------------------------------------------------------------

namespace {

// Pads with a zero, 3 becoming "03". Dates are handled as text in this code, so an unpadded month
// would break both comparison and order.
std::string TwoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Compares only the first four characters and does not check the rest of the date. An empty or
// shorter text counts as outside the year.
bool InYear(const std::string& date, const std::string& yearText) {
    return date.size() >= 4 && date.compare(0, 4, yearText) == 0;
}

}  // namespace

// Keeps the operator's dates as long as they lie in the working year and flags each one it
// replaces. For 2024 and month 2, a start of "2023-12-01" becomes "2024-01-01", while an end of
// "2025-01-10" becomes "2024-02-29". The start thus falls back to the beginning of the year, the
// end to the last day of the month. It touches no shared state; the context is changed by the
// caller.
JournalPeriod JournalPeriodRule(const std::string& yearText, int month, const std::string& dateFrom,
                                const std::string& dateTo) {
    JournalPeriod p;
    const std::string monthText = TwoDigits(month);
    p.start = yearText + "-" + monthText + "-01";
    if (dateFrom != p.start) p.start = dateFrom;
    if (!InYear(dateFrom, yearText)) {
        p.start = yearText + "-01-01";
        p.startCorrected = true;
    }
    // The number is needed for the length of February; the dates themselves are put together from
    // the year's text.
    const int year = std::atoi(yearText.c_str());
    const std::string defaultEnd = yearText + "-" + monthText + "-" + qz::shared::LastDayOfMonthText(month, year);
    p.end = defaultEnd;
    if (dateTo != defaultEnd) p.end = dateTo;
    if (!InYear(dateTo, yearText)) {
        p.end = defaultEnd;
        p.endCorrected = true;
    }
    return p;
}

void ApplyJournalYearRule() {
    WorkingContext& c = Ctx();
    c.ReportMonthText = TwoDigits(c.CurrentMonth);
    const JournalPeriod p = JournalPeriodRule(c.CurrentYearText, c.CurrentMonth, c.DateFrom, c.DateTo);
    // Start and end are judged separately, so two dates outside the year bring up the same warning
    // twice. A corrected date is also written back to the context, not just used for this
    // printout.
    if (p.startCorrected) {
        c.DateFrom = p.start;
        ShowWarning("Uwaga !", YearOnlyWarning);
    }
    SetLastDayOfMonth(c.CurrentMonth, c.CurrentYear);
    if (p.endCorrected) {
        c.DateTo = p.end;
        ShowWarning("Uwaga !", YearOnlyWarning);
    }
    // Set even when nothing was corrected: the printouts take their bounds from these two fields,
    // not from DateFrom and DateTo.
    c.DocumentDate = p.start;
    c.DocumentVatDate = p.end;
}

// --- Templates -------------------------------------------------------------------

namespace {

constexpr const char* kAmount = "# ##0.00";

// Builds the report's field reference: a source named X and the field DOWOD give [X."DOWOD"].
std::string Field(const char* source, const char* field) {
    return std::string("[") + source + ".\"" + field + "\"]";
}

}  // namespace

// Heading and footer for the templates below, each of which takes the result, renames it and adds
// its own bands. Names in brackets without a data source, such as [OPISWDR], get their values
// while the report runs, through the handler ShowReport installs. The lines are 190 wide, and the
// column layouts add up to the same width.
ReportTemplate BaseNaglowek() {
    ReportTemplate t;
    t.name = "BaseNaglowek";
    Band& h = t.PageHeader(30);
    h.Text(0, 0, 190, 6, "WDR : [NrWDR]   [OPISWDR]").Bold().Size(10);
    h.Text(0, 7, 190, 5, "za okres  :  [MIESODDO]");
    h.Text(0, 13, 120, 5, "[NazwaUPar1]");
    h.Text(0, 18, 120, 5, "[AdresUPar]  [MiastoWDR]");
    h.Text(0, 23, 120, 5, "NIP : [NIPUPar]");
    h.Line(0, 29, 190, 29);
    Band& f = t.PageFooter(8);
    f.Line(0, 0, 190, 0);
    f.Text(0, 1, 140, 5, " Druk : [DataWydr]  [SystemPar]").Size(7);
    f.Text(140, 1, 50, 5, "Strona [Page] z [TotalPages]").Right().Size(7);
    return t;
}

ReportTemplate JournalTemplate125(bool yearNumbers) {
    ReportTemplate t = BaseNaglowek();
    t.name = yearNumbers ? "frxReport125c" : "frxReport125";
    const char* s = RegisterSource;
    using enum qz::report::ColumnKind;
    // A sum of a document or of them all too wide for its column takes room from the text.
    t.Columns(0, {{12}, {28}, {20}, {60, Text}, {26, Amount}, {32}, {12}});
    t.ColumnHeader(6).Row(0, 0, 6,
                          {{12, "Lp"}, {28, "Dowód"}, {20, "Data"}, {60, "Tekst"}, {26, "Suma"}, {32, "Faktura"},
                           {12, "Dysp"}},
                          qz::report::kFrameAll, true);
    Band& m = t.Master(s, 5);
    // Either the stored NRLPDATA of the document, which continues through the year, or the
    // report's own line counter, which starts at 1 for the printout.
    m.Text(0, 0, 12, 5, yearNumbers ? Field(s, "NRLPDATA") : "[Line]").Right().Frame();
    m.Text(12, 0, 28, 5, Field(s, "DOWOD")).Frame().Whole();
    m.Text(40, 0, 20, 5, Field(s, "DATAD")).Frame();
    m.Text(60, 0, 60, 5, Field(s, "TEKST")).Frame();
    m.Text(120, 0, 26, 5, Field(s, "SUMAD")).Number(kAmount).Right().Frame();
    m.Text(146, 0, 32, 5, Field(s, "DFAKTZ")).Frame();
    m.Text(178, 0, 12, 5, Field(s, "DYSP")).Frame();
    Band& sum = t.ReportSummary(7);
    sum.Text(60, 1, 60, 5, "Suma dowodów").Right().Bold();
    // Totals the register source over the printed rows and stands at 120 with width 26, exactly
    // under the amount column.
    sum.Text(120, 1, 26, 5, std::string("[SUM(") + s + ".\"SUMAD\")]").Number(kAmount).Right().Bold().Frame();
    return t;
}

// Two-level form of the journal: a line for the document, then its entries. Both numbering choices
// work as in the simple journal, but the rows must come from the two separate sources for
// documents and entries.
ReportTemplate JournalTemplate126(bool yearNumbers) {
    ReportTemplate t = BaseNaglowek();
    t.name = yearNumbers ? "frxReport126b" : "frxReport126a";
    const char* s = MasterSource;
    const char* d = DetailSource;
    using enum qz::report::ColumnKind;
    // A sum of a document or of them all too wide for its column takes room from the heading.
    t.Columns(0, {{12}, {28}, {20}, {62, Text}, {30}, {26, Amount}, {12}});
    t.ColumnHeader(6).Row(0, 0, 6,
                          {{12, "Lp"}, {28, " Dowód ks."}, {20, "Data dow. "}, {62, "Nagłówek dziennika"},
                           {30, "Faktura"}, {26, "Suma dow. "}, {12, "Dysp"}},
                          qz::report::kFrameAll, true);
    t.masterKeepTogether = true;
    Band& m = t.Master(s, 5);
    m.Text(0, 0, 12, 5, yearNumbers ? Field(s, "NRLPDATA") : "[Line]").Right().Frame().Bold();
    m.Text(12, 0, 28, 5, Field(s, "DOWOD")).Frame().Bold().Whole();
    m.Text(40, 0, 20, 5, Field(s, "DATAD")).Frame();
    m.Text(60, 0, 62, 5, Field(s, "TEKST")).Frame();
    m.Text(122, 0, 30, 5, Field(s, "DFAKTZ")).Frame();
    m.Text(152, 0, 26, 5, Field(s, "SUMAD")).Number(kAmount).Right().Frame();
    m.Text(178, 0, 12, 5, Field(s, "DYSP")).Frame();
    // Entries are attached to the document with the same DOWOD; both sources must therefore supply
    // that field.
    auto& det = t.Detail(d, 4.5, "DOWOD", "DOWOD");
    det.header = Band(qz::report::BandKind::DetailHeader, 4.5);
    // Starts at 12, indented under the document line, and its widths of 10, 30, 30, 26 and 82 end
    // at 190. The entry fields below follow the same offsets, except that the description begins
    // at 110 instead of 108, which leaves a gap after the right-aligned amount.
    det.header->Row(12, 0, 4.5, {{10, "Lp"}, {30, " Konto WN"}, {30, " Konto MA"}, {26, "Kwota "}, {82, "Opis"}},
                    qz::report::kFrameBottom);
    Band& b = det.band;
    b.Text(12, 0, 10, 4.5, Field(d, "LP")).Right().Size(8);
    b.Text(22, 0, 30, 4.5, Field(d, "KONTO1")).Size(8);
    b.Text(52, 0, 30, 4.5, Field(d, "KONTO2")).Size(8);
    b.Text(82, 0, 26, 4.5, Field(d, "KWOTA")).Number(kAmount).Right().Size(8);
    b.Text(110, 0, 80, 4.5, Field(d, "OPIS")).Size(8);
    Band& sum = t.ReportSummary(7);
    sum.Text(60, 1, 92, 5, "Suma dowodów").Right().Bold();
    sum.Text(152, 1, 26, 5, std::string("[SUM(") + s + ".\"SUMAD\")]").Number(kAmount).Right().Bold().Frame();
    return t;
}

ReportTemplate BudgetTemplate220() {
    ReportTemplate t = BaseNaglowek();
    t.name = "frxReportBudz220";
    const char* s = BudgetSource;
    using enum qz::report::ColumnKind;
    // A plan or realisation too wide for its column takes room from the name.
    t.Columns(0, {{30}, {82, Text}, {28, Amount}, {28, Amount}, {22}});
    t.ColumnHeader(6).Row(0, 0, 6,
                          {{30, "Symbol"}, {82, "Nazwa"}, {28, "Plan"}, {28, "Realizacja"}, {22, "% Wyk."}},
                          qz::report::kFrameAll, true);
    Band& m = t.Master(s, 5);
    m.Text(0, 0, 30, 5, Field(s, "SYMBOL")).Frame();
    m.Text(30, 0, 82, 5, Field(s, "NAZWA")).Frame();
    m.Text(112, 0, 28, 5, Field(s, "KWOTAPLAN")).Number(kAmount).Right().Frame();
    m.Text(140, 0, 28, 5, Field(s, "KWOTAREAL")).Number(kAmount).Right().Frame();
    m.Text(168, 0, 22, 5, Field(s, "PROCWYK")).Number("0.00").Right().Frame();
    Band& sum = t.ReportSummary(7);
    sum.Text(30, 1, 82, 5, "Razem").Right().Bold();
    sum.Text(112, 1, 28, 5, std::string("[SUM(") + s + ".\"KWOTAPLAN\")]").Number(kAmount).Right().Bold();
    sum.Text(140, 1, 28, 5, std::string("[SUM(") + s + ".\"KWOTAREAL\")]").Number(kAmount).Right().Bold();
    // Percentages of single rows cannot be added up, so the overall figure is not a SUM like its
    // neighbours but a named value asked from the handler.
    sum.Text(168, 1, 22, 5, "[ProcWyk]").Number("0.00").Right().Bold();
    return t;
}

// --- Printouts -------------------------------------------------------------------

namespace {

// The sources are pointers to locals of the calling printout, so nothing may use them once this
// has returned. They are registered before the preview starts, because the bands refer to them by
// name.
void ShowReport(ReportTemplate tpl, const qz::report::DataSources& sources) {
    qz::report::Report report(std::move(tpl));
    for (const auto& [name, source] : sources) report.SetDataSource(name, source);
    report.SetValueHandler([](const std::string& name, Value& value) {
        // The handler bears the name of one report but serves all the templates shown from here.
        AppDataModule().frxReport125GetValue(name, value);
    });
    report.ShowPreview();
}

// The journal question: Yes numbers the lines by the year, No from 1.
bool AskYearNumbers(const char* afterRoku) {
    return AskInformation("Informacja !", std::string("TAK -dziennik z liczbą porządkową od początku ROKU") +
                                              afterRoku + "\r\rNIE -dziennik z liczbą porządkową od 1 dla każdego "
                                                          "MIESIĄCA");
}

// Apostrophes inside the text are not doubled; it is meant for dates, month patterns and numbers.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Rows of a query result into a report data source.
void LoadRows(qz::db::Query& q, qz::report::TableDataSource& out) {
    std::vector<std::string> names;
    for (const auto& f : q.Fields()) names.push_back(f.name);
    // Names go in first, since the rows that follow are bare lists of values matched to them by
    // position.
    out.SetFields(names);
    for (const auto& row : q.Rows()) out.AddRow(row);
}

// Creates a work table anew; false after the warning when it cannot be created.
bool CreateWorkTable(const std::string& folder, const char* fileName) {
    try {
        CreateDeclaredTable(folder, fileName);
        return true;
    } catch (const std::exception&) {
        ShowWarning("Uwaga !", std::string("Problem podczas próby utworzenia zbioru : ") + fileName);
        return false;
    }
}

// Appends every query row to the table, matching fields by name, in one transaction.
void CopyRows(qz::db::Query& q, const std::string& folder, const char* fileName) {
    qz::db::Table t;
    t.Open(folder, fileName);
    t.StartTransaction();
    try {
        const auto& fields = q.Fields();
        for (const auto& row : q.Rows()) {
            t.Append();
            // Value i belongs to query field i, and the target is addressed by name. The column
            // order of the two may differ, but the work table needs every selected column.
            for (std::size_t i = 0; i < fields.size(); ++i) t.SetField(fields[i].name, row[i]);
            t.Post();
        }
        t.Commit();
    } catch (...) {
        // A failed row undoes the whole copy, leaving no partial journal to print, and the error
        // goes on to the caller.
        t.Rollback();
        throw;
    }
    t.Close();
}

void FilterRegister(qz::data::ClientDataSet& reg, const std::string& indexFields, const std::string& filter) {
    reg.SetIndexFieldNames(indexFields);
    reg.SetFilter(filter);
    reg.SetFiltered(true);
}

// Filter form of the condition the document query below writes as Ksiegn = 1. The two must agree,
// or the journals would list different documents.
const std::string kPosted = "([KSIEGN] = '1')";

}  // namespace

// Fills the two work tables for a period, both ends included. Returns the number of documents, 0
// when there are none, or -1 when a table could not be created and the operator has already been
// warned. The caller has to tell the last two apart to avoid a second message.
int BuildJournalWorkTables(const std::string& companyFolder, const std::string& yearFolder,
                           const std::string& start, const std::string& end) {
    qz::db::Query documents(yearFolder);
    documents.SetSQL(
        "SELECT DOWOD, SUMAD, DATAD, TEKST, DATAR, DFAKTZ, DYSP, NRLPDATA \n"
        "FROM Rejestrqz where \n"
        "(Rejestrqz.Datad >= :dfrom) AND (Rejestrqz.Datad <= :dto) AND \n"
        "(Rejestrqz.Ksiegn = 1)\n"
        " ORDER BY Rejestrqz.DATAD,Rejestrqz.NRLPDATA;");
    documents.SetParam("dfrom", Value(start));
    documents.SetParam("dto", Value(end));
    documents.Open();
    // Leaves before any table is recreated, so after a result of 0 the work tables still hold
    // their former content and must not be printed.
    if (documents.IsEmpty()) return 0;
    // A table that cannot be made anew would print the rows of an earlier run.
    if (!CreateWorkTable(companyFolder, files::JournalPrintMaster)) return -1;
    CopyRows(documents, companyFolder, files::JournalPrintMaster);

    // Entries are picked by their own date and need an account on at least one side. Finding none
    // is no reason to stop: the detail table is still made anew, and the documents print without
    // entries.
    qz::db::Query entries(yearFolder);
    entries.SetSQL(
        "SELECT DOWOD, LP, DATA, KONTO1, KONTO2, KWOTA, OPIS \n"
        "FROM Notyqz where \n"
        "(Notyqz.Data >= :dfrom) AND (Notyqz.Data <= :dto) AND \n"
        "((Notyqz.Konto1 <> '') OR (Notyqz.Konto2 <> ''))\n"
        " ORDER BY Notyqz.DOWOD,Notyqz.Lp;");
    entries.SetParam("dfrom", Value(start));
    entries.SetParam("dto", Value(end));
    entries.Open();
    if (!CreateWorkTable(companyFolder, files::JournalPrintDetail)) return -1;
    CopyRows(entries, companyFolder, files::JournalPrintDetail);
    return static_cast<int>(documents.RecordCount());
}

void PrintJournalOfMonth() {
    const WorkingContext& c = Ctx();
    auto& reg = AppDataModule().cdsNotyRejT;
    if (!reg.Active()) return;
    // With "2024" and "03" the pattern is '2024-03*', where the asterisk stands for the day. Dates
    // as text make a whole month selectable this way.
    FilterRegister(reg, "Datad;Dowod",
                   "([DATAD] = " + Quoted(c.CurrentYearText + "-" + c.CurrentMonthText + "*") + ") AND " + kPosted);
    // The named index replaces the field list just set when the dataset has it; otherwise the
    // order by date and document stays.
    if (reg.HasIndex("DataDowodIdx")) reg.SetIndexName("DataDowodIdx");
    if (reg.IsEmpty()) {
        ShowInformation("Uwaga !", NoDataToPrint);
        return;
    }
    const bool yearNumbers = AskYearNumbers("  ");
    // Reads the register itself, not a copy, so the filter and index in force decide which lines
    // are printed and in what order.
    qz::report::ClientDataSource source(reg);
    ShowReport(JournalTemplate125(yearNumbers), {{RegisterSource, &source}});
}

void PrintJournalWithEntries() {
    WorkingContext& c = Ctx();
    auto& reg = AppDataModule().cdsNotyRejT;
    if (!reg.Active()) return;
    // Keeps the present sort order and merely tests whether the current month holds documents,
    // posted or not. The rows to print are chosen later by the queries, for the period given in
    // the dialog.
    FilterRegister(reg, reg.IndexFieldNames(), "[DATAD] = " + Quoted(c.CurrentYearText + "-" + c.CurrentMonthText + "*"));
    if (reg.IsEmpty()) {
        ShowInformation("Uwaga !", NoDataToPrint);
        return;
    }
    ShowDateRangeDialog("DZIENNIK z poz.zapisów za okres Od ... Do", 0, false);
    if (!c.DialogConfirmed) return;
    // Has to follow the confirmed dialog and precede the building of the tables, which receives
    // the two dates it leaves in the context.
    ApplyJournalYearRule();

    const std::string companyFolder = c.CompanyDataPath;
    const std::string yearFolder = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    const int count = BuildJournalWorkTables(companyFolder, yearFolder, c.DocumentDate, c.DocumentVatDate);
    if (count < 0) return;
    if (count == 0) {
        ShowInformation("Uwaga !", NoDataToPrint);
        return;
    }
    // The printout reads the work tables as they were written.
    qz::db::Query master(companyFolder), detail(companyFolder);
    // Sorting by ID brings back the order in which the rows were appended: documents by date and
    // NRLPDATA, entries by document and LP.
    master.SetSQL("SELECT DOWOD, SUMAD, DATAD, TEKST, DATAR, DFAKTZ, DYSP, NRLPDATA FROM NotyrejaMaster ORDER BY ID");
    master.Open();
    detail.SetSQL("SELECT DOWOD, LP, DATA, KONTO1, KONTO2, KWOTA, OPIS FROM NotyDetail ORDER BY ID");
    detail.Open();
    qz::report::TableDataSource masterRows, detailRows;
    // The rows are copied into memory, so both queries can be closed before the question and the
    // preview.
    LoadRows(master, masterRows);
    LoadRows(detail, detailRows);
    master.Close();
    detail.Close();

    const bool yearNumbers = AskYearNumbers(" ");
    ShowReport(JournalTemplate126(yearNumbers), {{MasterSource, &masterRows}, {DetailSource, &detailRows}});
}

void PrintChosenJournal() {
    WorkingContext& c = Ctx();
    auto& reg = AppDataModule().cdsNotyRejT;
    Launch().OpenJournalChoice();  // how it was closed does not matter
    ShowDateRangeDialog("WYBRANY DZIENNIK za okres Od ... Do ", 0, false);
    if (!c.DialogConfirmed) return;
    ApplyJournalYearRule();
    if (!reg.Active()) return;
    if (reg.HasIndex("DataDowodIdx")) reg.SetIndexName("DataDowodIdx");
    // Built only after the journal choice and the dates, as it reads the selected number and both
    // bounds from the context. The bounds are inclusive, and comparing them as text works because
    // year, month and day have fixed widths in that order.
    reg.SetFilter("[DATAD] >= " + Quoted(c.DocumentDate) + " and [DATAD] <= " + Quoted(c.DocumentVatDate) +
                  " and [TRANSR] = " + Quoted(std::to_string(c.SelectedJournalNumber)) + " AND " + kPosted);
    reg.SetFiltered(true);
    if (reg.IsEmpty()) {
        ShowInformation("Uwaga !", NoDataToPrint);
        return;
    }
    c.DialogText = "za okres Od..Do:";
    qz::report::ClientDataSource source(reg);
    // Lines are counted from 1 without asking, since a single journal picks out only some of the
    // year's documents.
    ShowReport(JournalTemplate125(false), {{RegisterSource, &source}});
}

// Lists posted documents from 1 January to the end of the current month, without a dialog: for
// March 2024 that is 2024-01-01 to 2024-03-31. The period is stored in the context even when the
// register is closed and nothing gets printed.
void PrintPostedDocumentList() {
    WorkingContext& c = Ctx();
    auto& reg = AppDataModule().cdsNotyRejT;
    c.DocumentDate = c.CurrentYearText + "-01-01";
    c.ReportMonthText = TwoDigits(c.CurrentMonth);
    // Must come before the next line, which takes LastDayOfMonth from the context.
    SetLastDayOfMonth(c.CurrentMonth, c.CurrentYear);
    c.DocumentVatDate = c.CurrentYearText + "-" + c.ReportMonthText + "-" + c.LastDayOfMonth;
    if (!reg.Active()) return;
    // Sorted by the yearly number, although the printed line numbers come from the report's
    // counter.
    FilterRegister(reg, "Nrlpdata",
                   "[Datad] >= " + Quoted(c.DocumentDate) + " and [Datad] <= " + Quoted(c.DocumentVatDate) + " AND " +
                       kPosted);
    reg.First();
    if (reg.IsEmpty()) {
        ShowInformation("Uwaga !", NoDataToPrint);
        return;
    }
    qz::report::ClientDataSource source(reg);
    ShowReport(JournalTemplate125(false), {{RegisterSource, &source}});
}

// Prints the budget rows just as they stand in memory, with no filter or sorting of its own;
// whoever loaded them decides the content. A closed dataset ends it without a message.
void PrintBudget() {
    auto& rows = AppDataModule().MemBudzetDetailT;
    if (!rows.Active()) return;
    qz::report::ClientDataSource source(rows);
    ShowReport(BudgetTemplate220(), {{BudgetSource, &source}});
}

}  // namespace qz::core
