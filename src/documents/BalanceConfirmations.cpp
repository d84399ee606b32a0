/*
 * Produces the year-end balance confirmation letters, one page group per account.
 * RunBalanceConfirmations drives the rest: it checks the loaded month, sets the period, recomputes
 * the balances, filters the settlement accounts, joins them with contractor data, saves the rows
 * to a table and previews the report from what it reads back. The recomputation has to come before
 * the filter and the row building, since both test the stored balances. The working context is
 * shared throughout: the steps write the period, account range, report code and contractor NIP
 * into it, and the report's variables are read from it.
 */
#include "documents/BalanceConfirmations.h"

#include <cmath>
#include <cstdlib>

#include "core/Launcher.h"
#include "core/RangeDialogs.h"
#include "core/SharedProcedures.h"
#include "documents/ChartOfAccounts.h"
#include "documents/ChartPrintouts.h"
#include "platform/os/Paths.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"

namespace qz::documents {

using qz::db::Table;
using qz::db::Value;
using qz::report::Band;

// The key is the automatic ID, so the table itself does not require Konto to be unique; the Kontox
// index only gives the reading order. The field names are also used by the writer, the reader and
// the report's "Potw" columns, so a rename has to be made in all of them.
qz::db::TableDef ConfirmationLayout() {
    qz::db::TableDef d;
    d.fileName = ConfirmationsFile;
    d.fields = {qz::db::AutoInc("ID"), qz::db::A("Konto", 20),  qz::db::A("Nazwakta", 50),   qz::db::N("Saldown"),
                qz::db::N("Saldoma"),  qz::db::A("Nazwa", 50), qz::db::A("Adres", 50), qz::db::A("Nipadresata", 14)};
    d.primaryKey = {"ID"};
    qz::db::IndexDef ix;
    ix.name = "Kontox";
    ix.fields = {"Konto"};
    ix.caseInsensitive = true;
    d.indexes.push_back(ix);
    return d;
}

bool ConfirmationMonthAllowed(const qz::core::WorkingContext& c, std::string* refusal) {
    // In a fiscal year that differs from the calendar year, the last month is the one before the
    // first: a year starting in month 7 is accepted only with month 6 loaded.
    const bool allowed =
        c.FiscalYearIsCalendarYear ? c.CurrentMonth >= 12 : c.CurrentMonth == c.FiscalYearFirstMonth - 1;
    // The text is built only on a refusal, and a caller that wants just the answer may pass null.
    if (!allowed && refusal) {
        const std::string month = c.FiscalYearIsCalendarYear
                                      ? "GRUDZIEŃ " + c.CurrentYearText
                                      : qz::core::MonthName(c.FiscalYearFirstMonth - 1) + " " + c.CurrentYearText;
        *refusal = "Wczytano inny miesiąc niż ostatni w okresie rozliczeniowym.\r\rProcedura wymaga aktualizacji stanów "
                   "kont na koniec roku.\r\r- Wczytaj miesiąc " +
                   month + "\r" + "- Plan kont <F4> " + "\r" + "- Drukuj -> Potwierdzenie Sald - po Aktualizacji";
    }
    return allowed;
}

void SetConfirmationPeriod(qz::core::WorkingContext& c) {
    if (c.FiscalYearIsCalendarYear) {
        c.DateFrom = c.CurrentYearText + "-01-01";
        c.DateTo = c.CurrentYearText + "-12-31";
        c.LastDayOfMonth = "31";
        // ReportMonthText is set only on the fiscal-year path below; here it keeps its earlier
        // value.
        return;
    }
    c.DateFrom = c.FiscalYearStartDate;
    char mm[4];
    // The remainder keeps the number to two digits and a possible sign, which with the terminator
    // fits the four bytes. Month 6 gives "06", the form the date text needs.
    std::snprintf(mm, sizeof mm, "%02d", c.CurrentMonth % 100);
    c.ReportMonthText = mm;
    qz::core::SetLastDayOfMonth(c.CurrentMonth, std::atoi(c.CurrentYearText.c_str()));
    c.DateTo = c.CurrentYearText + "-" + c.ReportMonthText + "-" + c.LastDayOfMonth;
}

// With r = "201" the range runs from "201" to "201-ZZZZZZZZZZ", so it takes in the synthetic
// account and the analytic ones under it. The narrower form tests the two totals separately, not
// their difference: an account with 100 on both sides still passes, although its net balance is
// zero.
std::string ConfirmationFilter(const std::string& r, bool all) {
    if (all) return "[SYMBOL] >= '" + r + "' and [SYMBOL] <= '" + r + "-ZZZZZZZZZZ'";
    return "([SYMBOL] >= '" + r + "') and ([SYMBOL] <= '" + r + "-ZZZZZZZZZZ') and (([Stanwn] <> 0) or ([Stanma] <> 0))";
}

std::string AddresseeAddress(const std::string& kod, const std::string& miasto, const std::string& ulica,
                             const std::string& nrdom, const std::string& nrlok) {
    // The space after the house number is always there, so house "5" with flat "3" ends in "5 /3",
    // and without a flat the text ends in a space.
    std::string a = kod + " " + miasto + " " + ulica + " " + nrdom + " ";
    if (!nrlok.empty()) a += "/" + nrlok;
    return a;
}

// Walks the accounts the caller's filter lets through, in symbol order, and makes one row for
// each, whether or not a contractor is found. It moves the current record of both data sets and
// leaves the last row's NIP, or an empty one, in the context.
std::vector<ConfirmationRow> BuildConfirmationRows(qz::data::ClientDataSet& accounts,
                                                   qz::data::ClientDataSet& contractors, bool all,
                                                   qz::core::WorkingContext& c) {
    std::vector<ConfirmationRow> rows;
    accounts.SetIndexFieldNames("SYMBOL");
    accounts.DisableControls();
    for (accounts.First(); !accounts.Eof(); accounts.Next()) {
        const double wn = accounts.FieldByName("STANWN").AsFloat(), ma = accounts.FieldByName("STANMA").AsFloat();
        // The same condition as in ConfirmationFilter, so the choice also holds for accounts
        // passed in without that filter.
        if (!all && wn == 0 && ma == 0) continue;
        ConfirmationRow r;
        r.konto = accounts.FieldByName("SYMBOL").AsString();
        r.nazwaKta = accounts.FieldByName("NAZWA").AsString();
        // Rounding comes before the sign test so that a tiny floating-point remainder does not
        // count as a balance. Totals of 1500 and 200 give 1300 in saldoWn, 200 and 1500 give 1300
        // in saldoMa, and equal totals give zero in saldoMa.
        const double roznica = qz::core::RoundAmount(-2, wn - ma);
        if (roznica > 0) r.saldoWn = roznica;
        else r.saldoMa = std::fabs(roznica);
        // An empty symbol is kept out of the search, as it could match a contractor whose
        // KONTODBIO is empty. After a match the lambda reads from the contractor record that was
        // found.
        if (!r.konto.empty() && contractors.Locate("KONTODBIO", {Value(r.konto)})) {
            auto s = [&](const char* f) { return contractors.FieldByName(f).AsString(); };
            r.nazwa = s("NAZWA1");
            r.adres = AddresseeAddress(s("KOD"), s("MIASTO"), s("ULICA"), s("NRDOM"), s("NRLOK"));
            r.nip = s("NIP");
            c.ContractorNip = r.nip;
        } else {
            // Cleared so that the NIP of the previous account's contractor does not linger. The
            // row is still added below, with its addressee fields left unfilled, and the warning
            // appears once for every such account.
            c.ContractorNip.clear();
            qz::core::ShowWarning("Uwaga !", "BRAK KONTA FIRMOWEGO : " + r.konto + " w danych adresowych kontrahentów." +
                                                 "\r\r" + "Jako konto FIRMOWE program sprawdza dane adresowe zapisane w polu " +
                                                 "\r" + "dotyczącym ODBIORCY w rejestrze sprzedaży.");
        }
        rows.push_back(std::move(r));
    }
    accounts.EnableControls();
    return rows;
}

bool WriteConfirmationTable(const std::string& folder, const std::vector<ConfirmationRow>& rows) {
    try {
        Table::Create(folder, ConfirmationLayout());
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby utworzenia zbioru : " +
                                             ConfirmationsFile);
        // The caller takes false as a sign to print from the rows in memory.
        return false;
    }
    Table t;
    t.Open(folder, ConfirmationsFile);
    // All rows go in under one transaction, committed after the loop. ID is not set because it is
    // an auto-increment field.
    t.StartTransaction();
    for (const auto& r : rows) {
        t.Append();
        t.SetField("Konto", Value(r.konto));
        t.SetField("Nazwakta", Value(r.nazwaKta));
        t.SetField("Saldown", Value(r.saldoWn));
        t.SetField("Saldoma", Value(r.saldoMa));
        t.SetField("Nazwa", Value(r.nazwa));
        t.SetField("Adres", Value(r.adres));
        t.SetField("Nipadresata", Value(r.nip));
        t.Post();
    }
    t.Commit();
    return true;
}

