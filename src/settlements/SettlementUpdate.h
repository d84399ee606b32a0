#pragma once
// The settlement update for one account: the journal entries of a receivable
// (customers' side) or payable (suppliers' side) account that are not placed in
// the settlements yet, split into the transaction side and the clearing side, and
// the three ways to place the focused entry: pair a transaction-side entry with a
// clearing-side entry of the same amount (a settled transaction and its linked
// clearing), make an open transaction, or make an unlinked clearing. The window
// TRozrachAktualO is a shell over this class.
//
// Each operation's settlement rows and the journal marks that go with them are
// one save unit (platform/data/SaveUnit.h): the rows and the marks are stored all
// together or not at all, even when the program is stopped between the tables'
// commits. Marks the journal refuses (the table busy) take the rows back, so that
// nothing is stored, the operator is told and the lists still offer the same entries.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

namespace qz::settlements {

// Which buttons the lists allow: "&Rozlicz z transakcją", "Dodaj transakcje",
// "Dodaj rozliczenie".
struct UpdateButtons {
    bool pair = false;
    bool addTransaction = false;
    bool addClearing = false;
    bool operator==(const UpdateButtons&) const = default;
};
UpdateButtons UpdateButtonStates(bool transactionRows, bool clearingRows);

class SettlementUpdate {
public:
    // `customers`: SettlementUpdateSide 1 (transactions on the debit side). The
    // year folder comes from the working context.
    explicit SettlementUpdate(bool customers);
    ~SettlementUpdate();
    SettlementUpdate(const SettlementUpdate&) = delete;
    SettlementUpdate& operator=(const SettlementUpdate&) = delete;

    bool Customers() const { return customers_; }
    const std::string& YearFolder() const { return yearFolder_; }
    // The side's account prefix (ReceivablesAccount or PayablesAccount).
    const std::string& Prefix() const { return prefix_; }

    // Transroz.db (created with its header row when missing) and the journal copy;
    // LastTransactionNumber from the last transaction.
    void OpenTransactionTable();
    // Rozlicz.db; when it has to be created, the journal's marks are reconciled with
    // the transactions that remain. LastClearingId from the last clearing.
    void OpenSettlementTable();
    // The two lists of the account (SelectedAccountSymbol is set to it).
    void LoadUnsettledEntries(const std::string& account);
    const std::string& Account() const { return account_; }

    qz::data::ClientDataSet& TransactionSide() { return qryTrans_; }
    qz::data::ClientDataSet& ClearingSide() { return qryRozl_; }
    qz::data::ClientDataSet& Journal() { return journal_; }
    UpdateButtons Buttons() const;

    // The operations on the current rows of the lists; each reloads the lists.
    // False when nothing was written (a refusal is reported).
    bool Pair();
    bool AddTransaction();
    bool AddClearing();

    // Applies the journal copy and closes the copy and the tables.
    void Close();

    struct EntryMark {
        std::int64_t idnoty;
        std::string dowod;
        std::int64_t nrtrans;
    };

private:
    // Runs `writeRows` into the new-row sets of Transroz.db and Rozlicz.db, sets
    // the marks and stores the rows and the marks as one unit; false (reported,
    // nothing kept) when the marks or the rows could not be stored.
    bool StoreUnit(const std::function<void()>& writeRows, const std::vector<EntryMark>& marks);
    // Row writers (into the new-row sets); they return the number given.
    std::int64_t AppendTransaction(qz::data::ClientDataSet& entry, bool settled);
    void AppendClearing(qz::data::ClientDataSet& entry, bool settled, std::int64_t nrtrans);
    // The entry's mark in the journal copy; a missing entry is reported.
    void MarkEntry(std::int64_t idnoty, const std::string& dowod, std::int64_t nrtrans);
    void Finish();

    bool customers_;
    std::string yearFolder_, prefix_, account_;
    qz::db::Table transTable_, clearTable_, journalTable_;
    qz::db::Query transQuery_, rozlQuery_;
    qz::data::ClientDataSet journal_{"cdsRozlNotyT"}, qryTrans_{"QryTrans"}, qryRozl_{"QryRozl"};
    // The rows an operation adds to Transroz.db and Rozlicz.db, until they are stored.
    qz::data::ClientDataSet newTransactions_{"NewTransactions"}, newClearings_{"NewClearings"};
};

}  // namespace qz::settlements
