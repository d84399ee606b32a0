/*
 * Derives a year's settlement transactions and clearings from the journal entries and lets them be
 * linked, loosened, converted and deleted. NRTRANS in the journal holds an entry's state: null or
 * negative for not yet placed, 0 for examined but without a transaction, above 0 for a
 * transaction's number. RefreshSettlementEntries opens the journal and runs the two passes,
 * transactions first, because the second looks for matches among the rows of the first. After
 * OpenLists the operations change the datasets inside RunUnit, which stores them together or takes
 * them back. Close saves what is left and writes the XML copies.
 */
#include "settlements/SettlementBook.h"

#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/CompanyYear.h"
#include "core/RangeDialogs.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/TableAside.h"
#include "platform/os/Paths.h"
#include "shared/CsvSplit.h"
#include "shared/DateRange.h"

namespace qz::settlements {

using qz::core::Ctx;
using qz::core::MessageLines;
using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;
namespace files = qz::core::files;

namespace {

// Marks are written in groups of this many entries, each group after its rows.
constexpr int kBatch = 64;

std::string Text(ClientDataSet& d, const char* f) { return d.FieldByName(f).AsString(); }
double Num(ClientDataSet& d, const char* f) { return d.FieldByName(f).AsFloat(); }
std::int64_t Int(ClientDataSet& d, const char* f) { return d.FieldByName(f).AsInteger(); }

// Copies the facts of the row the dataset stands on, so they stay usable after that row is edited
// or the cursor moves.
EntryFacts FactsOf(ClientDataSet& j) {
    EntryFacts e;
    e.dowod = Text(j, "DOWOD");
    e.data = Text(j, "DATA");
    e.konto1 = Text(j, "KONTO1");
    e.konto2 = Text(j, "KONTO2");
    e.kwota = Num(j, "KWOTA");
    return e;
}

std::string DatabaseProblem(const std::string& error, const char* table) {
    return error + "\r\rWystąpił poważny błąd z bazą : \"" + table + "\"";
}

// The answer is the key of the last row in the table's opening order. A missing or empty table
// gives 0, so the first number taken with ++ is 1.
std::int64_t LastKey(const std::string& folder, const char* file, const char* field) {
    if (!Table::Exists(folder, file)) return 0;
    Table t;
    t.Open(folder, file);
    if (t.IsEmpty()) return 0;
    t.Last();
    return t.FieldByName(field).AsInt();
}

}  // namespace

SettlementSettings ContextSettlementSettings() {
    const auto& c = Ctx();
    SettlementSettings s;
    s.receivables = c.ReceivablesAccount;
    s.payables = c.PayablesAccount;
    s.vatPayer = c.CompanyVatPayer;
    s.deductionRatio = c.VatDeductionRatio;
    return s;
}

void CreateTransactionTable(const std::string& yearFolder) {
    // Built beside its name with its first row, then given it: no table stands
    // without the row of the transactions not yet settled.
    qz::db::BuildTableAside(yearFolder, qz::core::TableLayout(files::Transactions), [](Table& t) {
        // This row has number 0 and belongs to no entry. The passes and the list filter keep it
        // out by testing for numbers above 0, so real transactions must start at 1.
        t.Append();
        t.SetField("NRTRANS", Value(std::int64_t(0)));
        t.SetField("CHECKROZL", Value(false));
        t.SetField("DOWOD", Value("TRANSAKCJA-0"));
        t.SetField("DATAD", Value(""));
        t.SetField("OPIS", Value("      < TRANSAKCJE NIEROZLICZONE >"));
        t.Post();
        return std::int64_t(1);
    });
}

void CreateClearingTable(const std::string& yearFolder) { qz::core::CreateDeclaredTable(yearFolder, files::Clearings); }

// One field list serves both tables; the clearings only get IDROZL in front. The amount goes to
// one side and the other is written as an explicit 0: kwota 120 with debit set gives KWOTAWN 120
// and KWOTAMA 0.
std::vector<std::pair<const char*, Value>> SettlementRowFields(const SettlementRow& r, bool clearing) {
    std::vector<std::pair<const char*, Value>> f;
    if (clearing) f.emplace_back("IDROZL", Value(r.idrozl));
    f.emplace_back("NRTRANS", Value(r.nrtrans));
    f.emplace_back("CHECKROZL", Value(r.checkrozl));
    f.emplace_back("DOWOD", r.dowod);
    f.emplace_back("DATAD", r.datad);
    f.emplace_back("TERMINPL", r.terminpl);
    f.emplace_back("KWOTAWN", Value(r.debit ? r.kwota : 0.0));
    f.emplace_back("KWOTAMA", Value(r.debit ? 0.0 : r.kwota));
    f.emplace_back("OPIS", r.opis);
    f.emplace_back("KONTO", Value(r.konto));
    f.emplace_back("IDNOTY", Value(r.idnoty));
    return f;
}

// The counters hold the last number in use, and every new row takes ++counter. They have to be
// read before a pass or an operation adds rows, or numbers would be given out twice.
void ReadSettlementCounters(const std::string& yearFolder) {
    auto& c = Ctx();
    c.LastTransactionNumber = static_cast<int>(LastKey(yearFolder, files::Transactions, "NRTRANS"));
    c.LastClearingId = static_cast<int>(LastKey(yearFolder, files::Clearings, "IDROZL"));
}

// Brings the marks back in line after the clearings table was missing. Transactions marked as
// settled are opened again, and an entry whose number is not that of its own transaction goes back
// to -1, so PassClearings derives it anew. If entry 7 made transaction 3 and entry 9 was linked to
// it, entry 7 keeps 3 and entry 9 becomes -1.
void RestartWithoutClearings(ClientDataSet& journal, const std::string& yearFolder) {
    // The transactions that are still there: number by the entry they came from.
    std::unordered_map<std::int64_t, std::int64_t> own;
    if (Table::Exists(yearFolder, files::Transactions)) {
        Table t;
        t.Open(yearFolder, files::Transactions);
        t.StartTransaction();
        for (t.First(); !t.Eof(); t.Next()) {
            const std::int64_t nr = t.FieldByName("NRTRANS").AsInt();
            if (nr <= 0) continue;
            own[t.FieldByName("IDNOTY").AsInt()] = nr;
            if (t.FieldByName("CHECKROZL").AsBool()) {
                t.Edit();
                t.SetField("CHECKROZL", Value(false));
                t.Post();
            }
        }
        t.Commit();
    }
    for (journal.First(); !journal.Eof(); journal.Next()) {
        const auto& f = journal.FieldByName("NRTRANS");
        // Null and negative marks already mean not yet placed, so these entries need no change. An
        // entry at 0 goes on and is reset too, because its clearing row is gone.
        if (f.IsNull() || f.AsInteger() < 0) continue;
        const auto it = own.find(Int(journal, "IDNOTY"));
        if (it != own.end() && it->second == f.AsInteger()) continue;
        journal.Edit();
        journal.FieldByName("NRTRANS").SetAsInteger(-1);
        journal.FieldByName("ROZRACH").SetAsString("");
        journal.Post();
    }
    qz::core::ApplyAndReport(journal, files::Entries);
}

// --- The book --------------------------------------------------------------------------------------------

SettlementBook::SettlementBook(qz::core::TDM& dm) : dm_(dm) {
    const auto& c = Ctx();
    yearFolder_ = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    // The settings are copied once, so both passes and the later conversions judge by the same
    // accounts even if the context changes while the book is open.
    settings_ = ContextSettlementSettings();
}

SettlementBook::~SettlementBook() {
    // A book left without Close (a failure) leaves the data module's datasets plain.
    dm_.cdsRozliczT.SetMasterSource(nullptr, "");
    if (dm_.cdsTransRozT.Active()) dm_.cdsTransRozT.SetFiltered(false);
    dm_.cdsTransRozT.OnFilterRecord = nullptr;
}

void SettlementBook::OpenCopies() {
    const auto& c = Ctx();
    // A register that will not open costs only this warning: the later lookups test
    // register_.Active() and do without it. The journal below has no such catch, and its failure
    // ends the refresh.
    try {
        qz::core::OpenDataSetOnTable(registerTable_, register_, yearFolder_, files::Register, "");
        register_.SetIndexFieldNames("DOWOD");
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", MessageLines({std::string(e.what()) + "\r", "Wystąpił poważny błąd.",
                                             std::string("Brak lub uszkodzony podstawowy zbiór ") + files::Register,
                                             "Program spróbuje odtworzyć bazę z kopii zapasowej.",
                                             "Jeżeli kopia nie jest aktualna możesz utracić część danych.", "",
                                             "Sprawdź poprawność zwłaszcza ostatnio wprowadzanych danych."}));
    }
    qz::core::OpenDataSetOnTable(journalTable_, journal_, yearFolder_, files::Entries, "");
    journal_.SetIndexFieldNames("IDNOTY");
    const std::string r = c.ReceivablesAccount, p = c.PayablesAccount;
    // The filter holds copies of the two account symbols. Walks over the journal therefore see
    // just the entries with at least one side in a settlement range, and entries on other accounts
    // keep their marks untouched.
    journal_.OnFilterRecord = [r, p](ClientDataSet& d) {
        const std::string k1 = d.FieldByName("KONTO1").AsString(), k2 = d.FieldByName("KONTO2").AsString();
        return InSettlementRange(k1, r) || InSettlementRange(k2, r) || InSettlementRange(k1, p) ||
               InSettlementRange(k2, p);
    };
    journal_.SetFiltered(true);
}