std::vector<ConfirmationRow> ReadConfirmationTable(const std::string& folder) {
    std::vector<ConfirmationRow> rows;
    // A missing table gives the same empty result as a table without rows.
    if (!Table::Exists(folder, ConfirmationsFile)) return rows;
    Table t;
    t.Open(folder, ConfirmationsFile);
    // Rows come back in account order without regard to letter case, whatever order they were
    // written in.
    t.SetIndexName("Kontox");
    for (t.First(); !t.Eof(); t.Next()) {
        auto s = [&](const char* f) { return t.FieldByName(f).AsString(); };
        // The values are matched to the row's members by position. Swapping the two amounts, or
        // two of the texts, would still compile and print in the wrong place.
        rows.push_back({s("Konto"), s("Nazwakta"), t.FieldByName("Saldown").AsDouble(),
                        t.FieldByName("Saldoma").AsDouble(), s("Nazwa"), s("Adres"), s("Nipadresata")});
    }
    return rows;
}

namespace {

// Draws the addressee and sender blocks for both slips, with y as the top edge. The block is 25
// high, so at 31 it ends at 56, above the table heading at 58, and at 121 it ends at 146, above
// the title at 148.
void Parties(Band& b, double y) {
    b.Text(0, y, 95, 5, "Adresat :").Bold();
    b.Text(0, y + 5, 95, 5, "Nazwa : [Potw.\"Nazwa\"]").Wrap(false);
    b.Text(0, y + 10, 95, 5, "Adres  :  [Potw.\"Adres\"]");
    b.Text(0, y + 15, 95, 5, "NIP :[Potw.\"Nipadresata\"]");
    b.Text(100, y, 90, 5, "Nadawca : ").Bold();
    b.Text(100, y + 5, 90, 5, "[NazwaUPar1]");
    b.Text(100, y + 10, 90, 5, "[AdresUPar]");
    b.Text(100, y + 15, 90, 5, "NIP : [NipUPar]");
    b.Text(100, y + 20, 90, 5, "Konto bank.: [RachUPar]");
}

}  // namespace

