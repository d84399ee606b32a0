/*
 * Prints the settlement lists: codes 140 to 142 for one account, 145 and 146 for a range of
 * accounts. RunSettlementPrintout asks for ranges where needed, selects transactions and
 * clearings, copies both into work tables rebuilt for the run, reads these back into report
 * sources, sums them and opens the preview. Printout 146 first passes its candidates through a
 * third work table that holds the day counts. NRTRANS ties a clearing to its transaction
 * throughout. The report code, dates, account range and title travel in the working context, so
 * the dialogs must run before the selects and the title must be set before the preview.
 */
#include "settlements/SettlementPrintouts.h"

#include <cmath>
#include <exception>
#include <set>
#include <vector>

#include <QDate>
#include <QString>

#include "core/RangeDialogs.h"
#include "core/Tables.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include "shared/DateRange.h"

namespace qz::settlements {

using qz::core::Ctx;
using qz::core::ShowWarning;
using qz::core::WorkingContext;
using qz::db::Query;
using qz::db::Table;
using qz::db::Value;
using qz::report::Band;
using qz::report::ReportTemplate;

// --- Work tables ----------------------------------------------------------------------------------------

namespace {

qz::db::IndexDef Index(std::string name, std::vector<std::string> fields, bool unique, bool noCase) {
    qz::db::IndexDef d;
    d.name = std::move(name);
    d.fields = std::move(fields);
    d.unique = unique;
    d.caseInsensitive = noCase;
    return d;
}

}  // namespace

// Both variants share the same fields; the account indexes are added only for printouts 145 and
// 146, which are read back in KontotransX order. The table must be created with the same byAccount
// choice that later picks the index name, or that index will not exist.
qz::db::TableDef TransMastLayout(bool byAccount) {
    using namespace qz::db;
    TableDef t;
    t.fileName = TransMastFile;
    t.fields = {AutoInc("ID"), I("NRTRANS"),  L("CHECKROZL"), A("DOWOD", 15),  A("DATAD", 10), A("TERMINPL", 10),
                N("KWOTAWN"),  N("KWOTAMA"),  A("OPIS", 50),  A("KONTO", 20),  A("NazwaKonta", 50), A("SORTR", 1),
                A("DOWODR", 15), A("DATADR", 10), N("KWOTAWNR"), N("KWOTAMAR"), A("OPISR", 50), I("NRTRANSR")};
    t.primaryKey = {"ID"};
    // Unique, so a transaction number may enter the table once; a second row with the same NRTRANS
    // breaks the index.
    t.indexes = {Index("NRTRANSX", {"NRTRANS"}, true, false)};
    if (byAccount) {
        t.indexes.push_back(Index("KONTOX", {"KONTO"}, false, true));
        t.indexes.push_back(Index("KontotransX", {"KONTO", "SORTR", "NRTRANS", "DATAD"}, false, true));
    }
    return t;
}

qz::db::TableDef RozliczDetLayout() {
    using namespace qz::db;
    TableDef t;
    t.fileName = RozliczDetFile;
    t.fields = {AutoInc("ID"),   I("IDROZL"),    I("NRTRANS"), L("CHECKROZL"), A("DOWOD", 15), A("DATAD", 10),
                A("TERMINPL", 10), N("KWOTAWN"), N("KWOTAMA"), A("OPIS", 50),  A("KONTO", 20), I("IDNOTY")};
    t.primaryKey = {"ID"};
    // Not unique, unlike the index of the same name in TransMast: one transaction may have several
    // clearings.
    t.indexes = {Index("NRTRANSX", {"NRTRANS"}, false, true)};
    return t;
}

qz::db::TableDef TransRozRobLayout() {
    using namespace qz::db;
    TableDef t;
    t.fileName = TransRozRobFile;
    t.fields = {I("NRTRANS"), L("CHECKROZL"), A("DOWOD", 15), A("DATAD", 10), A("TERMINPL", 10), N("KWOTAWN"),
                N("KWOTAMA"), A("OPIS", 50),  A("KONTO", 20), I("IDNOTY"),    A("NAZWA", 50),   D("TerminDat"),
                I("Dnidodzis")};
    // Keyed by the transaction number itself, without an own ID, so each candidate of printout 146
    // has one row.
    t.primaryKey = {"NRTRANS"};
    return t;
}

// --- Rules ------------------------------------------------------------------------------------------------

DueDays DaysFromDueDate(const std::string& dueDate, const std::string& printIso) {
    DueDays d;
    // An empty date returns the defaults of DueDays, before the kind becomes Blank.
    // CountDaysPastDue therefore stores such a row without a day count and without the warning
    // that a blank date gets.
    if (dueDate.empty()) return d;
    // Set ahead of the checks below, so a date starting with a space, an unreadable due date and
    // an unreadable print date all come back as Blank.
    d.kind = DueDateKind::Blank;
    if (dueDate[0] == ' ') return d;
    const QDate due = QDate::fromString(QString::fromStdString(dueDate.substr(0, 10)), "yyyy-MM-dd");
    const QDate print = QDate::fromString(QString::fromStdString(printIso.substr(0, 10)), "yyyy-MM-dd");
    if (!due.isValid() || !print.isValid()) return d;
    d.kind = DueDateKind::Valid;
    // Counted from the due date to the print date: due 2024-03-01 and printed 2024-03-15 gives 14.
    // A print date before the due date gives a negative number.
    d.days = due.daysTo(print);
    return d;
}

// Turns the print date from the display order and separator of the context into ISO form, which
// DaysFromDueDate parses and the select of printout 146 compares with. An empty separator counts
// as a hyphen.
std::string PrintDateIso(const WorkingContext& c) {
    qz::shared::ShortDate f;
    f.yearFirst = c.DateOrderIsYmd;
    f.separator = c.DateSeparator.empty() ? "-" : c.DateSeparator;
    return qz::shared::DisplayToIso(c.PrintDate, f);
}

// Puts the account that sorts lower first, comparing as text, so the range covers both accounts
// and whatever sorts between them. With receivables 201 and payables 202 it runs from "201-" to
// "202-" followed by sixteen Z. The run of Z sorts after digits, so subaccounts such as 202-15
// fall inside. Any range already in the context is overwritten.
void ProposeSettlementAccountRange(WorkingContext& c) {
    if (c.PayablesAccount > c.ReceivablesAccount) {
        c.AccountFrom = c.ReceivablesAccount + "-";
        c.AccountTo = c.PayablesAccount + "-" + std::string(16, 'Z');
    } else {
        c.AccountFrom = c.PayablesAccount + "-";
        c.AccountTo = c.ReceivablesAccount + "-" + std::string(15, 'Z');
    }
    c.DialogText = "Zakres kont rozrachunkowych od ... do";
}

std::string SettlementReportTitle(int code, const WorkingContext& c, const std::string& accountCaption,
                                  const std::string& days) {
    // Reads the dates as they stand in the context, so call it after the dialogs. The account
    // caption matters only for 140 to 142 and the days only for 146; an unknown code gives an
    // empty title.
    switch (code) {
    case 140: return "Nierozliczone transakcje dla konta : " + accountCaption;
    case 141: return "Rozliczone transakcje dla konta : " + accountCaption;
    case 142: return "Wszystkie transakcje dla konta : " + accountCaption;
    case 145:
        return "Zestawienie transakcji (nierozliczonych) z terminem płatności od : " + c.DateFrom + "   do : " +
               c.DateTo;
    case 146:
        return "<b> Transakcje NIErozliczone </b> na dzień <b>" + c.PrintDate + " </b> powyżej <b>" + days +
               "</b> dni od terminu płatności";
    default: return {};
    }
}

namespace {

bool IsSettlementPrintout(int code) { return code == 140 || code == 141 || code == 142 || code == 145 || code == 146; }
// The range printouts. This choice decides the indexes of TransMast, the lookup of account names,
// the template and the range line in the header, so these stay in step.
bool ByAccount(int code) { return code == 145 || code == 146; }

}  // namespace

// Answers a template variable from the context and the sums. Company data, print date and sums are
// answered for whatever report code is set; the names after the code check only for the five
// settlement printouts. False means the name is not one of these, and the value is left as it was
// passed.
bool SettlementReportVariable(const WorkingContext& c, const PrintoutSums& sums, std::string_view name,
                              Value& value) {
    using qz::os::EqualNoCase;
    // Names are compared without regard to case because the templates spell some differently, such
    // as [NipUPar] for NIPUPar and [OpisWDR] for OPISWDR.
    if (EqualNoCase(name, "SystemPar")) value = Value(c.ProgramTitle);
    else if (EqualNoCase(name, "MiastoWDR")) value = Value(c.CompanyCity);
    else if (EqualNoCase(name, "DataWydr")) value = Value(c.PrintDate);
    else if (EqualNoCase(name, "NazwaUPar1")) value = Value(c.CompanyName1 + " " + c.CompanyName2);
    else if (EqualNoCase(name, "AdresUPar")) value = Value(c.CompanyAddress);
    else if (EqualNoCase(name, "NIPUPar")) value = Value(c.CompanyNip);
    else if (EqualNoCase(name, "SumaWN")) value = Value(sums.wn);
    else if (EqualNoCase(name, "SumaMA")) value = Value(sums.ma);
    else if (EqualNoCase(name, "SumaWNMA")) value = Value(sums.wn - sums.ma);
    else if (!IsSettlementPrintout(c.ReportCode)) return false;
    else if (EqualNoCase(name, "NrWDR")) value = Value(std::to_string(c.ReportCode));
    else if (EqualNoCase(name, "OPISWDR")) value = Value(c.ReportTitle);
    else if (EqualNoCase(name, "OPISWDR2"))
        value = Value(ByAccount(c.ReportCode) ? "konta od : " + c.AccountFrom + "   do : " + c.AccountTo : std::string());
    else return false;
    return true;
}

// --- Templates ------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kAmount = "# ##0.00";

// Builds a field reference in the report's notation: source S and field KONTO give [S."KONTO"].
std::string F(const char* source, const char* field) { return std::string("[") + source + ".\"" + field + "\"]"; }

// The page header's company lines and the page footer, common to both templates.
void CommonBands(ReportTemplate& t, double headerHeight) {
    // The company lines end at height 15, so a template adds its own header texts from there down
    // and passes a header height that has room for them.
    Band& h = t.PageHeader(headerHeight);
    h.Text(0, 0, 120, 5, "NIP : [NipUPar]");
    h.Text(130, 0, 60, 5, "[MiastoWDR]").Right();
    h.Text(0, 5, 120, 5, "[NazwaUPar1]");
    h.Text(0, 10, 120, 5, "[AdresUPar]");
    Band& f = t.PageFooter(8);
    f.Line(0, 0, 190, 0);
    f.Text(0, 1, 140, 5, " Druk : [DataWydr]  [SystemPar]").Size(7);
    f.Text(140, 1, 50, 5, "Strona [Page] z [TotalPages]").Right().Size(7);
}

// Two lines of sums: the list's own and the whole report's.
void SumLines(Band& b, double labelX, double labelW, double wnX, double w, const char* firstLabel) {
    // One call fills two rows of 5: debit and credit side by side, their difference across both
    // columns below. The lines start at 1 and 13, so the second ends at 23, inside the summary
    // height of 24 that both templates give. The caller passes wnX and w matching its amount
    // columns: 130 and 30, or 150 and 20.
    auto line = [&](double y, const char* label) {
        b.Text(labelX, y, labelW, 5, label).Right().Bold();
        b.Text(wnX, y, w, 5, "[SumaWN]").Number(kAmount).Right().Bold().Frame();
        b.Text(wnX + w, y, w, 5, "[SumaMA]").Number(kAmount).Right().Bold().Frame();
        b.Text(wnX, y + 5, 2 * w, 5, "[SumaWNMA]").Number(kAmount).Right().Bold().Frame();
    };
    line(1, firstLabel);
    line(13, "Razem wszystkie transakcje WN-MA");
}

}  // namespace

