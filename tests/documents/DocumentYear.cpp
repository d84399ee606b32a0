/*
 * Builds a company year on disk and points the program's working context at it, so that document
 * code can run against stored tables. The constructor lays out folders and tables, the seeding
 * helpers write rows through short-lived Table objects of their own, and Open then loads the year
 * into the shared data module. The readers open the tables afresh, so they show what has been
 * saved and not what the datasets still hold in memory. The destructor closes and resets that
 * module, which leaves the next fixture a new start.
 */
#include "DocumentYear.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/OpenDocument.h"
#include "platform/db/Table.h"

namespace qz::test {

using qz::core::TableFolder;
using qz::db::Table;
using qz::db::Value;

DocumentYear::DocumentYear() {
    rq = root.Str() + "/RQ/";
    system = rq + "SYSTEM";
    company = rq + "FIRMA";
    year = company + "/2019";
    // Missing parent folders are made along the way, so RQ and FIRMA need no entry of their own in
    // this list.
    for (const auto& d : {system, rq + "-PARAM-", company + "/WSPOLNY", year}) std::filesystem::create_directories(d);
    for (const auto& t : qz::core::DeclaredTables()) {
        // The last branch takes whatever the tests above it do not name, so a table with a newly
        // added folder kind would land in -PARAM- without a compile error.
        std::string folder = t.folder == TableFolder::Year      ? year
                             : t.folder == TableFolder::Company ? company
                             : t.folder == TableFolder::Common  ? company + "/WSPOLNY"
                             : t.folder == TableFolder::System  ? system
                                                                : rq + "-PARAM-";
        Table::Create(folder, t.def);
    }
    // The context outlives a single fixture, so it is reset first; a reset after the assignments
    // would undo them.
    qz::core::ResetContext();
    auto& c = qz::core::Ctx();
    // ProgramFolder and RqRootFolder end in a slash, while CompanyDataPath and YearFolderPath do
    // not; code that joins paths depends on this difference.
    c.ProgramFolder = root.Str() + "/";
    c.RqRootFolder = rq;
    c.SystemFolderName = "SYSTEM";
    c.CurrentCompanySymbol = "FIRMA";
    c.CompanyShortName = "Firma testowa";
    c.CompanyDataPath = company;
    // The year is held as a number and as two texts, and has to agree with the "/2019" folder
    // chosen above.
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    c.DataYearText = "2019";
    c.YearFolderPath = year;
    c.CompanyVatPayer = "0";
    c.DateOrderIsYmd = true;
    c.DateSeparator = "-";
    c.CurrentMonth = 5;
}

// This body runs before the members are destroyed, so the datasets are closed while root still
// exists. The hold on the chart is dropped first, then the year is closed, and the module is reset
// last.
DocumentYear::~DocumentYear() {
    qz::documents::HoldChartForOpenDocument(false);
    qz::core::AppDataModule().CloseYearDataSets();
    qz::core::ResetAppDataModule();
}

void DocumentYear::AddDocument(int nrlp, const std::string& dowod, const std::string& date, int ksiegn) {
    Table t;
    t.Open(year, qz::core::files::Register);
    t.Append();
    t.SetField("NRLP", Value(std::int64_t(nrlp)));
    t.SetField("DOWOD", Value(dowod));
    t.SetField("DATAD", Value(date));
    t.SetField("KSIEGN", Value(std::int64_t(ksiegn)));
    // KSIEG follows from ksiegn: the default 0 stores "-", and a non-zero value such as 1 stores
    // "+".
    t.SetField("KSIEG", Value(std::string(ksiegn ? "+" : "-")));
    t.SetField("NRLPDATA", Value(std::int64_t(nrlp)));
    t.Post();
}

void DocumentYear::AddEntries(const std::vector<SeedEntry>& entries, const std::string& date) {
    Table t;
    t.Open(year, qz::core::files::Entries);
    for (const auto& e : entries) {
        t.Append();
        t.SetField("IDNOTY", Value(std::int64_t(e.id)));
        t.SetField("DOWOD", Value(e.dowod));
        // Ids 1, 2 and 3 are stored with LP 999, 998 and 997, the reverse of their id order.
        t.SetField("LP", Value(std::int64_t(1000 - e.id)));  // out of order: the opening renumbers them
        t.SetField("DATA", Value(date));
        t.SetField("KONTO1", Value(e.konto1));
        t.SetField("KONTO2", Value(e.konto2));
        t.SetField("KWOTA", Value(e.kwota));
        t.Post();
    }
}

// The balances are written as given and are not worked out from the entries, so a test has to seed
// figures that already include its document.
void DocumentYear::AddAccount(const std::string& symbol, double stanwn, double stanma) {
    Table t;
    t.Open(year, qz::core::files::Accounts);
    t.Append();
    t.SetField("SYMBOL", Value(symbol));
    t.SetField("NAZWA", Value("Konto " + symbol));
    t.SetField("STANWN", Value(stanwn));
    t.SetField("STANMA", Value(stanma));
    t.Post();
}

void DocumentYear::AddContractor(const std::string& symbol) {
    Table t;
    t.Open(year, qz::core::files::Contractors);
    t.Append();
    t.SetField("SYMBOLKL", Value(symbol));
    t.SetField("NAZWASKR", Value("Dostawca " + symbol));
    t.Post();
}

void DocumentYear::AddRow(const char* file, const std::vector<std::pair<const char*, Value>>& fields) {
    Table t;
    t.Open(year, file);
    t.Append();
    for (const auto& [name, v] : fields) t.SetField(name, v);
    t.Post();
}

void DocumentYear::AddParameters(const std::vector<std::pair<std::string, double>>& rates) {
    Table t;
    t.Open(year, "Paramqz.db");
    t.Append();
    t.SetField("ROK", Value("2019"));
    // The first part of a pair is the column name itself: the default argument writes 23.0 into
    // STVAT22.
    for (const auto& [field, rate] : rates) t.SetField(field, Value(rate));
    t.Post();
}

// Expects dowod to have been stored by AddDocument beforehand, because the edit goes to the row
// that Locate finds.
void DocumentYear::SetRegisterType(const std::string& dowod, const std::string& type) {
    Table t;
    t.Open(year, qz::core::files::Register);
    t.Locate("DOWOD", {Value(dowod)});
    t.Edit();
    t.SetField("DZTYP", Value(type));
    t.Post();
}

// An empty dowod leaves the register where opening the year put it. The reference is to the shared
// module that the destructor resets, so it must not be used after the fixture is gone.
qz::core::TDM& DocumentYear::Open(const std::string& dowod) {
    auto& dm = qz::core::AppDataModule();
    dm.OpenYearDataSets(year);
    if (!dowod.empty()) dm.cdsNotyRejT.Locate("DOWOD", {Value(dowod)});
    return dm;
}

bool DocumentYear::StoredBalance(const std::string& symbol, double& stanwn, double& stanma) const {
    Table t;
    t.Open(year, qz::core::files::Accounts);
    // When the account is missing, stanwn and stanma keep the values the caller had in them.
    if (!t.FindKey({Value(symbol)})) return false;
    stanwn = t.FieldByName("STANWN").AsDouble();
    stanma = t.FieldByName("STANMA").AsDouble();
    return true;
}

Value DocumentYear::StoredHeaderField(const std::string& dowod, const std::string& field) const {
    Table t;
    t.Open(year, qz::core::files::Register);
    // A document that is not stored gives a default-constructed Value instead of a failure.
    if (!t.Locate("DOWOD", {Value(dowod)})) return Value();
    return t.FieldByName(field);
}

int DocumentYear::StoredEntryCount(const std::string& dowod) const {
    Table t;
    t.Open(year, qz::core::files::Entries);
    int n = 0;
    t.ForEachRow([&](const std::vector<Value>& row) {
        // Reads DOWOD by position, as the second column of the entries table; a change in the
        // column order would break the count.
        if (row[1].AsString() == dowod) ++n;
    });
    return n;
}

std::string DocumentYear::StoredTables() const {
    std::ostringstream out;
    for (const char* file : {qz::core::files::Register, qz::core::files::Entries, qz::core::files::Accounts}) {
        Table t;
        t.Open(year, file);
        t.ForEachRowWithId([&](std::int64_t id, const std::vector<Value>& row) {
            out << file << ' ' << id;
            // Null is written as "~", so two snapshots differ when a null turns into an empty
            // text.
            for (const Value& v : row) out << '|' << (v.IsNull() ? std::string("~") : v.AsString());
            out << '\n';
        });
    }
    return out.str();
}

std::string DocumentYear::BalanceMismatches() const {
    std::map<std::string, std::pair<long long, long long>> sums;
    Table n;
    n.Open(year, qz::core::files::Entries);
    for (n.First(); !n.Eof(); n.Next()) {
        // Amounts are summed as whole hundredths, which keeps binary fractions out of the
        // comparison: 0.1 and 0.2 become 10 and 20, and add up to exactly 30.
        const long long g = std::llround(n.FieldByName("KWOTA").AsDouble() * 100);
        // KONTO1 feeds the sum compared with STANWN, and KONTO2 the one compared with STANMA. An
        // empty side is skipped, so a one-sided entry counts once.
        if (!n.FieldByName("KONTO1").AsString().empty()) sums[n.FieldByName("KONTO1").AsString()].first += g;
        if (!n.FieldByName("KONTO2").AsString().empty()) sums[n.FieldByName("KONTO2").AsString()].second += g;
    }
    std::ostringstream out;
    Table k;
    k.Open(year, qz::core::files::Accounts);
    for (k.First(); !k.Eof(); k.Next()) {
        const std::string s = k.FieldByName("SYMBOL").AsString();
        const long long wn = std::llround(k.FieldByName("STANWN").AsDouble() * 100);
        const long long ma = std::llround(k.FieldByName("STANMA").AsDouble() * 100);
        // Looking up an account without entries creates a 0/0 pair, so such an account matches
        // when both its balances are zero.
        if (wn != sums[s].first || ma != sums[s].second)
            out << s << ": " << wn << "/" << ma << " against entries " << sums[s].first << "/" << sums[s].second
                << '\n';
    }
    return out.str();
}

}  // namespace qz::test
