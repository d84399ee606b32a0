/*
 * Turns the year's documents and entries into a cash or bank report in one pass and prints it.
 * BuildCashReport indexes the document headers, walks the entries in document order and sends each
 * side on the wanted account either into the opening sums or into a print line. From there on the
 * CashReport is only read: Lines copies it into the table behind the master band, and
 * CashReportVariable answers the bracketed names of the template. LayOutCashReport and
 * PreviewCashReport share these pieces, so both show the same figures.
 */
#include "settlements/CashReport.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/SharedProcedures.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/report/DataSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "settlements/AnalysisCollect.h"

namespace qz::settlements {

using qz::core::WorkingContext;
using qz::db::Value;
using qz::report::Band;
using qz::report::ReportTemplate;

namespace {

constexpr const char* kAmount = "# ### ### ##0.00";

// Both date bounds are inclusive. A Ksiegn of 1 is what BuildCashReport takes as posted; any other
// value keeps the document's entries out.
const char* kHeaderSql =
    "SELECT DOWOD, DATAD, Ksiegn FROM Rejestrqz where (Rejestrqz.Datad >= :od) AND (Rejestrqz.Datad <= :do)";
// Entries whose debit or credit account begins with the account field's text.
const char* kEntrySql =
    "SELECT DOWOD, DATA, KWOTA, KONTO1, KONTO2, OPIS FROM Notyqz where (Notyqz.Data >= :od) AND "
    "(Notyqz.Data <= :do) AND ((substr(Notyqz.Konto1, 1, length(:kod)) = :kod) OR "
    "(substr(Notyqz.Konto2, 1, length(:kod)) = :kod)) ORDER BY Notyqz.DOWOD, Notyqz.LP, Notyqz.IDNOTY";

struct Header {
    std::string date;
    bool posted = false;
};

}  // namespace

// The two sides are added as absolute values, so 100 on one and -100 on the other do not cancel
// out. A span made up of zero amounts has print lines and still answers false.
bool CashReport::HasLines() const { return std::fabs(spanWn) + std::fabs(spanMa) > 0; }

std::string CashReportPrefix(int reportCode, const WorkingContext& c) {
    return reportCode == 157 ? c.BankAccount : c.CashAccount;
}

CashReport BuildCashReport(int reportCode, const WorkingContext& c,
                           const std::function<void(int done, int total)>& progress) {
    CashReport r;
    const std::string folder = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    // Reading starts on 1 January whatever DateFrom says, because the days before the span make up
    // the opening balance.
    const std::string lower = c.CurrentYearText + "-01-01";
    const std::string upper = c.DateTo;
    // Two filters work together: the query picks entries by the AccountFrom text, and side() below
    // counts a side when its account starts with these three characters.
    const std::string prefix = CashReportPrefix(reportCode, c).substr(0, 3);

    std::unordered_map<std::string, Header> headers;
    qz::db::Query hq(folder);
    hq.SetSQL(kHeaderSql);
    hq.SetParam("od", lower);
    hq.SetParam("do", upper);
    hq.ForEachRow([&](const qz::db::StreamRow& row) {
        // emplace keeps the first header of a document number and ignores later ones with the same
        // number.
        headers.emplace(std::string(row.Text(0)), Header{std::string(row.Text(1)), row.Int(2) == 1});
    });
    // Without any header the report stays at zero and the entries are not read, so none of them is
    // reported as lacking one.
    if (headers.empty()) return r;

    struct Entry {
        std::string document, description, konto1, konto2;
        double amount;
    };
    std::vector<Entry> entries;
    qz::db::Query eq(folder);
    eq.SetSQL(kEntrySql);
    eq.SetParam("od", lower);
    eq.SetParam("do", upper);
    eq.SetParam("kod", c.AccountFrom);
    // The struct's order differs from the SELECT's: description is column 5, the accounts are 3
    // and 4, the amount is 2. A change to the query must be followed here.
    eq.ForEachRow([&](const qz::db::StreamRow& row) {
        entries.push_back({std::string(row.Text(0)), std::string(row.Text(5)), std::string(row.Text(3)),
                           std::string(row.Text(4)), row.Real(2)});
    });

    const int total = static_cast<int>(entries.size());
    std::string remembered;
    bool haveRemembered = false, posted = false;
    std::string docDate;
    int done = 0;
    for (const Entry& e : entries) {
        // The entries come sorted by document, so the header is looked up once for a run of
        // entries with the same number. A failed lookup is not remembered, so each further entry
        // of that document is looked up again.
        if (!haveRemembered || e.document != remembered) {
            const auto it = headers.find(e.document);
            if (it != headers.end()) {
                docDate = it->second.date;
                posted = it->second.posted;
                remembered = e.document;
                haveRemembered = true;
            } else {
                // An amount of up to 0.005 either way passes without a report. Clearing posted is
                // what keeps the entry out of the sums below.
                if (std::fabs(e.amount) > 0.005) ReportEntryWithoutHeader(e.document);
                posted = false;
                docDate = "9999-99-99";
                haveRemembered = false;
            }
        }
        // Progress goes out in tens: 25 entries give the calls (1, 2) and (2, 2). The last entries
        // of an incomplete ten bring no call.
        if (++done % 10 == 0 && progress) progress(done / 10, total / 10);
        if (!posted || docDate > c.DateTo) continue;
        // The document's date decides here, not the entry's own. The opening document is class 0
        // whatever its date. With DateFrom 2019-03-10, a document of 2019-03-09 is class 1 and
        // joins the opening balance, while one of 2019-03-10 is class 2 and gets a print line.
        const char cls = e.document == OpeningBalanceDocument ? '0' : (docDate < c.DateFrom ? '1' : '2');
        auto side = [&](const std::string& account, double wn, double ma) {
            if (account.empty() || account.substr(0, 3) != prefix) return;
            if (cls != '2') {
                r.openingWn += wn;
                r.openingMa += ma;
                return;
            }
            // The sign counts as well as the side: a debit of 50 is a receipt, a debit of -50
            // fails wn > ma and counts as a payment, though its amount still goes into spanWn.
            if (wn > ma) ++r.receipts;
            else ++r.payments;
            r.spanWn += wn;
            r.spanMa += ma;
            r.lines.push_back({account + "_" + cls, account, wn, ma, docDate, e.document, e.description});
        };
        // Both sides are offered, so a transfer between two accounts with the same three-character
        // start gives two lines and raises both sums.
        side(e.konto1, e.amount, 0);
        side(e.konto2, 0, e.amount);
    }
    // The walk ran by document number. A stable sort by date keeps that order among the lines of
    // one day.
    std::stable_sort(r.lines.begin(), r.lines.end(),
                     [](const CashLine& a, const CashLine& b) { return a.date < b.date; });
    const auto opening = qz::core::SplitBalance(-2, r.openingWn, r.openingMa);
    const auto span = qz::core::SplitBalance(-2, r.spanWn, r.spanMa);
    const auto closing = qz::core::SplitBalance(-2, r.ClosingWn(), r.ClosingMa());
    // Filling starts at index 1, so the digit in a name C01 to C06 is the index that
    // CashReportVariable reads.
    r.c[1] = opening.wn;
    r.c[2] = opening.ma;
    r.c[3] = span.wn;
    r.c[4] = span.ma;
    r.c[5] = closing.wn;
    r.c[6] = closing.ma;
    return r;
}

ReportTemplate CashReportTemplate() {
    ReportTemplate t;
    t.name = "frxRepRapKas156";
    Band& h = t.PageHeader(36);
    h.Text(0, 0, 95, 5, "NIP : [NipUPar]");
    h.Text(95, 0, 95, 5, "[MiastoWDR], [DataWydr]").Right();
    h.Text(0, 5, 190, 5, "[NazwaUPar1]").Bold();
    h.Text(0, 10, 190, 5, "[AdresUPar]");
    h.Text(0, 17, 190, 7, "[OPISWDR]").Bold().Size(12);
    h.Text(0, 24, 190, 5, "za okres : [MIESODDO]");
    h.Row(0, 30, 6, {{24, "Data"}, {34, "Dowód"}, {72, "Opis"}, {30, "WN - Przychód"}, {30, "MA - Rozchód"}},
          qz::report::kFrameAll, true);
    Band& m = t.Master("MemDrukRKT", 5);
    // The columns start at the running sums of the header widths: 24, 24 + 34 = 58, 58 + 72 = 130,
    // 130 + 30 = 160. Changing a width above means moving the cells here and in the summary.
    m.Text(0, 0, 24, 5, "[MemDrukRKT.\"DDATA\"]").Frame();
    m.Text(24, 0, 34, 5, "[MemDrukRKT.\"DDOWOD\"]").Frame();
    m.Text(58, 0, 72, 5, "[MemDrukRKT.\"DUWAGI1\"]").Frame();
    m.Text(130, 0, 30, 5, "[MemDrukRKT.\"DKWOTAWN\"]").Number(kAmount).Right().Frame();
    m.Text(160, 0, 30, 5, "[MemDrukRKT.\"DKWOTAMA\"]").Number(kAmount).Right().Frame();
    Band& s = t.ReportSummary(40);
    s.Text(0, 2, 130, 5, "Obroty w wybranym okresie").Bold();
    s.Text(130, 2, 30, 5, "[PODDOWN]").Number(kAmount).Right().Frame();
    s.Text(160, 2, 30, 5, "[PODDOMA]").Number(kAmount).Right().Frame();
    s.Text(0, 8, 130, 5, "Stan POCZĄTKOWY").Bold();
    s.Text(130, 8, 30, 5, "[StanPoprzWN]").Number(kAmount).Right().Frame();
    s.Text(0, 14, 130, 5, "Stan KOŃCOWY").Bold();
    s.Text(160, 14, 30, 5, "[StanObecnMA]").Number(kAmount).Right().Frame();
    s.Text(0, 20, 130, 5, "RAZEM").Bold();
    s.Text(130, 20, 30, 5, "[SumaWN]").Number(kAmount).Right().Frame();
    s.Text(160, 20, 30, 5, "[SumaMA]").Number(kAmount).Right().Frame();
    s.Text(0, 28, 190, 5, "Liczba dowodów KP : [LiczbaKP]    Liczba dowodów KW : [LiczbaKW]");
    Band& f = t.PageFooter(6);
    f.Text(0, 1, 120, 5, " Druk : [DataWydr]  [SystemPar]   WDR : [NrWdr]");
    f.Text(120, 1, 70, 5, "Strona [Page] z [TotalPages]").Right();
    return t;
}

bool CashReportVariable(const CashReport& r, int reportCode, const WorkingContext& c, const std::string& name,
                        Value& v) {
    const std::string n = qz::os::UpperCase(name);
    // An unknown name returns false and leaves v untouched. Each balance is printed as the sum of
    // its two sides. With an opening debit balance of 300, receipts of 200 and payments of 150,
    // SumaWN is 200 + 300 = 500 and SumaMA is 150 + 350 = 500, so the two totals agree.
    if (n == "SYSTEMPAR") v = Value(c.ProgramTitle);
    else if (n == "MIASTOWDR") v = Value(c.CompanyCity);
    else if (n == "DATAWYDR") v = Value(c.PrintDate);
    else if (n == "NAZWAUPAR1") v = Value(c.CompanyName1 + " " + c.CompanyName2);
    else if (n == "ADRESUPAR") v = Value(c.CompanyAddress);
    else if (n == "NIPUPAR") v = Value(c.CompanyNip);
    else if (n == "OPISWDR") v = Value(c.ReportTitle);
    else if (n == "STANPOPRZWN") v = Value(r.c[1] + r.c[2]);
    else if (n == "STANOBECNMA") v = Value(r.c[5] + r.c[6]);
    else if (n == "SUMAWN") v = Value(r.spanWn + r.c[1] + r.c[2]);
    else if (n == "SUMAMA") v = Value(r.spanMa + r.c[5] + r.c[6]);
    else if (n == "PODDOWN") v = Value(r.spanWn);
    else if (n == "PODDOMA") v = Value(r.spanMa);
    else if (n == "MIESODDO") v = Value(" od " + c.DateFrom + "  do " + c.DateTo);
    else if (n == "NRWDR") v = Value(reportCode == 157 ? "157" : "156");
    else if (n == "LICZBAKP") v = Value(r.receipts);
    else if (n == "LICZBAKW") v = Value(r.payments);
    else if (n.size() == 3 && n[0] == 'C' && n[1] == '0' && n[2] >= '1' && n[2] <= '6') v = Value(r.c[n[2] - '0']);
    else return false;
    return true;
}

namespace {

// The values in AddRow follow the order of the column names above them; a new column has to go
// into both at the same place.
qz::report::TableDataSource Lines(const CashReport& r) {
    qz::report::TableDataSource s({"DKONTOKOD", "DKONTO", "DKWOTAWN", "DKWOTAMA", "DDATA", "DDOWOD", "DUWAGI1"});
    for (const CashLine& l : r.lines)
        s.AddRow({Value(l.accountClass), Value(l.account), Value(l.receipt), Value(l.payment), Value(l.date),
                  Value(l.document), Value(l.description)});
    return s;
}

}  // namespace

qz::report::Document LayOutCashReport(const CashReport& r, int reportCode, const WorkingContext& c) {
    auto src = Lines(r);
    return qz::report::LayOut(CashReportTemplate(), {{"MemDrukRKT", &src}},
                              [&](const std::string& name, Value& v) { CashReportVariable(r, reportCode, c, name, v); });
}

void PreviewCashReport(const CashReport& r, int reportCode, const WorkingContext& c) {
    // The report gets the address of this local table, and the value handler refers to the
    // arguments. Both must outlive ShowPreview, which they do because the preview is modal.
    auto src = Lines(r);
    qz::report::Report rep(CashReportTemplate());
    rep.SetDataSource("MemDrukRKT", &src);
    rep.SetValueHandler([&](const std::string& name, Value& v) { CashReportVariable(r, reportCode, c, name, v); });
    rep.ShowPreview();
}

}  // namespace qz::settlements
