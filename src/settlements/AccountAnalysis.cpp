/*
 * Runs one account analysis from request to printout: it collects the entries or the opening
 * balance, builds and stores the result rows, may start the year closing, and lays the outcome out
 * as a report. RunAnalysisSteps fills an AnalysisOutcome; Source turns it into table rows,
 * AnalysisTemplate gives the bands and AnalysisReportVariable answers the bracketed names, and
 * LayOutAnalysis and PreviewAnalysis join the three. The working context is shared throughout: the
 * account range and the title are left in it for the printout, so a run must come before its
 * preview.
 */
#include "settlements/AccountAnalysis.h"

#include <algorithm>
#include <cstdio>

#include "core/SharedProcedures.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Errors.h"
#include "platform/os/Text.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "settlements/YearClosing.h"

namespace qz::settlements {

using qz::core::WorkingContext;
using qz::db::Value;
using qz::report::Band;
using qz::report::ReportTemplate;
using qz::ui::MessageKind;

namespace {

constexpr const char* kAmount = "# ### ### ##0.00";

std::string WithoutBlanks(const std::string& s) {
    std::string out;
    for (char ch : s)
        if (ch != ' ') out += ch;
    return out;
}

// With a fiscal year that begins in July, a run for March names FiscalYearStartDate, while one for
// September, or for July itself, names OpeningBalanceDate.
std::string OpeningNote(const WorkingContext& c) {
    return "     BO: " + (c.CurrentMonth < c.FiscalYearFirstMonth ? c.FiscalYearStartDate : c.OpeningBalanceDate);
}

}  // namespace

// Spaces inside the text go as well as those at its ends, so "401 - 1" becomes "401-1". A field
// left empty or with a lone hyphen gives FullRangeFrom, the exact value RunAnalysisSteps compares
// with to recognise a run over the whole chart.
std::string NormalizedAccountFrom(const std::string& field) {
    const std::string s = WithoutBlanks(field);
    return s.empty() || s == "-" ? FullRangeFrom : s;
}
std::string NormalizedAccountTo(const std::string& field) {
    const std::string s = WithoutBlanks(field);
    return s.empty() || s == "-" ? FullRangeTo : s;
}

std::string AnalysisCaption(int mode, const WorkingContext& c, const std::string& from, const std::string& to) {
    switch (mode) {
        case AnalyticalLedger: return "  ANALITYKA  od " + from + "  do " + to;
        case SyntheticStatement: return "  SYNTETYKA  kont  od  " + from + "   do  " + to;
        case TrialBalance: return " SYNTETYKA - Zestawienie Obrotów i Sald  od  " + from + "  do  " + to;
        case OpeningBalanceList: return "  BO na rok " + c.CurrentYearText;
        case MonthlyTurnovers: return " OBROTY KONT- MIESIĘCZNE - od  " + from + "  do  " + to;
        case CumulativeTurnovers: return " OBROTY KONT-NARASTAJĄCO (bez BO)-  od  " + from + "  do " + to;
        default: return "ANALITYKA kont";
    }
}

// RunAnalysisSteps passes the request's dates as the range. The opening balance title takes no
// opening note, and an unknown mode gives an empty title.
std::string AnalysisReportTitle(int mode, const WorkingContext& c, const std::string& from, const std::string& to) {
    const std::string note = OpeningNote(c);
    switch (mode) {
        case AnalyticalLedger: return " ANALITYKA  Od  " + from + "  Do  " + to + note;
        case SyntheticStatement: return " SYNTETYKA KONT Od  " + from + " Do  " + to + note;
        case TrialBalance: return " Zestawienie Obrotów i Sald  Od  " + from + "  Do  " + to + note;
        case OpeningBalanceList: return "  BILANS  OTWARCIA  na: " + c.CurrentYearText + " r.";
        case MonthlyTurnovers: return " OBROTY-MIESIĘCZNE - Od  " + from + " Do  " + to + note;
        case CumulativeTurnovers: return "OBROTY-NARASTAJĄCO (bez BO) - Od  " + from + " Do  " + to + note;
        default: return {};
    }
}

// A failed collection, check or write of the rows is shown as a warning and does not end the run,
// so the caller gets an outcome even then and reads rowsWritten to learn whether the table was
// stored.
AnalysisOutcome RunAnalysisSteps(const AnalysisRequest& r, WorkingContext& c) {
    AnalysisOutcome o;
    o.mode = r.mode;
    // The range stays in the context after the run, because the report variables ODKONTO and
    // DOKONTO read it.
    c.AccountFrom = r.accountFrom;
    c.AccountTo = r.accountTo;
    CollectRequest cr;
    cr.mode = r.mode;
    cr.accountFrom = r.accountFrom;
    cr.accountTo = r.accountTo;
    cr.savedFrom = r.savedFrom;
    cr.savedTo = r.savedTo;
    cr.progress = r.progress;
    // The ledger modes store the accounts they add to the chart (ChartBook), in a
    // unit that takes in the changes waiting with it: they count the entries
    // that unit leaves.
    if (r.chart && (r.mode == AnalyticalLedger || r.mode == TrialBalance))
        cr.storedWith = qz::data::UnitDataSets({r.chart});
    const std::string yearFolder = YearFolderOf(c, c.CurrentYear);
    ChartBook book(r.chart, yearFolder, c);
    // Puts the request's dates into the context on every way out, including an exception from a
    // step outside the try blocks. They come from the request, not from the context at entry, so
    // the caller must have filled savedFrom and savedTo.
    struct Restore {
        WorkingContext& c;
        const AnalysisRequest& r;
        ~Restore() {
            c.DateFrom = r.savedFrom;
            c.DateTo = r.savedTo;
        }
    } restore{c, r};
    // A narrower range skips the day book check and is passed to RunYearClosing as not full.
    const bool full = r.accountFrom == FullRangeFrom && r.accountTo == FullRangeTo;
    try {
        if (r.mode == OpeningBalanceList) {
            o.collection = CollectOpeningBalance(cr, c, [&book](const std::string& a, std::string& name) {
                return book.Find(a, name);
            });
        } else {
            o.collection = CollectEntries(cr, c);
            if (full) CheckDayBook(o.collection, c);
        }
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", e.what());
    }
    o.columns = ComputeSummaryColumns(o.collection.sums);
    if (r.mode != OpeningBalanceList) {
        o.rows = BuildAnalysisRows(r.mode, o.collection, book);
        try {
            WriteAnalysisRows(c.CompanyDataPath, o.rows);
            o.rowsWritten = true;
        } catch (const std::exception& e) {
            // The old table is left as it was; the printout shows this run's rows.
            qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" +
                                                 "Problem podczas próby utworzenia zbioru : " + AnalysisRowsFile);
        }
        // Entries counted with changes that still wait (their unit was not
        // stored) are not the year's entries: the closing balances would not
        // agree with them.
        const bool entriesWait = std::any_of(cr.storedWith.begin(), cr.storedWith.end(), [&](auto* ds) {
            // Must be read after BuildAnalysisRows, which works through the chart book: before it,
            // changes waiting in the unit are still to be expected. The chart's own changes are
            // not counted.
            return ds != r.chart && ds->ChangeCount() > 0;
        });
        // Only a run over the whole chart may replace the year's closing balances;
        // a narrower one (one account, one contractor) would leave out the rest, so
        // the closing step refuses it and says why.
        if (c.YearClosingMode && (r.mode == AnalyticalLedger || r.mode == TrialBalance))
            RunYearClosing(o.rows, c, full, !entriesWait);
    }
    // The restore above runs only on return, so the dates are taken from the request, not from the
    // context.
    c.ReportTitle = AnalysisReportTitle(r.mode, c, r.savedFrom, r.savedTo);
    return o;
}