qz::report::ReportTemplate ConfirmationTemplate() {
    qz::report::ReportTemplate t;
    t.name = "WDR190";
    auto& g = t.Group("[Potw.\"Konto\"]", 0, 0);
    // Grouping by account with a page break puts each account's letter on its own page.
    g.newPage = true;
    // One band holds both slips, so they stay together; its height of 250 has to cover the lowest
    // box, which ends at 200.
    Band& m = t.Master("Potw", 250);
    m.Text(0, 0, 190, 5, "Odcinek A").Bold();
    m.Text(0, 6, 190, 7, "POTWIERDZENIE  SALD").Center().Bold().Size(12);
    m.Text(0, 14, 190, 5,
           "W związku z art.26 ust.1 pkt 2 ustawy z dnia 29 września 1994 r. o rachunkowości (Dz.U.Nr 121, poz.591) "
           "prosimy o potwierdzenie")
        .Size(7);
    m.Text(0, 19, 190, 5,
           "w terminie 14 dni na odcinku B zgodności następujących sald figurujących w naszych księgach na dzień : "
           "[NADZIEN]")
        .Size(7);
    m.Text(0, 24, 190, 5,
           "Zgodnie z aktualnymi przepisami o rachunkowości, do potwierdzenia sald nie można stosować tzw.akceptu "
           "milczącego.")
        .Size(7);
    Parties(m, 31);
    // The heading widths add up to 190 and have to match the cells below: 40, 90, and one 60-wide
    // heading over two 30-wide amounts.
    m.Row(0, 58, 6, {{40, "Nr konta"}, {90, "Nazwa konta"}, {60, "Nasze   na dobro   Wasze"}}, qz::report::kFrameAll, true);
    m.Text(0, 64, 40, 6, "[Potw.\"Konto\"]").Frame();
    m.Text(40, 64, 90, 6, "[Potw.\"Nazwakta\"]").Frame();
    m.Text(130, 64, 30, 6, "[Potw.\"Saldown\"]").Number("# ##0.00").Right().Frame();
    m.Text(160, 64, 30, 6, "[Potw.\"Saldoma\"]").Number("# ##0.00").Right().Frame();
    m.Text(130, 74, 60, 20, "pieczęć i podpis").Center().Bottom().Frame();
    m.Line(0, 110, 190, 110);

    // Slip B prints the same fields as slip A, so both halves show identical figures; only the
    // amount headings differ, with one for each side here.
    m.Text(0, 114, 190, 5, "Odcinek B").Bold();
    Parties(m, 121);
    m.Text(0, 148, 190, 7, "POTWIERDZENIE  SALD").Center().Bold().Size(12);
    m.Text(0, 156, 190, 5, "Potwierdzamy zgodność niżej wyszczególnionych sald na dzień : [NADZIEN]").Size(8);
    m.Row(0, 163, 6, {{40, "Nr konta"}, {90, "Nazwa konta"}, {30, "Saldo WN"}, {30, "Saldo MA"}}, qz::report::kFrameAll,
          true);
    m.Text(0, 169, 40, 6, "[Potw.\"Konto\"]").Frame();
    m.Text(40, 169, 90, 6, "[Potw.\"Nazwakta\"]").Frame();
    m.Text(130, 169, 30, 6, "[Potw.\"Saldown\"]").Number("# ##0.00").Right().Frame();
    m.Text(160, 169, 30, 6, "[Potw.\"Saldoma\"]").Number("# ##0.00").Right().Frame();
    m.Text(130, 180, 60, 20, "pieczęć i podpis").Center().Bottom().Frame();
    t.PageFooter(6).Text(0, 0, 190, 5, "Strona [Page] z [TotalPages]").Right();
    return t;
}

