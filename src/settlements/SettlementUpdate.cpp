/*
 * Places journal entries of one account into the settlements, singly or as a pair. Two queries
 * list the entries without a mark, one for each side of the account. An operation copies the
 * current row into a set of new rows, writes the transaction number into the journal entry's
 * NRTRANS, saves both through StoreUnit and reloads the lists. Numbers continue from counters in
 * the working context, which OpenTransactionTable and OpenSettlementTable fill; they run first and
 * in that order, since the second uses the journal copy opened by the first. LoadUnsettledEntries
 * then sets the account the operations write to.
 */
#include "settlements/SettlementUpdate.h"

#include <cmath>
#include <exception>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/SaveUnit.h"
#include "platform/os/Paths.h"
#include "settlements/SettlementBook.h"

namespace qz::settlements {

using qz::core::Ctx;
using qz::core::ShowWarning;
using qz::data::ClientDataSet;
namespace files = qz::core::files;

UpdateButtons UpdateButtonStates(bool transactionRows, bool clearingRows) {
    UpdateButtons b;
    if (transactionRows && clearingRows) {
        b.pair = b.addTransaction = b.addClearing = true;
    } else if (!transactionRows) {
        b.addClearing = clearingRows;
    } else {
        b.addTransaction = true;
    }
    return b;
}

namespace {

// The document number goes along just for the message MarkEntry shows when the entry is gone;
// IDNOTY finds the row.
SettlementUpdate::EntryMark MarkOf(ClientDataSet& entry, std::int64_t nrtrans) {
    return {entry.FieldByName("IDNOTY").AsInteger(), entry.FieldByName("DOWOD").AsString(), nrtrans};
}

void CreationProblem(const std::exception& e, const char* table) {
    ShowWarning("Uwaga !", std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + table);
}

// Takes the last row in the table's order, not a maximum, so the numbering relies on the highest
// number standing last. An empty table gives 0, which makes the first number 1.
std::int64_t LastOf(qz::db::Table& t, const char* field) {
    if (t.IsEmpty()) return 0;
    t.Last();
    return t.FieldByName(field).AsInt();
}

// The lists' queries. The document ranges compare as text: the transaction side
// takes register groups 10 to 29 and 70 to 78, the clearing side 00 and 30 to 68.
// Only entries not placed yet (NRTRANS empty or negative) are listed.
std::string TransactionSql(bool customers) {
    std::string s = customers ? "SELECT Rejestrqz.DFAKTZ, Rejestrqz.DATAR, Notyqz.DOWOD, Notyqz.DATA, Notyqz.KWOTA, "
                                "Notyqz.OPIS,Notyqz.NRTRANS, Notyqz.IDNOTY, Notyqz.KONTO1, Notyqz.KONTO2 \n"
                              : "SELECT Rejestrqz.DFAKTZ, Rejestrqz.DATAR, Notyqz.DOWOD, Notyqz.DATA , Notyqz.KONTO1, "
                                "Notyqz.KONTO2,Notyqz.KWOTA, Notyqz.OPIS, Notyqz.NRTRANS, Notyqz.IDNOTY \n";
    // The inner join leaves out entries whose document has no register row, and would list an
    // entry twice if two register rows had its number.
    s += "FROM Notyqz INNER JOIN Rejestrqz \n"
         "ON (Notyqz.DOWOD = Rejestrqz.DOWOD) AND \n";
    s += customers ? "(Notyqz.KONTO1 = :acc) AND \n" : "(Notyqz.KONTO2 = :acc) AND \n";
    // In ASCII '*' sorts before the digits, so "10-001" lies above '10-*' and "29-999" below
    // '30-*', while "30-001" is already past the upper bound and group 30 stays out.
    s += "(((Notyqz.DOWOD >= '10-*') AND (Notyqz.DOWOD <= '30-*')) OR \n"
         "((Notyqz.DOWOD >= '70-*') AND (Notyqz.DOWOD <= '79-*'))) AND \n"
         "((Notyqz.NRTRANS < 0) OR Notyqz.NRTRANS IS NULL )\n"
         "ORDER BY Notyqz.DOWOD,Notyqz.Lp";
    return s;
}

std::string ClearingSql(bool customers) {
    std::string s = "SELECT * FROM Notyqz where \n";
    // The account stands on the opposite side from TransactionSql. There is no join here, so a
    // register row is not needed.
    s += customers ? "(Notyqz.Konto2 = :acc) AND \n" : "(Notyqz.Konto1 = :acc) AND \n";
    s += "(((Notyqz.DOWOD >= '00-*') AND (Notyqz.DOWOD <= '01-*')) OR \n"
         "((Notyqz.DOWOD >= '30-*') AND (Notyqz.DOWOD <= '69-*'))) AND \n"
         "((Notyqz.NRTRANS < 0) OR Notyqz.NRTRANS IS NULL )\n";
    s += customers ? " ORDER BY Notyqz.DOWOD;" : " ORDER BY Notyqz.DOWOD,Notyqz.Lp;";
    return s;
}

}  // namespace

SettlementUpdate::SettlementUpdate(bool customers) : customers_(customers) {
    const auto& c = Ctx();
    yearFolder_ = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    prefix_ = customers ? c.ReceivablesAccount : c.PayablesAccount;
    transQuery_.SetFolder(yearFolder_);
    rozlQuery_.SetFolder(yearFolder_);
    transQuery_.SetSQL(TransactionSql(customers));
    rozlQuery_.SetSQL(ClearingSql(customers));
    // The lists read through these query objects. The header declares the queries before the data
    // sets, so they are destroyed after them.
    qryTrans_.SetQuery(&transQuery_);
    qryRozl_.SetQuery(&rozlQuery_);
}

SettlementUpdate::~SettlementUpdate() = default;

void SettlementUpdate::OpenTransactionTable() {
    if (!qz::db::Table::Exists(yearFolder_, files::Transactions)) {
        try {
            CreateTransactionTable(yearFolder_);
        } catch (const std::exception& e) {
            CreationProblem(e, files::Transactions);
        }
    }
    transTable_.Close();
    transTable_.Open(yearFolder_, files::Transactions);
    Ctx().LastTransactionNumber = static_cast<int>(LastOf(transTable_, "NRTRANS"));

    try {
        // A failure is reported but not passed on, so the journal copy may stay closed; that is
        // why the other methods test journal_.Active() before using it. IDNOTY is the field
        // MarkEntry searches by.
        qz::core::OpenDataSetOnTable(journalTable_, journal_, yearFolder_, files::Entries, "");
        journal_.SetIndexFieldNames("IDNOTY");
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", std::string(e.what()) + "\r\rProblem podczas próby otwarcia zbioru : " + files::Entries +
                                   "\rSprawdź poprawność, zwłaszcza ostatnio wprowadzanych danych.");
    }
}