// --- Printouts ---------------------------------------------------------------------

namespace {

// Label i stands beside columns 2i+1 and 2i+2 of the outcome, so the order here must follow that
// of ComputeSummaryColumns.
const char* kSummaryLabels[8] = {"Suma : BO",
                                 "Suma : Początek m-ca",
                                 "Suma : MIESIĘCZNA",
                                 "RAZEM : ROK (bez BO)",
                                 "RAZEM :  NARASTAJĄCO  ",
                                 "Suma : Konta (4..469)              ",
                                 "Suma : Konto  490",
                                 "Suma : Konta (5... )"};

void Header(ReportTemplate& t) {
    Band& h = t.PageHeader(24);
    h.Text(0, 0, 95, 5, "NIP : [NipUPar]");
    h.Text(95, 0, 95, 5, "[MiastoWDR]").Right();
    h.Text(0, 5, 190, 5, "[AdresUPar]");
    h.Text(0, 10, 190, 5, "[NazwaUPar1]").Bold();
    h.Text(0, 16, 190, 6, "WDR : [NrWDR]  [OPISWDR]").Bold().Size(10);
    Band& f = t.PageFooter(6);
    f.Text(0, 1, 120, 5, " Druk : [DataWydr]  [SystemPar]");
    f.Text(120, 1, 70, 5, "Strona [Page] z [TotalPages]").Right();
}

void Summary(ReportTemplate& t, bool onlyOpening) {
    const int lines = onlyOpening ? 1 : 8;
    Band& s = t.ReportSummary(6.0 * lines + 2);
    for (int i = 0; i < lines; ++i) {
        char wn[8], ma[8];
        // The two digits matter, as AnalysisReportVariable takes only three-character column
        // names: i = 0 asks for C01 and C02, i = 7 for C15 and C16.
        std::snprintf(wn, sizeof wn, "[C%02d]", 2 * i + 1);
        std::snprintf(ma, sizeof ma, "[C%02d]", 2 * i + 2);
        const double y = 2 + 6.0 * i;
        s.Text(0, y, 100, 5, kSummaryLabels[i]).Bold();
        s.Text(100, y, 45, 5, wn).Number(kAmount).Right().Frame();
        s.Text(145, y, 45, 5, ma).Number(kAmount).Right().Frame();
    }
}

// F("KONTO") gives [Reja."KONTO"]. Reja must match the name of the master band and of the data
// source, and the field must be one of the columns listed in Source.
std::string F(const char* field) { return std::string("[Reja.\"") + field + "\"]"; }

}  // namespace

