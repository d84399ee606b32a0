#pragma once
// The chart of accounts' backstage ("Inne funkcje"): the entries of one account,
// the account list and tree as export tables, the pivot data of the journal's
// XML copy, the XLSX/XLS exports and the import of missing accounts from another
// chart. Plain functions the chart window TKontaHO calls.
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
