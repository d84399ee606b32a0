#pragma once
// The statement rows of the account analysis: the walk over the sorted print
// memory that writes, per analytic account, synthetic account and 6- and
// 9-character account group, the rows of Reja.db in the company folder
// (opening balance, period opening, period, year, closing), the entry rows of
// the analytical ledger, and the chart lookups behind the rows' names
// (AddMissingAccount). The tax files read Reja.db after a trial balance, so its
// layout, row kinds and writing order are fixed.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/WorkingContext.h"
#include "platform/db/TableDef.h"
#include "settlements/AnalysisCollect.h"

namespace qz::data {
class ClientDataSet;
class UnitRows;
}

namespace qz::settlements {

inline constexpr const char* AnalysisRowsFile = "Reja.db";
// The caption of a group's rows, followed by the group's six or nine characters.
inline constexpr const char* GroupCaption = " PODSUMA GRUPY : ";
inline constexpr const char* SyntheticFallbackName = " KONTO SYNTETYCZNE ";

// Reja.db: ID, KONTO, DOWOD, DATA, TEKST1, TEKST2, LICZBA1..4, TEKST3, LPDOW,
// KTOPRZEC; primary on ID, RKTOX on KONTO (case-insensitive).
const qz::db::TableDef& AnalysisRowsLayout();

struct RejaRow {
    std::string konto, dowod, tekst1, tekst2, tekst3, ktoprzec;
    double liczba1 = 0, liczba2 = 0;
    std::optional<double> liczba3, liczba4;  // empty on entry rows
    std::optional<int> lpdow;                // entry rows only
};

// What the walk asks of the chart of accounts.
class AccountBook {
public:
    virtual ~AccountBook() = default;
    // The name of an analytic account for its rows; a missing account may be
    // appended to the chart (after the operator's Yes). `lastDocument` names the
    // document in the message about a too short symbol.
    virtual std::string AddMissingAccount(const std::string& account, const std::string& lastDocument) = 0;
    // SNAZWA of a synthetic account ("" when the year has none).
    virtual std::string SyntheticName(const std::string& synthetic) = 0;
    // Applies the chart's pending changes (every 31 accounts and at the end).
    virtual void ApplyChanges() {}
};

// The rows of modes 150, 152, 154, 252 and 253 from a collection, in writing order.
std::vector<RejaRow> BuildAnalysisRows(int mode, const Collection& col, AccountBook& book);

// Recreates Reja.db in the folder and writes the rows in one transaction.
// Throws qz::db::DbError when the engine refuses (the old table then stays as it was).
void WriteAnalysisRows(const std::string& companyFolder, const std::vector<RejaRow>& rows);
// The rows of Reja.db: in writing order, or as the printouts read them (by KONTO,
// letter case ignored, rows of one KONTO in writing order).
std::vector<RejaRow> ReadAnalysisRows(const std::string& companyFolder, bool byAccount);
// The rows in the printouts' order.
std::vector<RejaRow> RowsByAccount(const std::vector<RejaRow>& rows);

// The chart of accounts of the open year: the chart dataset (cdsKontaT) when it is
// open, else the table Kontaqz.db; the synthetic names from Kontsyntqz.db. An
// account appended after the operator's Yes gets "(2)" as its name and its running
// totals from all of the year's entries on it. The operator is asked once per
// account and run.
class ChartBook : public AccountBook {
public:
    ChartBook(qz::data::ClientDataSet* chart, const std::string& yearFolder, qz::core::WorkingContext& c);
    std::string AddMissingAccount(const std::string& account, const std::string& lastDocument) override;
    std::string SyntheticName(const std::string& synthetic) override;
    void ApplyChanges() override;
    // The account's name when the chart has it.
    bool Find(const std::string& account, std::string& name) const;

private:
    void Append(const std::string& account);
    // The entries as the chart's unit leaves them (it takes in the changes that
    // wait with the chart), read at the first account added and again once the
    // chart is stored: that unit's rows, and its rows by account (debit side, amount).
    void ReadUnitEntries();
    std::shared_ptr<const qz::data::UnitRows> unit_;
    std::unordered_map<std::string, std::vector<std::pair<bool, double>>> unitEntries_;
    qz::data::ClientDataSet* chart_;
    std::string yearFolder_;
    qz::core::WorkingContext& c_;
    std::unordered_map<std::string, std::string> names_;
    std::unordered_map<std::string, std::string> synthetic_;
    std::set<std::string> refused_;
};

}  // namespace qz::settlements