void SettlementUpdate::OpenSettlementTable() {
    if (qz::db::Table::Exists(yearFolder_, files::Clearings)) {
        clearTable_.Close();
        clearTable_.Open(yearFolder_, files::Clearings);
        Ctx().LastClearingId = static_cast<int>(LastOf(clearTable_, "IDROZL"));
        return;
    }
    try {
        CreateClearingTable(yearFolder_);
    } catch (const std::exception& e) {
        CreationProblem(e, files::Clearings);
    }
    clearTable_.Close();
    clearTable_.Open(yearFolder_, files::Clearings);
    Ctx().LastClearingId = 0;
    // Without clearings no entry may keep a mark that names one: the transactions
    // stay (reopened) with their entries' numbers, every other entry is free again.
    // This holds for every year, so that no entry drops out of the settlements.
    if (journal_.Active()) {
        // Runs just after Rozlicz.db was created, not on an ordinary opening. The transaction
        // table is then opened afresh to read the rows as the restart left them.
        RestartWithoutClearings(journal_, yearFolder_);
        transTable_.Close();
        transTable_.Open(yearFolder_, files::Transactions);
    }
}

void SettlementUpdate::LoadUnsettledEntries(const std::string& account) {
    account_ = account;
    Ctx().SelectedAccountSymbol = account;
    // Both lists are closed before the parameter changes, so that opening them runs the query for
    // the new account.
    for (auto [ds, q] : {std::pair{&qryTrans_, &transQuery_}, std::pair{&qryRozl_, &rozlQuery_}}) {
        ds->Close();
        q->Close();
        q->SetParam("acc", qz::db::Value(account));
        ds->Open();
    }
}