namespace {

// The column list and the values in AddRow are paired by position, and the names are the ones the
// template asks for after "Potw".
qz::report::TableDataSource ConfirmationSource(const std::vector<ConfirmationRow>& rows) {
    qz::report::TableDataSource s({"Konto", "Nazwakta", "Saldown", "Saldoma", "Nazwa", "Adres", "Nipadresata"});
    for (const auto& r : rows)
        s.AddRow({Value(r.konto), Value(r.nazwaKta), Value(r.saldoWn), Value(r.saldoMa), Value(r.nazwa), Value(r.adres),
                  Value(r.nip)});
    return s;
}

qz::report::ValueHandler Values(const qz::core::WorkingContext& c) {
    // The context is captured by reference, so it must outlive the handler, and a variable shows
    // the context's value at the time it is asked for.
    return [&c](const std::string& name, Value& v) { ChartReportVariable(c, 190, name, v); };
}

}  // namespace

// Lays out the given rows directly, without the table, the questions or the preview. The caller
// has to set the period in the context beforehand if the letters are to show it.
qz::report::Document LayOutConfirmations(const std::vector<ConfirmationRow>& rows, const qz::core::WorkingContext& c) {
    auto src = ConfirmationSource(rows);
    return qz::report::LayOut(ConfirmationTemplate(), {{"Potw", &src}}, Values(c));
}

// Returns true only once the preview has been shown; a wrong month or an empty result gives a
// warning and false.
bool RunBalanceConfirmations(qz::core::TDM& dm, qz::core::WorkingContext& c) {
    c.ReportCode = 190;
    std::string refusal;
    if (!ConfirmationMonthAllowed(c, &refusal)) {
        qz::core::ShowWarning("Uwaga !", refusal);
        return false;
    }
    SetConfirmationPeriod(c);
    auto& accounts = dm.cdsKontaT;
    // A filter left on from earlier use would hide accounts from the recomputation.
    accounts.SetFiltered(false);
    // The running totals are brought up to date from all of the year's entries, as
    // "&Aktualizuj stany kont" does (December or the fiscal year's last month is
    // loaded, so they are the balances at the end of the year).
    c.AccountFrom = "000-";
    c.AccountTo = "999-ZZZZZZZZZZ";
    RecomputeAccountBalances(accounts, YearEntries(&dm.cdsNotyT, qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText)));
    if (accounts.ChangeCount() > 0) {
        // With -1 no number of errors stops the saving; each rejected change is shown and the run
        // goes on.
        const auto r = accounts.ApplyUpdates(-1);
        for (const auto& e : r.errors) qz::core::ShowWarning("Uwaga !", e.message);
    }
    const bool all = qz::core::AskQuestion(
        "Pytanie ?",
        "TAK - pokaż wszystkie konta rozrachunkowe (także z zerowymi obrotami)\r\rNIE - pokaż tylko te,które wymagają "
        "wydrukowania potwierdzenia salda.");
    // Set only now because the narrower filter tests the balances that were just recomputed.
    accounts.SetFilter(ConfirmationFilter(c.ReceivablesAccount, all));
    accounts.SetFiltered(true);
    const auto rows = BuildConfirmationRows(accounts, dm.cdsKlienciT, all, c);
    const bool written = WriteConfirmationTable(c.CompanyDataPath, rows);
    c.ReportCode = 190;
    // If the table could not be created, the letters are still printed, from the rows in memory.
    const auto table = written ? ReadConfirmationTable(c.CompanyDataPath) : rows;
    if (table.empty()) {
        qz::core::ShowWarning("Uwaga !", "Brak danych do wydruku w wybranym okresie.");
        return false;
    }
    // Declared before the report, which is given its address, so that it is destroyed after it.
    auto src = ConfirmationSource(table);
    qz::report::Report r(ConfirmationTemplate());
    r.SetDataSource("Potw", &src);
    r.SetValueHandler(Values(c));
    r.ShowPreview();
    return true;
}

}  // namespace qz::documents