// One layout serves the analytical ledger, one the opening balance list, and the last branch every
// other mode. In each the column widths add up to 190, the width of the page header.
ReportTemplate AnalysisTemplate(int mode) {
    ReportTemplate t;
    t.name = mode == AnalyticalLedger ? "frxReport150" : mode == OpeningBalanceList ? "frxReport158" : "frxReport152";
    Header(t);
    Band& ch = t.ColumnHeader(6);
    // A turnover or balance too wide for its column takes room from the description
    // or the account's name; the symbols, dates and kinds keep their widths.
    using enum qz::report::ColumnKind;
    if (mode == AnalyticalLedger) {
        // These widths and the Text positions below describe the same columns and must change
        // together: 22 + 24 + 22 = 68 is where the description starts, and 68 + 42 = 110 the first
        // amount.
        t.Columns(0, {{22}, {24}, {22}, {42, Text}, {20, Amount}, {20, Amount}, {20, Amount}, {20, Amount}});
        ch.Row(0, 0, 6,
               {{22, "Data / rodzaj"}, {24, "Dowód"}, {22, "Konto przec."}, {42, "Opis"}, {20, "WN"}, {20, "MA"},
                {20, "Saldo WN"}, {20, "Saldo MA"}},
               qz::report::kFrameAll, true);
        // Prints a heading when the account changes, so the rows must arrive with each account's
        // entries together; Source takes them through RowsByAccount.
        auto& g = t.Group(F("KONTO"), 6, 0);
        g.header.Text(0, 0, 190, 6, F("KONTO") + "  " + F("TEKST1")).Bold();
        Band& m = t.Master("Reja", 5);
        m.Text(0, 0, 22, 5, F("TEKST3")).Frame();
        m.Text(22, 0, 24, 5, F("DOWOD")).Frame();
        m.Text(46, 0, 22, 5, F("KTOPRZEC")).Frame();
        m.Text(68, 0, 42, 5, F("TEKST2")).Frame();
        m.Text(110, 0, 20, 5, F("LICZBA1")).Number(kAmount).Right().Frame();
        m.Text(130, 0, 20, 5, F("LICZBA2")).Number(kAmount).Right().Frame();
        m.Text(150, 0, 20, 5, F("LICZBA3")).Number(kAmount).Right().Frame();
        m.Text(170, 0, 20, 5, F("LICZBA4")).Number(kAmount).Right().Frame();
        Summary(t, false);
    } else if (mode == OpeningBalanceList) {
        ch.Row(0, 0, 6, {{30, "Konto"}, {70, "Nazwa"}, {30, "Data"}, {30, "WN"}, {30, "MA"}}, qz::report::kFrameAll,
               true);
        Band& m = t.Master("Reja", 5);
        m.Text(0, 0, 30, 5, F("DKONTO")).Frame();
        m.Text(30, 0, 70, 5, F("DNAZWAKTO")).Frame();
        m.Text(100, 0, 30, 5, F("DDATA")).Frame();
        m.Text(130, 0, 30, 5, F("DKWOTAWN")).Number(kAmount).Right().Frame();
        m.Text(160, 0, 30, 5, F("DKWOTAMA")).Number(kAmount).Right().Frame();
        Summary(t, true);
    } else {
        t.Columns(0, {{26}, {54, Text}, {22}, {22, Amount}, {22, Amount}, {22, Amount}, {22, Amount}});
        ch.Row(0, 0, 6,
               {{26, "Konto"}, {54, "Nazwa"}, {22, "Rodzaj"}, {22, "WN"}, {22, "MA"}, {22, "Saldo WN"},
                {22, "Saldo MA"}},
               qz::report::kFrameAll, true);
        Band& m = t.Master("Reja", 5);
        m.Text(0, 0, 26, 5, F("KONTO")).Frame();
        m.Text(26, 0, 54, 5, F("TEKST1")).Frame();
        m.Text(80, 0, 22, 5, F("TEKST3")).Frame();
        m.Text(102, 0, 22, 5, F("LICZBA1")).Number(kAmount).Right().Frame();
        m.Text(124, 0, 22, 5, F("LICZBA2")).Number(kAmount).Right().Frame();
        m.Text(146, 0, 22, 5, F("LICZBA3")).Number(kAmount).Right().Frame();
        m.Text(168, 0, 22, 5, F("LICZBA4")).Number(kAmount).Right().Frame();
        Summary(t, false);
    }
    return t;
}

