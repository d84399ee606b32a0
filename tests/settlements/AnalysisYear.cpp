/*
 * Builds a company on disk in a temporary folder and points the global working context at it, so
 * code under test finds tables and dates as in a running program. The constructor creates folders
 * and empty tables first and fills the context afterwards. The seeding helpers then open a table,
 * append their rows and close it again when the local Table goes out of scope. Entry and document
 * numbers come from two counters that run through the life of the fixture. Since the context and
 * the data module are global, only one such fixture can be in use at a time.
 */
#include "AnalysisYear.h"

#include <cstdio>
#include <filesystem>

#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "shared/DateRange.h"
#include "platform/os/NumberText.h"

namespace qz::test {

using qz::core::TableFolder;
using qz::db::Table;
using qz::db::Value;

AnalysisYear::AnalysisYear() {
    rq = root.Str() + "/RQ/";
    company = rq + "FIRMA";
    // Creating WSPOLNY also creates the company folder above it, which MakeYearFolder builds on.
    for (const auto& d : {rq + "SYSTEM", rq + "-PARAM-", company + "/WSPOLNY"}) std::filesystem::create_directories(d);
    year = MakeYearFolder(2019);
    for (const auto& t : qz::core::DeclaredTables()) {
        // MakeYearFolder has just created the year tables. The loop deals with the remaining ones,
        // and a folder kind not named in the chain below falls into -PARAM-.
        if (t.folder == TableFolder::Year) continue;
        const std::string folder = t.folder == TableFolder::Company  ? company
                                   : t.folder == TableFolder::Common ? company + "/WSPOLNY"
                                   : t.folder == TableFolder::System ? rq + "SYSTEM"
                                                                     : rq + "-PARAM-";
        Table::Create(folder, t.def);
    }
    // The context outlives a single fixture, so values left by an earlier test are cleared before
    // the new ones are set.
    qz::core::ResetContext();
    auto& c = qz::core::Ctx();
    c.ProgramFolder = root.Str() + "/";
    c.RqRootFolder = rq;
    c.SystemFolderName = "SYSTEM";
    c.CurrentCompanySymbol = "FIRMA";
    c.CompanyName1 = "FIRMA TESTOWA";
    c.CompanyName2 = "SP. Z O.O.";
    c.CompanyCity = "ZAKOPANE";
    c.CompanyNip = "1234563218";
    c.CompanyDataPath = company;
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    c.DataYearText = "2019";
    c.YearFolderPath = year;
    c.OpeningBalanceDate = "2019-01-01";
    c.FiscalYearStartDate = "2019-01-01";
    c.FiscalYearFirstMonth = 1;
    c.FiscalYearIsCalendarYear = true;
    c.PrintDate = "2019-06-03";
    // This has to come after CurrentYear is set, because Period works out the last day of the
    // month from it.
    Period("2019-05-01", "2019-05-31", 5);
}

// The body runs before the members are destroyed, so the data sets are closed while the temporary
// folder still exists. The module is reset afterwards, so the next fixture does not meet tables
// opened on this one.
AnalysisYear::~AnalysisYear() {
    qz::core::AppDataModule().CloseYearDataSets();
    qz::core::ResetAppDataModule();
}

// The path is only returned: neither the year member nor the context changes. A test that wants
// documents in the extra year has to pass this path to Document or Orphan.
std::string AnalysisYear::MakeYearFolder(int y) {
    const std::string folder = company + "/" + std::to_string(y);
    std::filesystem::create_directories(folder);
    for (const auto& t : qz::core::DeclaredTables())
        if (t.folder == TableFolder::Year) Table::Create(folder, t.def);
    return folder;
}

// Writes the header and then leaves the entries to Orphan. A negative sumad means the sum of the
// lines, so amounts of 300, 69 and 69 give 438. A total of 0 can be stored on purpose, but a
// negative one cannot.
void AnalysisYear::Document(const std::string& dowod, const std::string& date, const std::vector<Line>& lines,
                            int ksiegn, double sumad, const std::string& folder) {
    const std::string f = folder.empty() ? year : folder;
    double sum = 0;
    for (const auto& l : lines) sum += l.kwota;
    Table r;
    r.Open(f, qz::core::files::Register);
    r.Append();
    r.SetField("NRLP", Value(std::int64_t(nextNrlp_)));
    r.SetField("DOWOD", Value(dowod));
    r.SetField("DATAD", Value(date));
    r.SetField("KSIEGN", Value(std::int64_t(ksiegn)));
    r.SetField("SUMAD", Value(sumad < 0 ? sum : sumad));
    // NRLP and NRLPDATA get the same number. The counter is advanced only here, so this line must
    // stay after the one that sets NRLP.
    r.SetField("NRLPDATA", Value(std::int64_t(nextNrlp_++)));
    r.Post();
    Orphan(dowod, date, lines, f);
}

// IDNOTY goes on counting across documents and folders, while LP starts again at 1 on each call.
// Called directly, it leaves entries without a header in the register.
void AnalysisYear::Orphan(const std::string& dowod, const std::string& date, const std::vector<Line>& lines,
                          const std::string& folder) {
    Table t;
    t.Open(folder.empty() ? year : folder, qz::core::files::Entries);
    int lp = 1;
    for (const auto& l : lines) {
        t.Append();
        t.SetField("IDNOTY", Value(std::int64_t(nextId_++)));
        t.SetField("DOWOD", Value(dowod));
        t.SetField("LP", Value(std::int64_t(lp++)));
        // A line may carry its own date, which lets a test make an entry that disagrees with its
        // document, such as one of 2019-05-13 under a header of 2019-05-12.
        t.SetField("DATA", Value(l.data.empty() ? date : l.data));
        t.SetField("KONTO1", Value(l.konto1));
        t.SetField("KONTO2", Value(l.konto2));
        t.SetField("KWOTA", Value(l.kwota));
        t.SetField("OPIS", Value(l.opis));
        t.Post();
    }
}

void AnalysisYear::Account(const std::string& symbol, const std::string& name, double stanwn, double stanma) {
    Table t;
    t.Open(year, qz::core::files::Accounts);
    t.Append();
    t.SetField("SYMBOL", Value(symbol));
    t.SetField("NAZWA", Value(name));
    t.SetField("STANWN", Value(stanwn));
    t.SetField("STANMA", Value(stanma));
    t.Post();
}

void AnalysisYear::Synthetic(const std::string& symbol, const std::string& name) {
    Table t;
    t.Open(year, qz::core::files::SyntheticAccounts);
    t.Append();
    t.SetField("SSYMBOL", Value(symbol));
    t.SetField("SNAZWA", Value(name));
    t.Post();
}

// The month is taken as given and not derived from the dates, so the caller must keep the three
// arguments in step.
void AnalysisYear::Period(const std::string& from, const std::string& to, int month) {
    auto& c = qz::core::Ctx();
    c.DateFrom = from;
    c.DateTo = to;
    c.CurrentMonth = month;
    // Room for two digits and the terminator: month 5 becomes 05.
    char m[4];
    std::snprintf(m, sizeof m, "%02d", month);
    c.CurrentMonthText = m;
    // The year comes from the context and not from the end date, so a period in another year does
    // not change it.
    c.LastDayOfMonth = qz::shared::LastDayOfMonthText(month, c.CurrentYear);
}

// Opens the accounts in the shared data module and not in a local table, so they stay open after
// the return until the destructor closes them. The table is opened before the data set is attached
// to it and opened in turn.
qz::core::TDM& AnalysisYear::OpenChart() {
    auto& dm = qz::core::AppDataModule();
    dm.KontaT.Open(year, qz::core::files::Accounts);
    dm.cdsKontaT.SetTable(&dm.KontaT);
    dm.cdsKontaT.Open();
    return dm;
}

std::vector<std::string> AnalysisYear::ChartBalances() const {
    std::vector<std::string> out;
    Table t;
    t.Open(year, qz::core::files::Accounts);
    // Fields are read by position: 0 is the symbol, 2 and 3 are the balances. A change in the
    // order of the fields in the accounts table would break this without a compile error.
    t.ForEachRow([&](const std::vector<Value>& r) {
        out.push_back(r[0].AsString() + "=" + qz::os::FixedText(r[2].AsDouble(), 2) + "/" +
                      qz::os::FixedText(r[3].AsDouble(), 2));
    });
    return out;
}

}  // namespace qz::test