void SettlementBook::RefreshSettlementEntries() {
    OpenCopies();
    if (!Table::Exists(yearFolder_, files::Transactions)) {
        try {
            CreateTransactionTable(yearFolder_);
        } catch (const std::exception& e) {
            ShowWarning("Uwaga !", std::string(e.what()) + "\rWystąpił błąd przy tworzeniu zbioru : " + files::Transactions);
        }
    }
    // Read before the passes, which number their rows from this counter. The clearing counter
    // below follows once its table has been checked.
    Ctx().LastTransactionNumber = static_cast<int>(LastKey(yearFolder_, files::Transactions, "NRTRANS"));
    if (!Table::Exists(yearFolder_, files::Clearings)) {
        try {
            CreateClearingTable(yearFolder_);
        } catch (const std::exception& e) {
            ShowWarning("Uwaga !", std::string(e.what()) + "\rWystąpił błąd przy tworzeniu zbioru : " + files::Clearings);
        }
        RestartWithoutClearings(journal_, yearFolder_);
    }
    Ctx().LastClearingId = static_cast<int>(LastKey(yearFolder_, files::Clearings, "IDROZL"));
    // A No skips both passes, but the tables created above and the counters just read stay, so the
    // lists can still be opened.
    if (!qz::core::AskInformation("Uwaga !", RefreshQuestionText(settings_))) return;
    PassTransactions();
    PassClearings();
}