// Names match in any letter case. An unknown name returns false and leaves v untouched; both
// callers here ignore the result.
bool AnalysisReportVariable(const AnalysisOutcome& o, const WorkingContext& c, const std::string& name, Value& v) {
    const std::string n = qz::os::UpperCase(name);
    if (n == "SYSTEMPAR") v = Value(c.ProgramTitle);
    else if (n == "MIASTOWDR") v = Value(c.CompanyCity);
    else if (n == "DATAWYDR") v = Value(c.PrintDate);
    else if (n == "NAZWAUPAR1") v = Value(c.CompanyName1 + " " + c.CompanyName2);
    else if (n == "ADRESUPAR") v = Value(c.CompanyAddress);
    else if (n == "NIPUPAR") v = Value(c.CompanyNip);
    else if (n == "OPISWDR") v = Value(c.ReportTitle);
    else if (n == "ODKONTO") v = Value(c.AccountFrom);
    else if (n == "DOKONTO") v = Value(c.AccountTo);
    else if (n == "NRWDR") {
        switch (o.mode) {
            case SyntheticStatement: v = Value("152"); break;
            case TrialBalance: v = Value("154"); break;
            case MonthlyTurnovers: v = Value("252a"); break;
            case CumulativeTurnovers: v = Value("252b"); break;
            default: v = Value(std::to_string(o.mode)); break;
        }
    } else if (n.size() == 3 && n[0] == 'C' && n[1] >= '0' && n[1] <= '1') {
        // "C09" gives 0 * 10 + 9 = 9 and "C16" gives 16, while "C00" and "C17" are refused. The
        // bounds match the sixteen columns that Summary asks for.
        const int i = (n[1] - '0') * 10 + (n[2] - '0');
        if (i < 1 || i > 16) return false;
        v = Value(o.columns.c[i]);
    } else {
        return false;
    }
    return true;
}