ReportTemplate SettlementTemplate140() {
    ReportTemplate t;
    t.name = "frxReport140";
    CommonBands(t, 24);
    Band& h = *t.pageHeader;
    h.Text(0, 16, 190, 6, "</b>WDR : <b>[NrWDR]               [OpisWDR]").Html().Bold().Size(10).Wrap();
    h.Line(0, 23, 190, 23);
    const char* m = TransMastSource;
    const char* d = RozliczDetSource;
    Band& ch = t.ColumnHeader(10);
    // The widths 14, 54, 34 and 28 add up to 130, where the two amount columns of 30 begin. The
    // texts of the master and detail bands repeat these positions as plain numbers, so a changed
    // width must be carried into both.
    ch.Row(0, 0, 10, {{14, "Trans"}, {54, "Treść"}, {34, "Dowód"}, {28, "Termin płatności"}}, qz::report::kFrameAll,
           true);
    ch.Text(130, 0, 60, 5, "Rozrahunki").Center().Bold().Frame();
    ch.Row(130, 5, 5, {{30, "Winien"}, {30, "MA"}}, qz::report::kFrameAll, true);
    Band& mb = t.Master(m, 5);
    mb.Shade(qz::report::kLightGrey);   // every transaction stands out from its clearings
    mb.Text(0, 0, 14, 5, F(m, "NRTRANS")).Right().Bold().Frame();
    mb.Text(14, 0, 54, 5, F(m, "OPIS")).Frame();
    mb.Text(68, 0, 34, 5, F(m, "DOWOD")).Frame();
    mb.Text(102, 0, 28, 5, F(m, "TERMINPL")).Frame();
    mb.Text(130, 0, 30, 5, F(m, "KWOTAWN")).Number(kAmount).Right().Frame();
    mb.Text(160, 0, 30, 5, F(m, "KWOTAMA")).Number(kAmount).Right().Frame();
    // The detail rows printed under a transaction are those whose NRTRANS equals the master's.
    // RozliczDet may therefore hold clearings of transactions that are not listed; they simply
    // find no master row.
    auto& det = t.Detail(d, 4.5, "NRTRANS", "NRTRANS");
    Band& db = det.band;
    db.Text(0, 0, 14, 4.5, F(d, "NRTRANS")).Right().Size(8);
    db.Text(14, 0, 54, 4.5, F(d, "OPIS")).Size(8);
    db.Text(68, 0, 34, 4.5, F(d, "DOWOD")).Size(8);
    // Under the due date heading a clearing shows its DATAD, as TERMINPL is copied into RozliczDet
    // only for printouts 145 and 146.
    db.Text(102, 0, 28, 4.5, F(d, "DATAD")).Size(8);
    db.Text(130, 0, 30, 4.5, F(d, "KWOTAWN")).Number(kAmount).Right().Size(8);
    db.Text(160, 0, 30, 4.5, F(d, "KWOTAMA")).Number(kAmount).Right().Size(8);
    SumLines(t.ReportSummary(24), 40, 90, 130, 30, "Razem WN-MA");
    return t;
}