UpdateButtons SettlementUpdate::Buttons() const {
    return UpdateButtonStates(qryTrans_.Active() && !qryTrans_.IsEmpty(), qryRozl_.Active() && !qryRozl_.IsEmpty());
}

// --- Writing ------------------------------------------------------------------------------------------------

namespace {

// The entry's row on the side of the update (SettlementRow).
SettlementRow RowOf(ClientDataSet& entry, bool amountOnDebit, const std::string& account) {
    // The due date starts as the entry's own date. The numbers and the settled flag are left to
    // the two Append methods, and the account is the one selected, not read from the entry.
    return {.dowod = entry.FieldByName("DOWOD").Value(), .datad = entry.FieldByName("DATA").Value(),
            .terminpl = entry.FieldByName("DATA").Value(), .opis = entry.FieldByName("OPIS").Value(),
            .kwota = entry.FieldByName("KWOTA").AsFloat(), .debit = amountOnDebit, .konto = account,
            .idnoty = entry.FieldByName("IDNOTY").AsInteger()};
}

void AppendRow(ClientDataSet& rows, const SettlementRow& row, bool clearing) {
    rows.Append();
    for (const auto& [field, value] : SettlementRowFields(row, clearing)) rows.FieldByName(field).SetValue(value);
    rows.Post();
}

// An empty set of new rows for the table (closed when the table is not open).
void StartNewRows(ClientDataSet& rows, qz::db::Table& table) {
    // Starting empty for each operation keeps rows of an earlier one from being saved again.
    rows.Close();
    if (!table.Active()) return;
    rows.DefineFrom(table.Definition());
    rows.SetTable(&table);
    rows.CreateDataSet();
}

}  // namespace

std::int64_t SettlementUpdate::AppendTransaction(ClientDataSet& entry, bool settled) {
    auto& c = Ctx();
    // A transaction stands on the debit side for customers and on the credit side for suppliers;
    // AppendClearing passes the opposite. With the last number 41 the row gets 42, and the counter
    // moves once the row is in the set.
    SettlementRow row = RowOf(entry, customers_, account_);
    row.nrtrans = c.LastTransactionNumber + 1;
    row.checkrozl = settled;
    AppendRow(newTransactions_, row, false);
    c.LastTransactionNumber = static_cast<int>(row.nrtrans);
    return row.nrtrans;
}

void SettlementUpdate::AppendClearing(ClientDataSet& entry, bool settled, std::int64_t nrtrans) {
    auto& c = Ctx();
    SettlementRow row = RowOf(entry, !customers_, account_);
    row.idrozl = c.LastClearingId + 1;
    row.nrtrans = nrtrans;
    row.checkrozl = settled;
    AppendRow(newClearings_, row, true);
    c.LastClearingId = static_cast<int>(row.idrozl);
}

bool SettlementUpdate::StoreUnit(const std::function<void()>& writeRows, const std::vector<EntryMark>& marks) {
    auto& c = Ctx();
    const std::string nothingStored = "Rozliczenie nie zostało zapisane.";
    // Changes left in the journal copy from before go first, so that a refusal
    // below takes back only this operation's marks.
    if (journal_.Active() && !qz::core::ApplyAndReport(journal_, files::Entries, nothingStored)) return false;
    // Kept for dropAll: the Append methods move the counters before anything is stored. If number
    // 42 is given and the save fails, the counter returns to 41 and leaves no gap.
    const int lastTransaction = c.LastTransactionNumber, lastClearing = c.LastClearingId;
    StartNewRows(newTransactions_, transTable_);
    StartNewRows(newClearings_, clearTable_);
    auto dropAll = [&] {
        newTransactions_.Close();
        newClearings_.Close();
        if (journal_.Active()) journal_.CancelUpdates();
        c.LastTransactionNumber = lastTransaction;
        c.LastClearingId = lastClearing;
    };
    qz::data::SaveUnit::Outcome o;
    try {
        writeRows();
        for (const EntryMark& m : marks) MarkEntry(m.idnoty, m.dowod, m.nrtrans);
        qz::data::SaveUnit unit(yearFolder_);
        for (ClientDataSet* ds : {&newTransactions_, &newClearings_, &journal_}) unit.Add(*ds);
        o = unit.Save();
    } catch (...) {
        // The rows, marks and counters are taken back before the error travels on; the caller's
        // Finish is then not reached.
        dropAll();
        throw;
    }
    if (o.ok) {
        newTransactions_.Close();
        newClearings_.Close();
        return true;
    }
    dropAll();
    // The journal is tested first, so its refusal ends in a warning even when rows were refused. A
    // row refused by a settlement table becomes an exception, and a failure without refused rows a
    // warning naming both tables.
    if (o.dataSet == journal_.Name()) {
        ShowWarning("Uwaga !", qz::core::UnitFailureText(files::Entries, o.refused, o.error) + "\r\r" + nothingStored);
    } else if (o.refused.errorCount > 0) {
        // A row the settlement table refuses is an engine error, as a refused post.
        throw qz::db::DbError(o.error);
    } else {
        ShowWarning("Uwaga !", std::string("Nie zapisano zmian w zbiorach ") + files::Transactions + ", " +
                                   files::Clearings + ":\r- " + o.error + "\r\r" + nothingStored);
    }
    return false;
}

