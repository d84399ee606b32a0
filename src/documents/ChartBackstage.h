#pragma once
// The chart of accounts' backstage ("Inne funkcje"): the entries of one account,
// the account list and tree as export tables, the pivot data of the journal's
// XML copy, the XLSX/XLS exports and the import of missing accounts from another
// chart. Plain functions the chart window TKontaHO calls.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/export/GridExport.h"

namespace qz::documents {

// "Zapisy dla konta : " + symbol + the name's first 48 characters + the hint.
std::string AccountEntriesCaption(const std::string& symbol, const std::string& name);

struct AccountEntry {
    std::string dowod, data, opis, konto1, konto2;
    long long lp = 0;
    double kwota = 0;
    double calcWn = 0, calcMa = 0;  // the amount on the account's side(s)
    std::string calcKontoPrz;       // the opposite account
};
// The journal entries of the year folder on either side of the account, by date
// and document (the symbol is a bound parameter). An empty result is reported
// ("Informacja !" / "Brak danych w wybranym okresie. ").
std::vector<AccountEntry> LoadAccountEntries(const std::string& yearFolder, const std::string& symbol);

// Export tables of the views.
qz::xport::GridTable AccountListTable(qz::data::ClientDataSet& accounts);
qz::xport::GridTable AccountEntriesTable(const std::vector<AccountEntry>& entries);

// Loads the journal's XML copy (cdsNotyT.xml of the year folder) into the pivot
// dataset, filtered to entries with an account; reports a missing file and leaves
// the dataset closed. True when loaded.
bool LoadPivotData(qz::data::ClientDataSet& pivot, const std::string& yearFolder);

// --- The tree view ("Drzewo") --------------------------------------------------------
// One account of the tree, in the order the tree shows them (each parent followed
// by its children, depth first, by symbol). An account's parent is the account
// whose symbol is its ParentID; an account whose ParentID names no other account
// (or names itself, as "201-" does) stands at the top.
struct AccountTreeRow {
    std::string symbol, parentId, nazwa, ostData, ostDow;
    double stanWn = 0, stanMa = 0, roznica = 0;
    int level = 0;                 // 0 at the top
    int parent = -1;               // index of the parent row, -1 at the top
    std::vector<int> children;     // indexes of the direct children
    // Sums of the amounts of all descendants (the group's footer); 0 without children.
    double groupWn = 0, groupMa = 0, groupRoznica = 0;
};
struct AccountTree {
    std::vector<AccountTreeRow> rows;
    double totalWn = 0, totalMa = 0, totalRoznica = 0;  // over every account
};
// Built from the rows of the accounts dataset (SYMBOL, NAZWA, STANWN, STANMA,
// OSTDATA, OSTDOW; the parent from the symbol as the dataset's ParentID has it).
AccountTree BuildAccountTree(qz::data::ClientDataSet& accounts);
AccountTree BuildAccountTree(std::vector<AccountTreeRow> accounts);
// The export table: the accounts in tree order (the symbol indented by level),
// a "Suma grupy" row after each group and "Razem" at the end.
qz::xport::GridTable AccountTreeTable(const AccountTree& tree);

// --- The pivot analysis ("ANALIZA zapisów kont") -------------------------------------
// Entries summed per account (debit on KONTO1, credit on KONTO2) and per month of
// registration (characters 4-5 of the document number).
struct PivotCell {
    double wn = 0, ma = 0;
};
struct PivotRow {
    std::string account;
    std::map<std::string, PivotCell> byMonth;
    PivotCell total;
};
struct EntryPivot {
    std::vector<std::string> months;  // ascending
    std::vector<PivotRow> rows;       // by account
    PivotRow total;                   // account "Razem"
};
struct PivotEntry {
    std::string dowod, konto1, konto2;
    double kwota = 0;
};
EntryPivot BuildEntryPivot(const std::vector<PivotEntry>& entries);
// The visible rows of the loaded pivot dataset (DOWOD, KONTO1, KONTO2, KWOTA).
EntryPivot BuildEntryPivot(qz::data::ClientDataSet& pivot);
// The export table: "Konto", then "<mm> WN" and "<mm> MA" per month, "Razem WN",
// "Razem MA"; a row per account and "Razem" at the end.
qz::xport::GridTable EntryPivotTable(const EntryPivot& pivot);

// "Eksportuj do Excela" (xls false) / "Eksportuj do Excela 97 -2003" (xls true):
// the save dialog in RqRootFolder + "Dokumenty" proposing Konta / KontaSynt, the
// name upper-cased, the table written, the file opened (also after a failure,
// which is reported). The written path, or nothing when cancelled.
std::optional<std::string> ExportChartView(const qz::xport::GridTable& table, bool xls, bool synthetic);

// "Importuj konta": the open dialog for Kontaqz.db, the refusal of the chart's own
// folder, and the missing symbols appended to the chart table in chartFolder.
// Returns the number of accounts added (-1 when cancelled or refused).
int ImportAccounts(const std::string& chartFolder);
// The import itself from a chosen Kontaqz.db file.
int ImportAccountsFrom(const std::string& chartFolder, const std::string& chosenFile);

}  // namespace qz::documents
