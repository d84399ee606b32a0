#pragma once
// The settlements of a company year over its tables: creating Transroz.db and
// Rozlicz.db, deriving transactions and clearings from the journal
// (RefreshSettlementEntries), the balance and closing of a transaction, and the
// operations of the settlements editor (link, unlink, deletions, conversion, due
// date). The editor window TORozrach is a shell over this class.
//
// Every change is written at once together with the journal marks it implies,
// rows first and marks right after. Should anything stop between the two, the
// next derivation finds the row that already carries the entry's IDNOTY and
// restores the entry's mark from it instead of placing the entry again.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/DataModule.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "settlements/SettlementRules.h"
#include "shared/TypedAmount.h"

namespace qz::settlements {

// The settlement rules of the working context's year.
SettlementSettings ContextSettlementSettings();

// Creates Transroz.db with its header row, or Rozlicz.db (declared layouts).
void CreateTransactionTable(const std::string& yearFolder);
void CreateClearingTable(const std::string& yearFolder);
// LastTransactionNumber and LastClearingId from the last rows of the tables (0 when empty or missing).
void ReadSettlementCounters(const std::string& yearFolder);

// One row of Transroz.db or Rozlicz.db as the derivation and the settlement update
// write it: the entry it comes from, the side its amount stands on, and its links.
struct SettlementRow {
    std::int64_t idrozl = 0;  // Rozlicz.db only
    std::int64_t nrtrans = 0;
    bool checkrozl = false;
    qz::db::Value dowod, datad, terminpl, opis;
    double kwota = 0;
    bool debit = false;  // the amount in KWOTAWN, else in KWOTAMA
    std::string konto;
    std::int64_t idnoty = 0;
};
// The row's fields by name in the table's order (IDROZL only for a clearing).
std::vector<std::pair<const char*, qz::db::Value>> SettlementRowFields(const SettlementRow& r, bool clearing);

// Starts the settlements over when Rozlicz.db was lost beside Transroz.db: the
// transactions stay and are reopened, the entries they came from keep their
// numbers, and every other placed entry of the journal copy goes back to -1 with
// an empty ROZRACH (an empty NRTRANS stays empty). The journal copy's changes are
// applied to its table.
void RestartWithoutClearings(qz::data::ClientDataSet& journal, const std::string& yearFolder);

// What the amount dialog is asked and answers.
struct AmountRequest {
    std::string transactionDowod, clearingDowod;
    double saldoWn = 0, saldoMa = 0;  // the transaction's balance
    double kwotaWn = 0, kwotaMa = 0;  // the unlinked clearing
};
struct AmountAnswer {
    bool confirmed = false;
    double wn = 0, ma = 0;  // the settled amounts
};
using AmountAsker = std::function<AmountAnswer(const AmountRequest&)>;

// Why a settled amount may not be settled, "" when it may: a settled amount is
// above 0, below the amount limit, and no more than the transaction's balance on
// the other side (`cap`, 0.001 tolerated: SALDOMA for a debit clearing, SALDOWN for
// a credit one). The typed form first reads the text as an amount of grosze
// (shared/TypedAmount.h ReadTypedGrosze).
std::string SettledAmountRefusal(double amount, double cap, bool debit);
std::string SettledAmountRefusal(const qz::shared::TypedAmount& typed, std::string_view text, double cap, bool debit);

class SettlementBook {
public:
    explicit SettlementBook(qz::core::TDM& dm);
    ~SettlementBook();
    SettlementBook(const SettlementBook&) = delete;
    SettlementBook& operator=(const SettlementBook&) = delete;

    const std::string& YearFolder() const { return yearFolder_; }

    // Register and journal copies, tables, counters, the question and, on Yes, the
    // two passes. Database errors after the tables exist propagate.
    void RefreshSettlementEntries();
    // Opens the transactions, their clearings and the unlinked clearings (a failure
    // is reported and the others still open).
    void OpenLists();
    // Shows the transactions (open ones unless showAll) and unlinked clearings of an account.
    void ShowAccount(const std::string& account, bool showAll);
    const std::string& Account() const { return account_; }
    bool ShowsAll() const { return showAll_; }