// Gives a transaction to each unnumbered entry that DecideTransaction accepts. Transaction rows
// are committed before the journal marks are stored. If the work stops between the two, the next
// run finds the row by the entry's IDNOTY and restores the mark without creating a second
// transaction.
void SettlementBook::PassTransactions() {
    auto& c = Ctx();
    Table tr;
    tr.Open(yearFolder_, files::Transactions);
    // Entries that already have a transaction (a mark lost after its row was written).
    std::unordered_map<std::int64_t, std::pair<std::int64_t, bool>> placed;
    // Values come by column position, in the order SettlementRowFields lists them without IDROZL:
    // 0 is NRTRANS, 5 and 6 are the debit and credit amounts, 9 is IDNOTY. The flag rebuilds the
    // side from the amounts, and a row with both at 0 counts as debit.
    tr.ForEachRow([&](const std::vector<Value>& row) {
        const std::int64_t nr = row[0].AsInt();
        if (nr > 0) placed[row[9].AsInt()] = {nr, row[5].AsDouble() != 0 || row[6].AsDouble() == 0};
    });
    // Entries with an amount on each document's settlement side.
    std::unordered_map<std::string, int> debitReceivables, creditPayables;
    // A walk of its own, because the decision on a document's first entry already needs the count
    // over all its entries. Entries numbered earlier are counted too; zero amounts are not.
    for (journal_.First(); !journal_.Eof(); journal_.Next()) {
        if (Num(journal_, "KWOTA") == 0) continue;
        const std::string d = Text(journal_, "DOWOD");
        if (BeginsWith(Text(journal_, "KONTO1"), settings_.receivables)) ++debitReceivables[d];
        if (BeginsWith(Text(journal_, "KONTO2"), settings_.payables)) ++creditPayables[d];
    }
    Table internal;
    const bool internalOpen = Table::Exists(yearFolder_, files::InternalDocs);
    if (internalOpen) internal.Open(yearFolder_, files::InternalDocs);

    int pending = 0;
    // The order is the point: first the rows, then the marks that refer to them. A mark stored
    // first could name a transaction that was never written.
    auto flush = [&] {
        if (tr.InTransaction()) tr.Commit();
        if (AfterRowsWritten) AfterRowsWritten();
        ApplyJournal();
        pending = 0;
    };
    tr.StartTransaction();
    for (journal_.First(); !journal_.Eof(); journal_.Next()) {
        const auto& nrField = journal_.FieldByName("NRTRANS");
        // Entries at 0 are examined again at each run, so one that PassClearings left without a
        // transaction can still get one after its data has changed.
        if (!nrField.IsNull() && nrField.AsInteger() >= 1) continue;
        const std::int64_t id = Int(journal_, "IDNOTY");
        if (const auto it = placed.find(id); it != placed.end()) {
            // Restores the lost mark from the stored row. ROZRACH is 1 for a debit transaction and
            // 2 for a credit one, as for a new row below.
            journal_.Edit();
            journal_.FieldByName("NRTRANS").SetAsInteger(it->second.first);
            journal_.FieldByName("ROZRACH").SetAsString(it->second.second ? "1" : "2");
            journal_.Post();
            ++pending;
            continue;
        }
        const EntryFacts e = FactsOf(journal_);
        const int g = GroupOf(e.dowod);
        std::optional<RegisterFacts> reg;
        // Documents of other groups, and those not found in the register, leave reg empty;
        // DecideTransaction then gets a null pointer and has to decide from the entry alone.
        if ((IsSalesGroup(g) || IsPurchaseGroup(g)) && register_.Active() && register_.FindKey({Value(e.dowod)})) {
            RegisterFacts r;
            r.salesType = Text(register_, "DSTRANSPOZ");
            r.dueDate = Text(register_, "DATAZ");
            r.netSum = Num(register_, "D1NETTO22") + Num(register_, "D1NETTO07") + Num(register_, "D1NETTO05") +
                       Num(register_, "D1NETTO03") + Num(register_, "D1NETTO00") + Num(register_, "D1NETTOZW");
            r.vatSum = Num(register_, "D1VAT22") + Num(register_, "D1VAT07") + Num(register_, "D1VAT05") +
                       Num(register_, "D1VAT03");
            r.outsideNet = Num(register_, "DSPOZOSN");
            r.outsideVat = Num(register_, "DSPOZOSV");
            reg = r;
        }
        std::optional<double> sourceNet;
        // For an import purchase with a deduction ratio under 100, the internal document leads to
        // its source document, whose net amount is taken from the register. This FindKey moves the
        // register to another row, so the facts of the entry's own document have to be copied into
        // reg before it.
        if (IsPurchaseGroup(g) && HasImportEnding(e.dowod) && settings_.deductionRatio < 100 && internalOpen &&
            internal.Locate("DowodWewn", {Value(e.dowod)}) && register_.Active() &&
            register_.FindKey({internal.FieldByName("Dowod")}))
            sourceNet = Num(register_, "DSPOZOSN");
        const int sameSide = IsSalesGroup(g) ? debitReceivables[e.dowod] : creditPayables[e.dowod];
        const TransactionDecision d = DecideTransaction(e, reg ? &*reg : nullptr, settings_, sameSide, sourceNet);
        if (!d.qualifies) continue;
        // The number is taken after the decision, so refused entries leave no gaps in the
        // numbering.
        const std::int64_t nr = ++c.LastTransactionNumber;
        const SettlementRow row{.nrtrans = nr, .dowod = Value(e.dowod), .datad = Value(e.data), .terminpl = Value(d.dueDate),
                                .opis = Value(Text(journal_, "OPIS")), .kwota = d.amount, .debit = d.debit,
                                .konto = d.account, .idnoty = id};
        tr.Append();
        for (const auto& [field, value] : SettlementRowFields(row, false)) tr.SetField(field, value);
        tr.Post();
        placed[id] = {nr, d.debit};
        journal_.Edit();
        journal_.FieldByName("NRTRANS").SetAsInteger(nr);
        journal_.FieldByName("ROZRACH").SetAsString(d.debit ? "1" : "2");
        journal_.Post();
        // The batch counts changed journal entries, restored marks included, not just new rows.
        // After the flush a new transaction has to be opened for the rows that follow.
        if (++pending >= kBatch) {
            flush();
            tr.StartTransaction();
        }
    }
    // Also needed when nothing is pending: it commits the transaction still open and stores the
    // marks of the last, incomplete batch.
    flush();
}

// Places the entries that PassTransactions left with a null or negative number. It reads the
// transactions into memory once at the start, so the first pass must have committed its rows by
// then. Apart from the two groups passed over below, a visited entry ends with a number of 0 or
// more, whether or not it gave a clearing row, and is not visited here again.
void SettlementBook::PassClearings() {
    auto& c = Ctx();
    Table tr, rz;
    tr.Open(yearFolder_, files::Transactions);
    rz.Open(yearFolder_, files::Clearings);
    struct Tx {
        std::int64_t nr;
        double wn, ma;
        std::string konto;
    };
    // The first transaction of each document number (in number order), and the
    // clearing rows each entry already owns.
    std::map<std::string, Tx> byDocument;
    // try_emplace keeps the first row of a document number and drops later ones. The placeholder
    // row with number 0 gets in as well, which is why the match below tests for a number above 0.
    tr.ForEachRow([&](const std::vector<Value>& row) {
        byDocument.try_emplace(row[2].AsString(), Tx{row[0].AsInt(), row[5].AsDouble(), row[6].AsDouble(), row[8].AsString()});
    });
    std::unordered_map<std::int64_t, std::int64_t> owned;  // IDNOTY -> a linked number, else 0
    // IDROZL stands first in this table, so the columns lie one further than in the transactions:
    // 1 is NRTRANS and 10 is IDNOTY. An entry with one row at 0 and another linked to 5 gets 5.
    rz.ForEachRow([&](const std::vector<Value>& row) {
        auto& link = owned[row[10].AsInt()];
        if (row[1].AsInt() > 0) link = row[1].AsInt();
    });

    int pending = 0;
    // As in the first pass, the rows go in before the marks; after an interruption the owned map
    // finds them again.
    auto flush = [&] {
        if (rz.InTransaction()) rz.Commit();
        if (AfterRowsWritten) AfterRowsWritten();
        ApplyJournal();
        pending = 0;
    };
    rz.StartTransaction();
    for (journal_.First(); !journal_.Eof(); journal_.Next()) {
        const auto& nrField = journal_.FieldByName("NRTRANS");
        if (!nrField.IsNull() && nrField.AsInteger() >= 0) continue;
        const EntryFacts e = FactsOf(journal_);
        const int g = GroupOf(e.dowod);
        // These two groups are passed over with their mark unchanged, so they come up again at
        // every run.
        if (g == 15 || g == 80) continue;
        const std::int64_t id = Int(journal_, "IDNOTY");
        std::int64_t link = 0;
        // The entry has clearing rows already and only its mark was lost. Deriving it again would
        // count its amount twice.
        if (const auto it = owned.find(id); it != owned.end()) {
            link = it->second;
        } else {
            const ClearingDecision d = DecideClearing(e, settings_);
            bool settled = false;
            if (d.matchable) {
                const auto t = byDocument.find(e.dowod);
                // A match with the transaction of the same document settles it at once: the
                // transaction is closed, and the clearing row below takes both its number and the
                // closed mark. Without a match the row gets number 0 and waits in the unlinked
                // list.
                if (t != byDocument.end() && t->second.nr > 0 && SameDocumentMatch(t->second.wn, t->second.ma, t->second.konto, e)) {
                    link = t->second.nr;
                    settled = true;
                    if (tr.Locate("NRTRANS", {Value(link)})) {
                        tr.Edit();
                        tr.SetField("CHECKROZL", Value(true));
                        tr.Post();
                    }
                }
            }
            if (d.isClearing) {
                // AppendSettlementRow: the entry's own amount on its side.
                const SettlementRow row{.idrozl = ++c.LastClearingId, .nrtrans = link, .checkrozl = settled,
                                        .dowod = Value(e.dowod), .datad = Value(e.data), .terminpl = Value(e.data),
                                        .opis = Value(Text(journal_, "OPIS")), .kwota = e.kwota, .debit = d.debit,
                                        .konto = d.account, .idnoty = id};
                rz.Append();
                for (const auto& [field, value] : SettlementRowFields(row, true)) rz.SetField(field, value);
                rz.Post();
                // Recorded at once, so the map stays true for rows added during this walk.
                owned[id] = link;
            }
        }
        // Entries that are no clearing are marked too, with 0, which tells them apart from entries
        // not yet examined.
        journal_.Edit();
        journal_.FieldByName("NRTRANS").SetAsInteger(link);
        journal_.Post();
        if (++pending >= kBatch) {
            flush();
            rz.StartTransaction();
        }
    }
    flush();
}

