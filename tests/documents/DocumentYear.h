#pragma once
// A prepared company year for the document tests: the data root with its
// SYSTEM folder, a company "FIRMA" with its 2019 year folder holding every
// declared table, the working context pointed at it, and helpers that seed
// documents, entries and accounts into the tables and open the data module.
#include <string>
#include <utility>
#include <vector>

#include "core/DataModule.h"
#include "support/TempFolder.h"

namespace qz::test {

struct SeedEntry {
    int id;
    std::string dowod;
    std::string konto1, konto2;
    double kwota;
};

class DocumentYear {
public:
    DocumentYear();
    ~DocumentYear();

    TempFolder root;
    std::string rq, system, company, year;

    // Rows written straight into the tables (before Open()).
    void AddDocument(int nrlp, const std::string& dowod, const std::string& date, int ksiegn = 0);
    void AddEntries(const std::vector<SeedEntry>& entries, const std::string& date = "2019-05-01");
    void AddAccount(const std::string& symbol, double stanwn, double stanma);
    void AddContractor(const std::string& symbol);
    // A row of the year folder's table `file` with the fields given.
    void AddRow(const char* file, const std::vector<std::pair<const char*, qz::db::Value>>& fields);
    // The year's parameters row: the year 2019 and its VAT rates (23 % alone
    // unless others are given).
    void AddParameters(const std::vector<std::pair<std::string, double>>& rates = {{"STVAT22", 23.0}});
    // Sets the VAT register type (DZTYP) of the stored document `dowod`.
    void SetRegisterType(const std::string& dowod, const std::string& type);

    // Opens the data module's datasets over the year and positions the register on `dowod`.
    qz::core::TDM& Open(const std::string& dowod = "");
    // The balances of an account as stored in the table (nothing when missing).
    bool StoredBalance(const std::string& symbol, double& stanwn, double& stanma) const;
    // The stored register row's field.
    qz::db::Value StoredHeaderField(const std::string& dowod, const std::string& field) const;
    int StoredEntryCount(const std::string& dowod) const;
    // Every stored row of the register, the entries and the chart, as text.
    std::string StoredTables() const;
    // The accounts whose stored balances differ from the sums of the stored
    // entries, one line each ("" when every balance equals its entries).
    std::string BalanceMismatches() const;
};

}  // namespace qz::test