    // The balance of the current transaction; closes it when settled and closing is allowed.
    TransactionBalance RecalcTransactionBalance(bool closingAllowed);

    // The editor's operations on the current rows. Each writes its rows and the
    // journal marks at once; a link, an unlink, the deletion of an unlinked
    // clearing, the conversion of one into a transaction and the deletion of a
    // transaction store their rows, the transaction's closing and the marks as one
    // unit (a failure is reported and leaves the tables and the lists as they
    // were). The return value tells whether anything changed.
    bool Link(const AmountAsker& ask);
    bool Unlink();
    bool DeleteUnlinked();
    bool ConvertToTransaction();
    bool DeleteTransaction();
    bool EditDueDate();

    // Applies the pending changes of the transactions, the unlinked clearings and
    // the linked clearings to their tables (before a printout selects from them).
    bool ApplyPending();

    // Applies what is pending, saves cdsTransRozT.XML and cdsRozliczT.XML in the
    // year folder and closes the datasets. False when a save failed (reported).
    bool Close();

    qz::data::ClientDataSet& Transactions() { return dm_.cdsTransRozT; }
    qz::data::ClientDataSet& Clearings() { return dm_.cdsRozliczT; }
    qz::data::ClientDataSet& Unlinked() { return unlinked_; }
    qz::data::ClientDataSet& Journal() { return journal_; }

    // Test hook: runs after settlement rows are written and before the journal
    // marks that go with them are (a failure thrown here stops the derivation).
    std::function<void()> AfterRowsWritten;

private:
    void OpenCopies();
    void PassTransactions();
    void PassClearings();
    bool ApplyJournal();
    bool ApplyTransactions();
    bool ApplyClearings();
    bool ApplyUnlinked();
    // Finds the journal entry by IDNOTY in the copy; false when missing.
    bool FindEntry(std::int64_t idnoty);
    // Sets an entry's marks; a missing entry gives the message with `caption`.
    void MarkEntry(std::int64_t idnoty, const std::string& dowod, const std::string& caption, qz::db::Value nrtrans,
                   std::optional<std::string> rozrach);
    // The entry's marks after one of its clearing rows went: those of the rows it
    // still owns in Rozlicz.db, else -1. Returns whether it still owns rows.
    bool FollowOwnedRows(std::int64_t idnoty, const std::string& dowod, const std::string& caption,
                         std::int64_t removed = 0, bool unlinkedAdded = false);
    // The clearing rows of an entry stored in Rozlicz.db, but the one of IDROZL `removed`.
    struct OwnedRows {
        bool owns = false;
        std::int64_t link = 0;  // the first linked transaction
    };
    OwnedRows StoredRowsOwned(std::int64_t idnoty, std::int64_t removed);
    bool LinkRows(const AmountAsker& ask);
    bool UnlinkRows();
    bool DeleteUnlinkedRow();
    bool ConvertRow();
    bool DeleteTransactionRow();
    // The datasets of a unit: transactions, both lists of clearings and the journal copy.
    std::vector<qz::data::ClientDataSet*> UnitSets();
    // Stores the unit's datasets together; a failure is reported with `nothingStored`.
    bool SaveUnit(const std::string& nothingStored);
    // Writes one list's change log, or the unit when it waits with the others'.
    bool ApplyAlone(qz::data::ClientDataSet& ds, const char* table);
    // Runs one operation as a unit: its changes are made in the datasets, then
    // stored together; when that fails every change of it is undone.
    bool RunUnit(const std::function<bool()>& change);
    bool unitOpen_ = false;  // the operation's changes wait for the unit
    void ApplyListFilters();

    qz::core::TDM& dm_;
    std::string yearFolder_;
    SettlementSettings settings_;
    qz::db::Table journalTable_, registerTable_, unlinkedTable_;
    qz::data::ClientDataSet journal_{"cds2NotyT"}, register_{"cds2NotyRejT"}, unlinked_{"cds0RozliczT"};
    std::string account_;
    bool showAll_ = false;
    bool listsOpen_ = false;
};

}  // namespace qz::settlements