// While RunUnit has a unit open, this saves nothing and answers true: the changes wait in the
// datasets until SaveUnit stores them together. The row operations can therefore call the Apply
// methods at each step without splitting the unit. Outside a unit the dataset is saved right away.
bool SettlementBook::ApplyAlone(ClientDataSet& ds, const char* table) {
    if (unitOpen_ || !ds.Active()) return true;
    // Changes left waiting by a failed unit go to the tables together, through the
    // editor's own unit (its two lists of clearings share one handle on the table).
    if (qz::data::WaitsWithOthers(ds)) return SaveUnit("Zmiany czekają na zapis.");
    return qz::core::ApplyAndReport(ds, table);
}
bool SettlementBook::ApplyJournal() { return ApplyAlone(journal_, files::Entries); }
bool SettlementBook::ApplyTransactions() { return ApplyAlone(dm_.cdsTransRozT, files::Transactions); }
bool SettlementBook::ApplyClearings() { return ApplyAlone(dm_.cdsRozliczT, files::Clearings); }
bool SettlementBook::ApplyUnlinked() { return ApplyAlone(unlinked_, files::Clearings); }

// Closed datasets are left out, so callers can ask for change counts or cancel changes on the
// result without testing each one.
std::vector<ClientDataSet*> SettlementBook::UnitSets() {
    std::vector<ClientDataSet*> sets;
    for (ClientDataSet* ds : {&dm_.cdsTransRozT, &dm_.cdsRozliczT, &unlinked_, &journal_})
        if (ds->Active()) sets.push_back(ds);
    return sets;
}

bool SettlementBook::SaveUnit(const std::string& nothingStored) {
    // Both lists of clearings are written through one handle on Rozlicz.db, so that
    // the unit holds one transaction on it.
    qz::db::Table* unlinkedTable = unlinked_.Table();
    auto& links = dm_.cdsRozliczT;
    if (unlinked_.Active() && links.Active() && links.Table() && links.Table()->Active())
        unlinked_.SetTable(links.Table());
    qz::data::SaveUnit unit(yearFolder_);
    for (ClientDataSet* ds : UnitSets()) unit.Add(*ds);
    const qz::data::SaveUnit::Outcome o = unit.Save();
    // The list's own handle is put back before the outcome is examined, so success and refusal
    // both leave unlinked_ as it was.
    unlinked_.SetTable(unlinkedTable);
    if (o.ok) return true;
    ShowWarning("Uwaga !", qz::core::UnitFailureText(o.table, o.refused, o.error) + "\r\r" + nothingStored);
    return false;
}

// Runs one operation with the single saves held back, then stores the changed datasets together.
// The result is the operation's own answer when the save succeeds, and false when it threw or the
// save was refused. A caller can therefore not tell a refusal by the operation from a failed save
// by the result; the warning shown makes the difference.
bool SettlementBook::RunUnit(const std::function<bool()>& change) {
    const std::string nothingStored = "Rozliczenie nie zostało zapisane.";
    // What an earlier failure left waiting is stored first, so that a refusal
    // below takes back only this operation.
    bool pending = false;
    for (ClientDataSet* ds : UnitSets()) pending = pending || ds->ChangeCount() > 0;
    if (pending && !SaveUnit(nothingStored)) return false;
    auto& c = Ctx();
    // Operations take numbers with ++ before anything is stored. The old values are kept so that a
    // failure can give the numbers back.
    const int lastClearing = c.LastClearingId, lastTransaction = c.LastTransactionNumber;
    bool changed = false;
    std::string error;
    unitOpen_ = true;
    try {
        changed = change();
    } catch (const std::exception& e) {
        // The exception ends here and becomes a message, so the datasets below are put back before
        // the operator sees it.
        error = e.what();
    }
    unitOpen_ = false;
    bool pendingNow = false;
    for (ClientDataSet* ds : UnitSets()) pendingNow = pendingNow || ds->ChangeCount() > 0;
    // An operation that changed nothing, such as a refused link, needs no save and passes its
    // answer straight through.
    if (error.empty() && (!pendingNow || SaveUnit(nothingStored))) return changed;
    // Nothing of the operation stays: the lists show the tables as they are.
    for (ClientDataSet* ds : UnitSets()) {
        // A row still being edited or appended is given up first; CancelUpdates then drops the
        // changes already posted.
        if (ds->State() != qz::data::DataSetState::Browse) ds->Cancel();
        ds->CancelUpdates();
    }
    c.LastClearingId = lastClearing;
    c.LastTransactionNumber = lastTransaction;
    ApplyListFilters();
    // A refused save has shown its own warning in SaveUnit, so just the exception's text is left
    // to report.
    if (!error.empty()) ShowWarning("Uwaga !", error + "\r\r" + nothingStored);
    return false;
}

// Each save runs before the results are combined. Inside the && expression a first failure would
// skip the saves after it.
bool SettlementBook::ApplyPending() {
    const bool trans = ApplyTransactions();
    const bool unlinked = ApplyUnlinked();
    const bool links = ApplyClearings();
    return trans && unlinked && links;
}

// --- The lists ---------------------------------------------------------------------------------------------