ReportTemplate SettlementTemplate145() {
    ReportTemplate t;
    t.name = "frxReport145";
    CommonBands(t, 30);
    Band& h = *t.pageHeader;
    h.Text(0, 15, 190, 5, "          [OpisWDR2]");
    // The title of printout 146 carries its own bold tags, so this text has to be read as HTML.
    h.Text(0, 20, 190, 9, "</b>WDR : <b>[NrWDR]   [OpisWDR]").Html().Bold().Size(9).Wrap();
    h.Line(0, 29.5, 190, 29.5);
    const char* m = TransMastSource;
    const char* d = RozliczDetSource;
    // Columns: LP, number, account, name, document, date, text, due date, debit, credit.
    const double x[] = {0, 7, 19, 39, 65, 92, 109, 133, 150, 170, 190};
    // The eleven edges in x give ten columns, so i runs from 0 to 9. For example w(3) is 65 - 39 =
    // 26. Moving an edge shifts header, master and detail together; only the positions passed to
    // SumLines are written out separately.
    auto w = [&](int i) { return x[i + 1] - x[i]; };
    // A debit or credit too wide for its column takes room from the account's name
    // and the text; the numbers, symbols and dates keep their widths.
    using enum qz::report::ColumnKind;
    t.Columns(0, {{w(0)}, {w(1)}, {w(2)}, {w(3), Text}, {w(4)}, {w(5)}, {w(6), Text}, {w(7)}, {w(8), Amount},
                  {w(9), Amount}});
    t.ColumnHeader(6).Row(0, 0, 6,
                          {{w(0), "LP"}, {w(1), "Nr trans."}, {w(2), " Konto"}, {w(3), " Nazwa konta"}, {w(4), "Dowód"},
                           {w(5), "Data"}, {w(6), "Treść dokumentu"}, {w(7), " Termin płat."}, {w(8), "Suma WN"},
                           {w(9), "Suma MA"}},
                          qz::report::kFrameAll, true);
    // Has to follow Row, since it changes the texts that Row has just put in the band.
    for (auto& o : t.columnHeader->texts) o.fontSize = 6.5;
    Band& mb = t.Master(m, 4.5);
    mb.Shade(qz::report::kLightGrey, qz::report::ShadedLines::Odd);
    // Column 0 has no field: it prints the line counter, and the choice in the loop below keeps
    // the null pointer from reaching F.
    const char* fields[] = {nullptr, "NRTRANS", "KONTO", "NazwaKonta", "DOWOD", "DATAD", "OPIS", "TERMINPL",
                            "KWOTAWN", "KWOTAMA"};
    for (int i = 0; i < 10; ++i) {
        auto& o = mb.Text(x[i], 0, w(i), 4.5, i == 0 ? std::string("[Line]") : F(m, fields[i])).Size(6.5).Frame();
        if (i <= 1) o.Right();
        if (i >= 8) o.Number(kAmount).Right();
    }
    auto& det = t.Detail(d, 4, "NRTRANS", "NRTRANS");
    Band& db = det.band;
    // A clearing fills only the columns it shares with its transaction; line number, account,
    // account name and due date stay empty.
    db.Text(x[1], 0, w(1), 4, F(d, "NRTRANS")).Right().Size(6.5);
    db.Text(x[4], 0, w(4), 4, F(d, "DOWOD")).Size(6.5);
    db.Text(x[5], 0, w(5), 4, F(d, "DATAD")).Size(6.5);
    db.Text(x[6], 0, w(6), 4, F(d, "OPIS")).Size(6.5);
    db.Text(x[8], 0, w(8), 4, F(d, "KWOTAWN")).Number(kAmount).Right().Size(6.5);
    db.Text(x[9], 0, w(9), 4, F(d, "KWOTAMA")).Number(kAmount).Right().Size(6.5);
    SumLines(t.ReportSummary(24), 40, 110, 150, 20, "Do rozliczenia WN-MA");
    return t;
}