void SettlementUpdate::MarkEntry(std::int64_t idnoty, const std::string& dowod, std::int64_t nrtrans) {
    if (!journal_.Active() || !journal_.Locate("IDNOTY", {qz::db::Value(idnoty)})) {
        ShowWarning("Uwaga !", MissingEntryText(dowod));
        return;
    }
    journal_.Edit();
    // Changes the journal copy alone; the mark reaches the table when StoreUnit saves the unit.
    journal_.FieldByName("NRTRANS").SetAsInteger(nrtrans);
    journal_.Post();
}

// Runs after a refusal as well as a success. An entry marked 42, or 0, no longer meets the
// queries' NRTRANS condition and leaves the lists; after a refused save it is offered again.
void SettlementUpdate::Finish() { LoadUnsettledEntries(account_); }

bool SettlementUpdate::Pair() {
    if (!qryTrans_.Active() || qryTrans_.IsEmpty() || !qryRozl_.Active() || qryRozl_.IsEmpty()) return false;
    // Amounts of 100.00 and 100.01 are refused. The negated form also refuses a value that is not
    // a number.
    if (!(std::fabs(qryTrans_.FieldByName("KWOTA").AsFloat() - qryRozl_.FieldByName("KWOTA").AsFloat()) < 0.001)) {
        ShowWarning("Uwaga !", "Nierówne kwoty");
        return false;
    }
    // Worked out beforehand because the clearing and both marks need it. AppendTransaction adds
    // one to the same counter, so with 41 as the last number the transaction, its clearing and
    // both entries all carry 42.
    const std::int64_t nr = Ctx().LastTransactionNumber + 1;
    const bool stored = StoreUnit(
        [&] {
            AppendTransaction(qryTrans_, true);
            AppendClearing(qryRozl_, true, nr);
        },
        {MarkOf(qryTrans_, nr), MarkOf(qryRozl_, nr)});
    Finish();
    return stored;
}

bool SettlementUpdate::AddTransaction() {
    if (!qryTrans_.Active() || qryTrans_.IsEmpty()) return false;
    const std::int64_t nr = Ctx().LastTransactionNumber + 1;
    const bool stored = StoreUnit([&] { AppendTransaction(qryTrans_, false); }, {MarkOf(qryTrans_, nr)});
    Finish();
    return stored;
}

bool SettlementUpdate::AddClearing() {
    if (!qryRozl_.Active() || qryRozl_.IsEmpty()) return false;
    // Number 0 marks the entry as placed but linked to no transaction; the lists look for negative
    // or empty numbers and so pass it over.
    const bool stored = StoreUnit([&] { AppendClearing(qryRozl_, false, 0); }, {MarkOf(qryRozl_, 0)});
    Finish();
    return stored;
}

void SettlementUpdate::Close() {
    // Changes still waiting in the copy are applied before it closes, and closing goes on whatever
    // the result. The data sets close before the queries and tables they work on.
    if (journal_.Active()) {
        qz::core::ApplyAndReport(journal_, files::Entries);
        journal_.Close();
    }
    journalTable_.Close();
    qryTrans_.Close();
    qryRozl_.Close();
    transQuery_.Close();
    rozlQuery_.Close();
    newTransactions_.Close();
    newClearings_.Close();
    clearTable_.Close();
    transTable_.Close();
}

}  // namespace qz::settlements