void SettlementBook::OpenLists() {
    auto& trans = dm_.cdsTransRozT;
    try {
        dm_.OpenSettlementDataSets(yearFolder_);
    } catch (const std::exception& e) {
        // Which table failed is read from how far the opening got: with the transactions already
        // open, it must be the clearings.
        ShowWarning("Uwaga !", DatabaseProblem(e.what(), trans.Active() ? files::Clearings : files::Transactions));
    }
    if (trans.Active()) trans.SetIndexFieldNames("NRTRANS");
    try {
        // A second dataset on the clearings table, with its own cursor and filter. cdsRozliczT
        // serves the clearings of the selected transaction, this one those still without a
        // transaction.
        qz::core::OpenDataSetOnTable(unlinkedTable_, unlinked_, yearFolder_, files::Clearings, "");
        unlinked_.SetIndexFieldNames("IDROZL");
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", DatabaseProblem(e.what(), files::Clearings));
    }
    listsOpen_ = true;
    ShowAccount(Ctx().SelectedAccountSymbol, false);
}

// The filters hold copies of the account and the show-all flag, so a change to either takes effect
// only when this runs again. It also moves both lists to their first row; callers that need a
// certain row must find it again afterwards.
void SettlementBook::ApplyListFilters() {
    const std::string account = account_;
    const bool all = showAll_;
    auto& trans = dm_.cdsTransRozT;
    if (trans.Active()) {
        trans.OnFilterRecord = [account, all](ClientDataSet& d) {
            return d.FieldByName("KONTO").AsString() == account && d.FieldByName("NRTRANS").AsInteger() > 0 &&
                   (all || !d.FieldByName("CHECKROZL").AsBoolean());
        };
        trans.SetFiltered(true);
        trans.RefreshView();
        trans.First();
    }
    if (unlinked_.Active()) {
        unlinked_.OnFilterRecord = [account](ClientDataSet& d) {
            const auto& nr = d.FieldByName("NRTRANS");
            // Only an explicit 0 counts as unlinked; a row without a number is kept out.
            return d.FieldByName("KONTO").AsString() == account && !nr.IsNull() && nr.AsInteger() == 0;
        };
        unlinked_.SetFiltered(true);
        unlinked_.RefreshView();
        unlinked_.First();
    }
}

void SettlementBook::ShowAccount(const std::string& account, bool showAll) {
    account_ = account;
    showAll_ = showAll;
    Ctx().SelectedAccountSymbol = account;
    ApplyListFilters();
}

// Sums the clearings under the selected transaction and compares them with its own amounts. With
// closingAllowed it also marks a balanced transaction as settled. It does not take that mark away
// again: UnlinkRows does so itself before it removes a clearing.
TransactionBalance SettlementBook::RecalcTransactionBalance(bool closingAllowed) {
    auto& trans = dm_.cdsTransRozT;
    auto& links = dm_.cdsRozliczT;
    if (!trans.Active() || trans.IsEmpty()) return BalanceOf(0, 0, 0, 0, 0);
    double wn = 0, ma = 0;
    if (links.Active()) {
        const int n = links.RecordCount();
        for (int i = 1; i <= n; ++i) {
            links.WithRecord(i, [&] {
                wn += links.FieldByName("KWOTAWN").AsFloat();
                ma += links.FieldByName("KWOTAMA").AsFloat();
            });
        }
    }
    const TransactionBalance b =
        BalanceOf(Int(trans, "NRTRANS"), Num(trans, "KWOTAWN"), Num(trans, "KWOTAMA"), wn, ma);
    if (b.settled && closingAllowed && !trans.FieldByName("CHECKROZL").AsBoolean()) {
        trans.Edit();
        trans.FieldByName("CHECKROZL").SetAsBoolean(true);
        trans.Post();
        ApplyTransactions();
    }
    return b;
}

// --- Marks ---------------------------------------------------------------------------------------------------

bool SettlementBook::FindEntry(std::int64_t idnoty) {
    return journal_.Active() && journal_.Locate("IDNOTY", {Value(idnoty)});
}

// A missing entry brings a warning under the given caption and nothing else, so the caller's other
// changes still stand. For rozrach, nullopt keeps the stored value while an empty string clears
// it.
void SettlementBook::MarkEntry(std::int64_t idnoty, const std::string& dowod, const std::string& caption,
                               Value nrtrans, std::optional<std::string> rozrach) {
    if (!FindEntry(idnoty)) {
        ShowWarning(caption, MissingEntryText(dowod));
        return;
    }
    journal_.Edit();
    journal_.FieldByName("NRTRANS").SetValue(nrtrans);
    if (rozrach) journal_.FieldByName("ROZRACH").SetAsString(*rozrach);
    journal_.Post();
    ApplyJournal();
}

// Looks in the table itself, not in the datasets. Inside a unit the deletion is still waiting, so
// the table holds the row that is about to go, and the caller names it in removed to have it left
// out. The link is the first number above 0 among the remaining rows.
SettlementBook::OwnedRows SettlementBook::StoredRowsOwned(std::int64_t idnoty, std::int64_t removed) {
    Table probe;
    probe.Open(yearFolder_, files::Clearings);
    probe.SetIndexName("IDNOTYX");
    probe.SetRange({Value(idnoty)}, {Value(idnoty)});
    OwnedRows o;
    for (probe.First(); !probe.Eof(); probe.Next()) {
        if (probe.FieldByName("IDROZL").AsInt() == removed) continue;
        o.owns = true;
        if (const std::int64_t nr = probe.FieldByName("NRTRANS").AsInt(); nr > 0 && o.link == 0) o.link = nr;
    }
    return o;
}

bool SettlementBook::FollowOwnedRows(std::int64_t idnoty, const std::string& dowod, const std::string& caption,
                                     std::int64_t removed, bool unlinkedAdded) {
    // The rows the entry owns once this operation is stored: those of the table but
    // the one it removes, and an unlinked row it adds.
    const OwnedRows o = StoredRowsOwned(idnoty, removed);
    const bool owns = o.owns || unlinkedAdded;
    const std::int64_t link = o.link;
    // Three outcomes. Without rows the entry goes back to -1, so the next refresh derives it anew.
    // With a linked row it takes that number and keeps ROZRACH. With unlinked rows alone it
    // becomes 0. If an entry has one row linked to 3 and one unlinked, removing the linked row
    // gives 0.
    if (!owns) MarkEntry(idnoty, dowod, caption, Value(std::int64_t(-1)), std::string());
    else if (link > 0) MarkEntry(idnoty, dowod, caption, Value(link), std::nullopt);
    else MarkEntry(idnoty, dowod, caption, Value(std::int64_t(0)), std::string());
    return owns;
}

// --- Operations ----------------------------------------------------------------------------------------------

std::string SettledAmountRefusal(double amount, double cap, bool debit) {
    // Written as a negation so that a value that is not a number is refused too; amount <= 0 would
    // let it through.
    if (!(amount > 0)) return " Kwota rozliczana musi być większa od zera ";
    if (!qz::shared::ImportableAmount(amount)) return qz::shared::AmountBeyondLimitText("Kwota rozliczana", amount);
    // The tolerance absorbs rounding in the sums: against a cap of 100, an amount of 100.0005
    // passes and 100.01 is refused. A debit clearing is capped by what the transaction lacks on
    // the credit side, so the message names the side opposite to the clearing's own.
    if (amount - cap > 0.001)
        return debit ? " Kwota rozliczana nie może być większa od salda MA transakcji "
                     : " Kwota rozliczana nie może być większa od salda WN transakcji ";
    return {};
}