// --- The printout ----------------------------------------------------------------------------------------------

namespace {

// Creates a work table anew; false after the warning when it cannot be created.
bool CreateWorkTable(const std::string& folder, const qz::db::TableDef& def) {
    try {
        Table::Create(folder, def);
        return true;
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", std::string(e.what()) + "\rWystąpił błąd przy tworzeniu zbioru : " + def.fileName);
        return false;
    }
}

// Reads a field of a result row by name; a field the query lacks gives an empty Value. The row
// must come from the same query, as the position is looked up there.
Value Cell(const Query& q, const std::vector<Value>& row, const char* field) {
    const int i = q.FieldIndex(field);
    return i < 0 ? Value() : row[static_cast<std::size_t>(i)];
}

// Opens the query with the transactions the report code calls for. Only 140 to 142 use the account
// selected in the editor; 145 and 146 take the range from the context and order by account first,
// which the name lookup in BuildTransactionMasterTable benefits from. Only 146 reads printIso.
void SelectTransactions(Query& q, int code, const WorkingContext& c, const std::string& printIso) {
    switch (code) {
    case 140:
    case 141:
        q.SetSQL(std::string("SELECT * FROM Transroz where \n"
                             "(Transroz.Konto = :acc) AND (Transroz.Nrtrans > 0) AND \n") +
                 (code == 140 ? "(Transroz.Checkrozl = False)" : "(Transroz.Checkrozl = True)") +
                 "\nORDER BY Transroz.Nrtrans;");
        q.SetParam("acc", Value(c.SelectedAccountSymbol));
        break;
    case 142:
        q.SetSQL("SELECT * FROM Transroz where \n"
                 "(Transroz.Konto = :acc) AND (Transroz.Nrtrans > 0)\n"
                 "ORDER BY Transroz.Nrtrans;");
        q.SetParam("acc", Value(c.SelectedAccountSymbol));
        break;
    case 145:
        q.SetSQL("SELECT * \nFROM Transroz \n"
                 "WHERE (Transroz.Checkrozl = False) AND (Transroz.TERMINPL >= :dfrom) AND (Transroz.TERMINPL <= :dto)\n"
                 " AND (Transroz.KONTO >= :kfrom) AND (Transroz.KONTO <= :kto)\n"
                 "ORDER BY Transroz.Konto,Transroz.Nrtrans;");
        q.SetParam("dfrom", Value(c.DateFrom));
        q.SetParam("dto", Value(c.DateTo));
        q.SetParam("kfrom", Value(c.AccountFrom));
        q.SetParam("kto", Value(c.AccountTo));
        break;
    default:  // 146
        q.SetSQL("SELECT * \nFROM Transroz \n"
                 "WHERE (Transroz.Checkrozl = False) AND (Transroz.TERMINPL <= :pdate) AND \n"
                 "(Transroz.KONTO >= :kfrom) AND (Transroz.KONTO <= :kto)\n"
                 "ORDER BY Transroz.Konto,Transroz.Nrtrans;");
        // Due dates are compared as text, which follows the calendar only when both sides are in
        // ISO form; hence printIso and not the displayed print date.
        q.SetParam("pdate", Value(printIso));
        q.SetParam("kfrom", Value(c.AccountFrom));
        q.SetParam("kto", Value(c.AccountTo));
        break;
    }
    q.Open();
}

void SelectClearings(Query& q, int code, const WorkingContext& c) {
    if (code == 140 || code == 141) {
        q.SetSQL("SELECT * FROM Rozlicz where \n"
                 "(Rozlicz.Konto = :acc) AND (Rozlicz.Checkrozl = True )\n"
                 "ORDER BY Rozlicz.Nrtrans;");
        q.SetParam("acc", Value(c.SelectedAccountSymbol));
    } else if (code == 142) {
        // Takes the account's unlinked clearings too. Those without a printed transaction drop out
        // at the detail join and from the sums.
        q.SetSQL("SELECT * FROM Rozlicz where \nRozlicz.Konto = :acc\nORDER BY Rozlicz.Nrtrans;");
        q.SetParam("acc", Value(c.SelectedAccountSymbol));
    } else {
        // Takes the linked clearings of all accounts, without the range or the dates; matching by
        // NRTRANS later narrows them to the listed transactions.
        q.SetSQL("SELECT * FROM Rozlicz \nWHERE (Rozlicz.Checkrozl = True)\nORDER BY Rozlicz.Konto,Rozlicz.Nrtrans;");
    }
    q.Open();
}

// Printout 146: the candidates with their day counts in Transroz_rob.db. False
// when the work table cannot be created.
bool CountDaysPastDue(const std::string& folder, const Query& q, const std::string& printIso) {
    if (!CreateWorkTable(folder, TransRozRobLayout())) return false;
    Table rob;
    rob.Open(folder, TransRozRobFile);
    // All rows go in as one transaction, so a failure halfway leaves none of them behind.
    rob.StartTransaction();
    try {
        for (const auto& row : q.Rows()) {
            const std::int64_t nr = Cell(q, row, "NRTRANS").AsInt();
            if (nr <= 0) continue;
            rob.Append();
            for (const char* f :
                 {"NRTRANS", "CHECKROZL", "DOWOD", "DATAD", "TERMINPL", "KWOTAWN", "KWOTAMA", "OPIS", "KONTO"})
                rob.SetField(f, Cell(q, row, f));
            const std::string due = Cell(q, row, "TERMINPL").AsString();
            const DueDays d = DaysFromDueDate(due, printIso);
            if (d.kind == DueDateKind::Blank) {
                // The warning does not stop the run: the row is still posted, with TerminDat and
                // Dnidodzis left unset, and the loop goes on to the next candidate.
                ShowWarning("Uwaga !", qz::core::MessageLines({"Brak poprawnej daty terminu płatności dla : ",
                                                               "Konto : " + Cell(q, row, "KONTO").AsString(),
                                                               "Dowód : " + Cell(q, row, "DOWOD").AsString(),
                                                               "Nr trans. " + std::to_string(nr), "",
                                                               "Popraw datę i ponownie uruchom procedurę."}));
            } else if (d.kind == DueDateKind::Valid) {
                rob.SetField("TerminDat", Value(due.substr(0, 10)));
                rob.SetField("Dnidodzis", Value(static_cast<std::int64_t>(d.days)));
            }
            rob.Post();
        }
        rob.Commit();
    } catch (...) {
        // The error is passed on after the rollback. So a table that cannot be created ends the
        // printout with false, while a failure in filling it reaches the caller of
        // RunSettlementPrintout as an exception.
        rob.Rollback();
        throw;
    }
    return true;
}

// BuildTransactionMasterTable: the selected transactions into TransMast.db and
// the selected clearings into RozliczDet.db. False when a table cannot be created.
// A row's account serves only to look its name up: the working context keeps
// the account the editor shows, which the account printouts (140 to 142) select by.
bool BuildTransactionMasterTable(const std::string& folder, int code, const Query& trans, const Query& clearings) {
    const bool byAccount = ByAccount(code);
    if (!CreateWorkTable(folder, TransMastLayout(byAccount))) return false;
    {
        Table tm;
        tm.Open(folder, TransMastFile);
        tm.SetIndexName(byAccount ? "KontotransX" : "NRTRANSX");
        Table chart;
        if (byAccount) chart.Open(folder, qz::core::files::Accounts);
        // Rows arrive ordered by account, so remembering the last one means one lookup in the
        // chart per account instead of one per transaction. The start value only has to differ
        // from the first account.
        std::string previous = "000", name;
        tm.StartTransaction();
        try {
            for (const auto& row : trans.Rows()) {
                // The selects for 140 to 142 already leave out numbers of 0 and below; the one for
                // 145 does not, so it is done here.
                if (byAccount && Cell(trans, row, "NRTRANS").AsInt() <= 0) continue;
                tm.Append();
                for (const char* f :
                     {"NRTRANS", "CHECKROZL", "DOWOD", "DATAD", "TERMINPL", "KWOTAWN", "KWOTAMA", "OPIS", "KONTO"})
                    tm.SetField(f, Cell(trans, row, f));
                if (byAccount) {
                    const std::string konto = Cell(trans, row, "KONTO").AsString();
                    if (konto != previous) {
                        // An account missing from the chart does not stop the printout; its rows
                        // carry the substitute name.
                        name = chart.FindKey({Value(konto)}) ? chart.FieldByName("NAZWA").AsString()
                                                             : std::string(MissingAccountName);
                        previous = konto;
                    }
                    tm.SetField("NazwaKonta", Value(name));
                    // SORTR stands between account and number in KontotransX. With the same value
                    // in every row it leaves the order to account and then NRTRANS.
                    tm.SetField("SORTR", Value("0"));
                }
                tm.Post();
            }
            tm.Commit();
        } catch (...) {
            tm.Rollback();
            throw;
        }
    }
    if (!CreateWorkTable(folder, RozliczDetLayout())) return false;
    Table rd;
    rd.Open(folder, RozliczDetFile);
    rd.SetIndexName("NRTRANSX");
    rd.StartTransaction();
    try {
        for (const auto& row : clearings.Rows()) {
            rd.Append();
            for (const char* f : {"IDROZL", "NRTRANS", "CHECKROZL", "DOWOD", "DATAD", "KWOTAWN", "KWOTAMA", "OPIS",
                                  "KONTO", "IDNOTY"})
                rd.SetField(f, Cell(clearings, row, f));
            if (byAccount) rd.SetField("TERMINPL", Cell(clearings, row, "TERMINPL"));
            rd.Post();
        }
        rd.Commit();
    } catch (...) {
        rd.Rollback();
        throw;
    }
    return true;
}

// A work table read into a report source, in the order of an index ("" primary).
void LoadWorkTable(const std::string& folder, const char* file, const std::string& index,
                   qz::report::TableDataSource& out) {
    Table t;
    t.Open(folder, file);
    if (!index.empty()) t.SetIndexName(index);
    std::vector<std::string> names;
    for (const auto& f : t.Fields()) names.push_back(f.name);
    // The names are set before the rows and in the table's field order, because each row is handed
    // over as a plain list of values in that order.
    out.SetFields(names);
    t.ForEachRow([&](const std::vector<Value>& row) { out.AddRow(row); });
}

}  // namespace