namespace {

// The opening balance list prints the collected sides, as RunAnalysisSteps builds no rows for that
// mode. Values must be added in the order of the column names.
qz::report::TableDataSource Source(const AnalysisOutcome& o) {
    if (o.mode == OpeningBalanceList) {
        qz::report::TableDataSource s({"DKONTO", "DNAZWAKTO", "DDATA", "DKWOTAWN", "DKWOTAMA"});
        for (const EntrySide& e : o.collection.sides)
            s.AddRow({Value(e.account), Value(e.name), Value(e.entryDate), Value(e.debit), Value(e.credit)});
        return s;
    }
    qz::report::TableDataSource s(
        {"KONTO", "DOWOD", "TEKST1", "TEKST2", "TEKST3", "KTOPRZEC", "LICZBA1", "LICZBA2", "LICZBA3", "LICZBA4"});
    for (const RejaRow& r : RowsByAccount(o.rows)) {
        // liczba3 stands for both balances: a row without it prints both cells empty, and one that
        // has it must have liczba4 too, since that is read without a test.
        const bool entry = !r.liczba3.has_value();
        s.AddRow({Value(r.konto), Value(r.dowod), Value(r.tekst1), Value(r.tekst2), Value(r.tekst3),
                  Value(r.ktoprzec), Value(r.liczba1), Value(r.liczba2),
                  entry ? Value() : Value(*r.liczba3), entry ? Value() : Value(*r.liczba4)});
    }
    return s;
}

}  // namespace

qz::report::Document LayOutAnalysis(const AnalysisOutcome& o, const WorkingContext& c) {
    auto src = Source(o);
    return qz::report::LayOut(AnalysisTemplate(o.mode), {{"Reja", &src}},
                              [&](const std::string& name, Value& v) { AnalysisReportVariable(o, c, name, v); });
}

// The report gets a pointer to src and a handler that captures by reference, so src, o and c must
// live until ShowPreview returns.
void PreviewAnalysis(const AnalysisOutcome& o, WorkingContext& c) {
    auto src = Source(o);
    qz::report::Report r(AnalysisTemplate(o.mode));
    r.SetDataSource("Reja", &src);
    r.SetValueHandler([&](const std::string& name, Value& v) { AnalysisReportVariable(o, c, name, v); });
    r.ShowPreview();
    if (o.mode == TrialBalance) c.TrialBalanceShown = true;
}

AnalysisOutcome RunAccountAnalysisWithoutWindow(int mode, qz::data::ClientDataSet* chart, WorkingContext& c,
                                                bool preview) {
    // Must come first: the request copies the dates as the period rules leave them, and those are
    // the dates the run puts back at its end.
    ApplyPeriodRules(mode, c);
    AnalysisRequest r;
    r.mode = mode;
    r.accountFrom = NormalizedAccountFrom(c.AccountFrom);
    r.accountTo = NormalizedAccountTo(c.AccountTo);
    r.savedFrom = c.DateFrom;
    r.savedTo = c.DateTo;
    r.chart = chart;
    AnalysisOutcome o = RunAnalysisSteps(r, c);
    if (preview) PreviewAnalysis(o, c);
    return o;
}

}  // namespace qz::settlements