std::string SettledAmountRefusal(const qz::shared::TypedAmount& typed, std::string_view text, double cap, bool debit) {
    // These two faults leave no amount that could be compared, so they are answered from the typed
    // text. Any other case goes on to the numeric rules with typed.value.
    if (typed.fault == qz::shared::TypedAmountFault::NotAmount ||
        typed.fault == qz::shared::TypedAmountFault::FractionOfGrosz)
        return qz::shared::TypedAmountFaultText("Kwota rozliczana", text, typed);
    return SettledAmountRefusal(typed.value, cap, debit);
}

bool SettlementBook::Link(const AmountAsker& ask) {
    return RunUnit([&] { return LinkRows(ask); });
}

bool SettlementBook::Unlink() {
    return RunUnit([&] { return UnlinkRows(); });
}

bool SettlementBook::DeleteUnlinked() {
    return RunUnit([&] { return DeleteUnlinkedRow(); });
}

// Moves the selected unlinked clearing, or a part of it, to the selected transaction. A debit
// clearing of 100 against a transaction lacking 60 leads to the question; with the answer 60, a
// new linked row gets 60 and the unlinked row keeps 40. The entry then owns two rows, and its
// journal mark names the transaction.
bool SettlementBook::LinkRows(const AmountAsker& ask) {
    auto& c = Ctx();
    auto& trans = dm_.cdsTransRozT;
    auto& links = dm_.cdsRozliczT;
    if (!unlinked_.Active() || unlinked_.IsEmpty() || Text(unlinked_, "DOWOD").empty()) return false;
    const bool hasTransaction = trans.Active() && !trans.IsEmpty() && Int(trans, "NRTRANS") >= 1;
    if (hasTransaction && trans.FieldByName("CHECKROZL").AsBoolean()) {
        ShowWarning("Uwaga !", MessageLines({"Transakcja rozliczona. ", "Nie można wprowadzić rozliczenia do transakcji zamkniętej.",
                                             "Ustaw się na szukanej transakcji nierozliczonej i powtórz rozliczenie.",
                                             "Jeśli transakcji jeszcze nie wprowadzono, zapis musi pozostać w grupie nierozliczonych."}));
        return false;
    }
    if (!hasTransaction) {
        ShowWarning("Uwaga !", MessageLines({"Brak transakcji. ", "Nie można wprowadzić rozliczenia przed utworzeniem transakcji.",
                                             "Do czasu wprowadzenia transakcji rozliczenia muszą pozostać w grupie nierozliczonych."}));
        return false;
    }
    // Closing is not allowed yet: only the balance before the link is wanted. The call at the end,
    // with the new row counted, may close the transaction.
    const TransactionBalance b = RecalcTransactionBalance(false);
    // Starts as confirmed with the full amounts, so a clearing that fits is linked without a
    // question. The sides cross: its credit is weighed against the transaction's debit balance,
    // its debit against the credit balance.
    AmountAnswer a{true, Num(unlinked_, "KWOTAWN"), Num(unlinked_, "KWOTAMA")};
    if (a.ma > b.saldoWn || a.wn > b.saldoMa) {
        AmountRequest q{Text(trans, "DOWOD"), Text(unlinked_, "DOWOD"), b.saldoWn, b.saldoMa, a.wn, a.ma};
        const bool debit = std::fabs(a.wn) >= 0.001;
        a = ask ? ask(q) : AmountAnswer{};
        if (a.confirmed) {
            // Whatever the answer: above 0 on the clearing's side, never more than
            // the transaction lacks; a sum on the other side keeps that side's rule.
            std::string refusal = SettledAmountRefusal(debit ? a.wn : a.ma, debit ? b.saldoMa : b.saldoWn, debit);
            if (refusal.empty() && (debit ? a.ma : a.wn) != 0)
                refusal = SettledAmountRefusal(debit ? a.ma : a.wn, debit ? b.saldoWn : b.saldoMa, !debit);
            if (!refusal.empty()) {
                ShowWarning("Uwaga !", refusal);
                return false;
            }
        }
    }
    if (!a.confirmed) return false;

    // Read before any change, because the unlinked row may be deleted before the journal entry is
    // looked up.
    const std::int64_t nr = Int(trans, "NRTRANS");
    const std::int64_t id = Int(unlinked_, "IDNOTY");
    const std::string dowod = Text(unlinked_, "DOWOD");
    links.Append();
    // The linked part gets a key of its own, since a remaining part stays in the old row under the
    // old key.
    links.FieldByName("IDROZL").SetAsInteger(++c.LastClearingId);
    links.FieldByName("CHECKROZL").SetAsBoolean(true);
    links.FieldByName("NRTRANS").SetAsInteger(nr);
    for (const char* f : {"DOWOD", "DATAD", "TERMINPL", "OPIS", "KONTO", "IDNOTY"})
        links.FieldByName(f).SetValue(unlinked_.FieldByName(f).Value());
    links.FieldByName("KWOTAWN").SetAsFloat(a.wn);
    links.FieldByName("KWOTAMA").SetAsFloat(a.ma);
    links.Post();

    const double restWn = Num(unlinked_, "KWOTAWN") - a.wn, restMa = Num(unlinked_, "KWOTAMA") - a.ma;
    // A rest under 0.005 on both sides counts as used up. A rest on either side is enough to keep
    // the row.
    if (restWn < 0.005 && restMa < 0.005) {
        unlinked_.Delete();
    } else {
        unlinked_.Edit();
        unlinked_.FieldByName("KWOTAWN").SetAsFloat(restWn);
        unlinked_.FieldByName("KWOTAMA").SetAsFloat(restMa);
        unlinked_.Post();
    }
    ApplyClearings();
    ApplyUnlinked();

    // The mark's side follows the linked amount, not the transaction: 1 for a debit, 2 for a
    // credit. If the two sides differ by 0.001 or less, the old value stays. A missing entry
    // brings only a warning; the link itself is kept.
    if (FindEntry(id)) {
        journal_.Edit();
        journal_.FieldByName("NRTRANS").SetAsInteger(nr);
        if (a.wn - a.ma > 0.001) journal_.FieldByName("ROZRACH").SetAsString("1");
        else if (a.ma - a.wn > 0.001) journal_.FieldByName("ROZRACH").SetAsString("2");
        journal_.Post();
        ApplyJournal();
    } else {
        ShowWarning("Uwaga !", MessageLines({"Rozliczenie transakcji odnosiło się do innego zapisu. ",
                                             "Informacja o numerze transakcji nie zostanie zapisana."}));
    }
    (void)dowod;
    RecalcTransactionBalance(true);
    return true;
}