bool RunSettlementPrintout(const std::string& yearFolder, const std::string& accountCaption, QWidget* parent) {
    auto& c = Ctx();
    const int code = c.ReportCode;
    // Checked before any dialog or table, so another report code leaves the context and the work
    // tables untouched.
    if (!IsSettlementPrintout(code)) return false;
    std::string printIso, days;
    if (code == 145) qz::core::ShowDateRangeDialog("Termin płatności Od ... Do", 0, true);
    if (ByAccount(code)) {
        // The proposal goes first, since it fills the range and the dialog text in the context.
        ProposeSettlementAccountRange(c);
        qz::core::RunAccountRangeDialog();
    }
    if (code == 146) {
        // The days are rounded to a whole number once, and this text serves both the select and
        // the title, so the printed limit is the one applied.
        days = QString::number(c.DaysPastDue, 'f', 0).trimmed().toStdString();
        printIso = PrintDateIso(c);
    }

    Query trans(yearFolder), clearings(yearFolder);
    SelectTransactions(trans, code, c, printIso);
    // With no candidates the work table is not built; trans stays empty and the check further down
    // reports it.
    if (code == 146 && !trans.IsEmpty()) {
        if (!CountDaysPastDue(yearFolder, trans, printIso)) return false;
        // The same query object is reused, so its first result must be copied to the work table
        // before this replaces it. Its rows then come from Transroz_rob, whose field names match
        // those BuildTransactionMasterTable reads.
        trans.SetSQL("SELECT * \nFROM Transroz_rob WHERE\n(Transroz_rob.Dnidodzis >= :days)\n"
                     "ORDER BY Transroz_rob.Konto,Transroz_rob.Nrtrans;");
        // With 14 days, a transaction due 2024-03-01 and printed 2024-03-20 counts 19 and stays;
        // one due 2024-03-10 counts 10 and drops out.
        trans.SetParam("days", Value(static_cast<std::int64_t>(std::atoll(days.c_str()))));
        trans.Open();
    }
    SelectClearings(clearings, code, c);
    if (trans.IsEmpty()) {
        qz::core::ShowInformation("Informacja", NoSettlementRows);
        return false;
    }

    if (!BuildTransactionMasterTable(yearFolder, code, trans, clearings)) return false;
    // Stored in the context because SettlementReportVariable reads it there when the template asks
    // for OPISWDR.
    c.ReportTitle = SettlementReportTitle(code, c, accountCaption, days);

    // The report receives pointers to these two, so they are declared ahead of it and outlive it.
    qz::report::TableDataSource master, detail;
    LoadWorkTable(yearFolder, TransMastFile, ByAccount(code) ? "KontotransX" : "NRTRANSX", master);
    // The primary order is by ID, the order in which the rows were added, so the clearings keep
    // the order of their select.
    LoadWorkTable(yearFolder, RozliczDetFile, "", detail);
    // The sums of what is printed: the transactions and the clearings under them.
    PrintoutSums sums;
    std::set<std::int64_t> printed;
    for (master.First(); !master.Eof(); master.Next()) {
        printed.insert(master.FieldValue("NRTRANS").AsInt());
        sums.wn += master.FieldValue("KWOTAWN").AsDouble();
        sums.ma += master.FieldValue("KWOTAMA").AsDouble();
    }
    for (detail.First(); !detail.Eof(); detail.Next()) {
        // Skips the clearings that have no printed transaction, so the totals match the page. A
        // transaction of 1000 debit with clearings of 400 and 300 credit gives sums of 1000 and
        // 700, and SumaWNMA shows 300.
        if (!printed.count(detail.FieldValue("NRTRANS").AsInt())) continue;
        sums.wn += detail.FieldValue("KWOTAWN").AsDouble();
        sums.ma += detail.FieldValue("KWOTAMA").AsDouble();
    }

    qz::report::Report report(ByAccount(code) ? SettlementTemplate145() : SettlementTemplate140());
    report.SetDataSource(TransMastSource, &master);
    report.SetDataSource(RozliczDetSource, &detail);
    // The sums are copied into the handler, while the context is read anew at each call, so the
    // title, dates and range must not change while the report is being built.
    report.SetValueHandler([sums](const std::string& name, Value& value) {
        SettlementReportVariable(Ctx(), sums, name, value);
    });
    report.ShowPreview(parent);
    return true;
}

}  // namespace qz::settlements