// Takes the selected clearing away from its transaction. If the entry owns other clearing rows,
// the amount returns to its unlinked row; if not, the row simply goes and the entry is marked -1
// for the next refresh to derive again.
bool SettlementBook::UnlinkRows() {
    auto& trans = dm_.cdsTransRozT;
    auto& links = dm_.cdsRozliczT;
    if (!links.Active() || links.IsEmpty() || Text(links, "DOWOD").empty()) return false;
    // Everything needed from the row is copied first, since the deletion below moves the dataset
    // to another one.
    const std::int64_t id = Int(links, "IDNOTY");
    const std::int64_t removed = Int(links, "IDROZL");
    const std::string dowod = Text(links, "DOWOD"), konto = Text(links, "KONTO");
    const double wn = Num(links, "KWOTAWN"), ma = Num(links, "KWOTAMA");
    const qz::data::Bookmark at = trans.GetBookmark();
    // A settled transaction is opened again first, because without this clearing it may no longer
    // balance. If it still does, the recalculation at the end closes it once more.
    if (trans.FieldByName("CHECKROZL").AsBoolean()) {
        trans.Edit();
        trans.FieldByName("CHECKROZL").SetAsBoolean(false);
        trans.Post();
        ApplyTransactions();
    }
    links.Delete();
    ApplyClearings();

    // A part of an entry that still owns other clearing rows goes back to its
    // unlinked row, so that the entry is never counted twice.
    const bool ownsMore = StoredRowsOwned(id, removed).owns;
    bool added = false;
    if (ownsMore && unlinked_.Active()) {
        unlinked_.DisableControls();
        const bool wasFiltered = unlinked_.Filtered();
        // The search for the entry's unlinked row must not be limited to the account shown, so the
        // list's filter comes off for it and is put back afterwards.
        unlinked_.SetFiltered(false);
        bool found = false;
        for (unlinked_.First(); !unlinked_.Eof(); unlinked_.Next()) {
            const auto& nr = unlinked_.FieldByName("NRTRANS");
            if (Int(unlinked_, "IDNOTY") == id && !nr.IsNull() && nr.AsInteger() == 0) {
                found = true;
                break;
            }
        }
        if (found) {
            // Undoes a partial link: an unlinked rest of 40 and a returned 60 make one row of 100
            // again.
            unlinked_.Edit();
            unlinked_.FieldByName("KWOTAWN").SetAsFloat(Num(unlinked_, "KWOTAWN") + wn);
            unlinked_.FieldByName("KWOTAMA").SetAsFloat(Num(unlinked_, "KWOTAMA") + ma);
            unlinked_.Post();
        } else {
            // The row comes from the clearing as the derivation makes it.
            added = true;
            unlinked_.Append();
            unlinked_.FieldByName("IDROZL").SetAsInteger(++Ctx().LastClearingId);
            unlinked_.FieldByName("NRTRANS").SetAsInteger(0);
            unlinked_.FieldByName("CHECKROZL").SetAsBoolean(false);
            unlinked_.FieldByName("DOWOD").SetAsString(dowod);
            unlinked_.FieldByName("KONTO").SetAsString(konto);
            unlinked_.FieldByName("IDNOTY").SetAsInteger(id);
            unlinked_.FieldByName("KWOTAWN").SetAsFloat(wn);
            unlinked_.FieldByName("KWOTAMA").SetAsFloat(ma);
            // Dates and description come from the entry, with its date also as the due date, just
            // as PassClearings fills them. If the entry cannot be found, these fields stay unset.
            if (FindEntry(id)) {
                unlinked_.FieldByName("DATAD").SetAsString(Text(journal_, "DATA"));
                unlinked_.FieldByName("TERMINPL").SetAsString(Text(journal_, "DATA"));
                unlinked_.FieldByName("OPIS").SetAsString(Text(journal_, "OPIS"));
            }
            unlinked_.Post();
        }
        unlinked_.SetFiltered(wasFiltered);
        unlinked_.First();
        unlinked_.EnableControls();
        ApplyUnlinked();
    }
    // The added flag is passed on because a new unlinked row may still wait in the dataset, where
    // the look into the table cannot see it.
    FollowOwnedRows(id, dowod, "Uwaga 1", removed, added);
    // The recalculation works on the current transaction, so the list has to stand on the loosened
    // one again before it runs.
    if (trans.BookmarkValid(at)) trans.GotoBookmark(at);
    RecalcTransactionBalance(true);
    return true;
}

// Removes the clearing row and lets the entry's mark follow its remaining rows. An entry without
// further rows goes back to -1, so a later refresh can create the clearing again.
bool SettlementBook::DeleteUnlinkedRow() {
    if (!unlinked_.Active() || unlinked_.IsEmpty() || Text(unlinked_, "DOWOD").empty()) return false;
    const std::int64_t id = Int(unlinked_, "IDNOTY");
    const std::int64_t removed = Int(unlinked_, "IDROZL");
    const std::string dowod = Text(unlinked_, "DOWOD");
    unlinked_.Delete();
    ApplyUnlinked();
    FollowOwnedRows(id, dowod, "Uwaga 2", removed, false);
    return true;
}

bool SettlementBook::ConvertToTransaction() {
    return RunUnit([&] { return ConvertRow(); });
}

bool SettlementBook::DeleteTransaction() {
    return RunUnit([&] { return DeleteTransactionRow(); });
}

// Makes a transaction out of the selected unlinked clearing: the new row is appended, the entry
// marked with its number, and then the clearing deleted. All three wait in the unit, so the amount
// cannot end up in both tables or in neither.
bool SettlementBook::ConvertRow() {
    auto& c = Ctx();
    auto& trans = dm_.cdsTransRozT;
    if (!unlinked_.Active() || unlinked_.IsEmpty() || Text(unlinked_, "DOWOD").empty()) return false;
    const std::string dowod = Text(unlinked_, "DOWOD"), konto = Text(unlinked_, "KONTO");
    if (!ConversionQualifies(konto, Num(unlinked_, "KWOTAWN"), Num(unlinked_, "KWOTAMA"), settings_)) {
        ShowWarning(ConversionRefusedCaption, ConversionRefusedText(dowod, settings_));
        return false;
    }
    // Documents whose number starts with these two characters are turned down without a message,
    // unlike the refusal above.
    if (dowod.rfind("00", 0) == 0) return false;
    if (!trans.Active()) return false;
    // ShowAccount below filters the list again and moves it to its first row. The values are
    // therefore copied beforehand, and the bookmark leads back to the row for its deletion.
    const qz::data::Bookmark row = unlinked_.GetBookmark();
    const std::vector<Value> values = unlinked_.CurrentValues();
    auto value = [&](const char* f) { return values[unlinked_.FieldByName(f).Index()]; };
    const std::int64_t id = value("IDNOTY").AsInt();
    // Shows the clearing's own account, open and settled transactions alike, so the new row passes
    // the list filter and can be found at the end.
    ShowAccount(konto, true);
    const std::int64_t nr = ++c.LastTransactionNumber;
    trans.Append();
    trans.FieldByName("NRTRANS").SetAsInteger(nr);
    trans.FieldByName("CHECKROZL").SetAsBoolean(false);
    trans.FieldByName("DOWOD").SetAsString(dowod);
    trans.FieldByName("DATAD").SetValue(value("DATAD"));
    // The due date starts out as the document date; EditDueDate can change it afterwards.
    trans.FieldByName("TERMINPL").SetValue(value("DATAD"));
    for (const char* f : {"KWOTAWN", "KWOTAMA", "OPIS", "KONTO", "IDNOTY"}) trans.FieldByName(f).SetValue(value(f));
    trans.Post();
    ApplyTransactions();
    MarkEntry(id, dowod, "Uwaga 3", Value(nr), std::nullopt);
    if (unlinked_.BookmarkValid(row)) {
        unlinked_.GotoBookmark(row);
        unlinked_.Delete();
        ApplyUnlinked();
    }
    trans.Locate("NRTRANS", {Value(nr)});
    return true;
}

// Deletes the selected transaction, provided no clearing hangs on it. The refusal keeps clearings
// from pointing at a number that no longer exists.
bool SettlementBook::DeleteTransactionRow() {
    auto& trans = dm_.cdsTransRozT;
    auto& links = dm_.cdsRozliczT;
    if (!trans.Active() || trans.IsEmpty()) return false;
    if (links.Active() && !links.IsEmpty()) {
        ShowWarning("Uwaga !", MessageLines({"Transakcja powiązana jest z rozliczeniami.",
                                             "-Odłącz wszystkie rozliczenia dla wybranej transakcji.",
                                             "-Odłącz transakcję, którą następnie można usunąć."}));
        return false;
    }
    const std::string dowod = Text(trans, "DOWOD");
    if (dowod.empty()) return false;
    const std::int64_t id = Int(trans, "IDNOTY");
    trans.Delete();
    ApplyTransactions();
    // With -1 and an empty ROZRACH the entry counts as not yet placed, so the next refresh may
    // give it a transaction again, under a new number.
    MarkEntry(id, dowod, "Uwaga 4", Value(std::int64_t(-1)), std::string());
    return true;
}

bool SettlementBook::EditDueDate() {
    auto& c = Ctx();
    auto& trans = dm_.cdsTransRozT;
    if (!trans.Active() || trans.IsEmpty() || Int(trans, "NRTRANS") <= 0) {
        ShowWarning("Uwaga !", MessageLines({"Brak danych transakcji dla wybranego konta.", "Zmień konto."}));
        return false;
    }
    const std::string due = Text(trans, "TERMINPL");
    if (due.size() >= 10) {
        // The stored text is cut by position: "2019-06-30" gives 2019, 6 and 30. Anything shorter
        // than ten characters has no such parts, and the dialog then starts from the print date.
        c.DateFrom = qz::shared::DisplayDate(std::atoi(due.substr(0, 4).c_str()), std::atoi(due.substr(5, 2).c_str()),
                                             std::atoi(due.substr(8, 2).c_str()), qz::core::ContextShortDate());
    } else {
        c.DateFrom = c.PrintDate;
    }
    // The date travels in both directions through c.DateFrom, so the context field is overwritten
    // even when the operator cancels.
    qz::core::ShowDateRangeDialog("Termin płatności", 1, false);
    if (!c.DialogConfirmed) return false;
    if (c.DateFrom.empty()) {
        ShowWarning("Uwaga !", MessageLines({"Brak daty terminu płatności.", "Pole nie może być puste.",
                                             "Program pozostawi poprzednią wartość daty."}));
        return false;
    }
    // The single-date mode of the dialog checks nothing: a date that names no day of
    // the calendar ("2019-06-31", month 13, day 00) or one typed only in part is
    // refused as the document form refuses its payment date, and the transaction
    // keeps the date it has.
    const qz::shared::ShortDate isoLayout;  // the dialog answers "yyyy-mm-dd"
    if (qz::shared::ReadDisplayDate(c.DateFrom, isoLayout).kind != qz::shared::DateText::Valid) {
        const std::string typed = qz::shared::IsoToDisplay(c.DateFrom, qz::core::ContextShortDate());
        ShowWarning("Uwaga !", MessageLines({"Błędna data Termin płatności : " + typed, "",
                                             "Program pozostawi poprzednią wartość daty."}));
        return false;
    }
    trans.Edit();
    trans.FieldByName("TERMINPL").SetAsString(c.DateFrom);
    trans.Post();
    // This edit runs outside RunUnit, so the change goes to the table right here and a failure
    // concerns this row alone.
    ApplyTransactions();
    return true;
}

// Saves and closes in a fixed order: journal, transactions, unlinked clearings, linked clearings,
// and last the tables that the datasets write through. The result tells whether both XML copies
// were written; failed table saves do not change it.
bool SettlementBook::Close() {
    bool ok = true;
    if (journal_.Active()) {
        ApplyJournal();
        journal_.Close();
    }
    register_.Close();
    // Waiting changes go to the table before the copy is made. A copy that cannot be written is
    // reported and turns the result to false, but closing goes on.
    auto save = [&](ClientDataSet& ds, const char* table, const char* name) {
        if (!ds.Active()) return;
        ApplyAlone(ds, table);
        try {
            ds.SaveToFile(qz::os::JoinPath(yearFolder_, std::string(name) + ".XML"));
        } catch (const std::exception& e) {
            ShowWarning("Uwaga !", std::string(e.what()) + "\r\rNie zapisano kopii " + name + ".XML");
            ok = false;
        }
    };
    auto& trans = dm_.cdsTransRozT;
    auto& links = dm_.cdsRozliczT;
    // The copies hold every row: the filters of the lists come off first.
    links.SetMasterSource(nullptr, "");
    trans.OnFilterRecord = nullptr;
    if (trans.Active()) trans.SetFiltered(false);
    save(trans, files::Transactions, "cdsTransRozT");
    trans.Close();
    if (unlinked_.Active()) {
        ApplyUnlinked();
        unlinked_.Close();
    }
    // The unlinked list has just written to the same table through its own dataset, so this one
    // reads the table again before its copy is made. With changes still waiting it is not
    // refreshed.
    if (links.Active() && links.ChangeCount() == 0) links.Refresh();
    save(links, files::Clearings, "cdsRozliczT");
    links.Close();
    journalTable_.Close();
    registerTable_.Close();
    unlinkedTable_.Close();
    listsOpen_ = false;
    return ok;
}

}  // namespace qz::settlements
