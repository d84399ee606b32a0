#pragma once
// The change logs of several datasets written to their tables as one unit
// (platform/db/WriteUnit.h): either every table takes every change, or none takes
// any, whatever fails and whenever the program is stopped. A refused row, a table
// held by another program or a full disk leaves every change log as it was, to be
// written again later or kept in the datasets' XML copies.
//
//   SaveUnit unit(yearFolder);
//   unit.Add(register);
//   unit.Add(entries);
//   unit.Add(accounts);
//   const SaveUnit::Outcome o = unit.Save();
//   if (!o.ok) ... tell the operator o.error / o.refused ...
//
// The change logs of a unit that failed wait together: a later unit that holds one
// of them takes the others in as well, and a dataset's own ApplyUpdates outside a
// unit writes them with its change as one unit (the operator is told through the
// notice below). Nothing writes a part of them alone.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace qz::db {
class WriteUnit;
class Table;
}  // namespace qz::db

namespace qz::data {

class SaveUnit {
public:
    // The unit's journal lies in `journalFolder` (the tables' folder; "" for the
    // folder of the first table written).
    explicit SaveUnit(std::string journalFolder);
    // A dataset on a table; a closed one, or one without a table, is left out.
    void Add(ClientDataSet& ds);
    // A file (written and flushed beforehand) that takes the place of `to` when the
    // unit is written and is removed when it is not (WriteUnit::PutInPlace).
    void PutInPlace(const std::string& from, const std::string& to);

    struct Outcome {
        bool ok = true;
        std::string dataSet;  // the dataset whose rows were refused or whose table failed ("" for the unit as a whole)
        std::string table;    // its table file
        ApplyResult refused;  // the refused rows (none when the engine failed as a whole)
        std::string error;    // the engine's or the system's text
        bool ruleRefused = false;  // a store rule, or the rule every stored row keeps
                                   // (platform/db/StoreRule.h), refused the unit; `error` is its message
        // When the unit failed: the documents of its rows that wait since a failed
        // save (or came from a kept copy) as they were then; none when it held no
        // such rows.
        std::vector<std::string> waitingDocuments;
        // A rule refused a unit holding such changes, and the unit's own work alone
        // is refused by no rule: the waiting changes are what the rules refuse. When
        // the own work is refused too, false, and `error` is the refusal of the own
        // work alone.
        bool waitingRefused = false;
        // The documents whose changes a rule refused: those of the rows the rule
        // every stored row keeps refused, or, when a rule of the whole unit refused
        // it, those of the part it refused (the own work or the waiting changes),
        // known only for a unit holding waiting changes.
        std::vector<std::string> refusedDocuments;
    };
    // Posts a pending edit of each dataset and writes every change log, all or
    // nothing. On success the change logs are empty; otherwise untouched. Never
    // throws: every failure is in the outcome.
    Outcome Save();
    // The unit says nothing of the waiting changes it takes in (the year's save,
    // which stores everything that waits anyway).
    void WithoutNotice() { notice_ = false; }

    // A rule every unit must keep about what its tables hold once it is written.
    // It is called inside each unit that writes rows, after every change log is
    // written to its table and before anything commits: the tables' own reads
    // (Table::ForEachRowWhereEqual) then see the unit's rows, and `unit` tells
    // which rows it wrote and how they were before. `tables` are the unit's
    // tables. A text returned refuses the unit: nothing is written, every change
    // log stays as it was, and the outcome carries the text (ruleRefused). A rule
    // that throws refuses the unit with the exception's text.
    using StoreRule = std::function<std::string(const qz::db::WriteUnit& unit, const std::vector<qz::db::Table*>& tables)>;
    // Adds a rule for every unit of the process; the returned number removes it.
    static int AddStoreRule(StoreRule rule);
    static void RemoveStoreRule(int id);

    // Writes that belong with the change logs a unit stores without being a
    // dataset's own (rows another table loses or gains exactly when those changes
    // are stored). A companion is asked for every unit that writes change logs:
    // `join` gets the datasets whose logs the unit writes and gives the open tables
    // it writes in the unit (none: nothing to do; a throw refuses the unit with its
    // text); `write` then makes its writes through them after the change logs are
    // written, recording each row in the unit before it changes (WriteUnit::RecordRow),
    // so that a stop at any moment leaves both or neither; `done` tells whether the
    // unit was written (told whenever `join` was asked, whatever it gave or threw). `holds` tells whether it has writes that go with a dataset's
    // changes: that dataset's own ApplyUpdates then runs as such a unit too.
    // `unwritten` is told, in the same step, whenever changes leave a dataset's
    // change log without being written (see Unwritten): what went with them goes
    // with them, whatever road dropped or lost them.
    enum class Unwritten {
        Rows,         // rows of the log: a new row deleted, a changed row deleted
        All,          // the whole log: cancelled, merged, the dataset closed or loaded anew
        DataSetGone,  // the dataset is destroyed with its log
    };
    struct Companion {
        std::function<std::vector<qz::db::Table*>(const std::vector<ClientDataSet*>& sets)> join;
        std::function<void(qz::db::WriteUnit& unit)> write;
        std::function<void(bool written)> done;
        std::function<bool(const ClientDataSet& ds)> holds;
        std::function<void(ClientDataSet& ds, Unwritten how)> unwritten;
    };
    static int AddCompanion(Companion companion);
    static void RemoveCompanion(int id);
    // True when a companion has writes that go with the dataset's changes.
    static bool CompanionHolds(const ClientDataSet& ds);
    // Tells every companion that changes left the dataset's change log unwritten
    // (the dataset does so itself; never throws).
    static void ChangesUnwritten(ClientDataSet& ds, Unwritten how) noexcept;

private:
    // `copied`: datasets whose kept XML copy is replaced in the unit's commit.
    // `without`, when given: a trial of the unit's own work, the rows of these
    // change logs that wait since a failed save left out, judged by every rule and
    // never committed (nothing is put in place).
    Outcome SaveSets(std::vector<ClientDataSet*> todo, const std::vector<ClientDataSet*>& copied,
                     const std::vector<ClientDataSet*>* without = nullptr);
    // A rule refused the unit `out`, whose change logs `waiting` hold rows that wait
    // since a failed save: whose changes the rules refuse, the own work's or theirs.
    void JudgeWithoutWaiting(const std::vector<ClientDataSet*>& todo, const std::vector<ClientDataSet*>& waiting,
                             Outcome& out);
    std::string folder_;
    std::vector<ClientDataSet*> sets_;
    std::vector<std::pair<std::string, std::string>> places_;
    bool notice_ = true;
};

// Marks the dataset's change log as taken back from the XML copy `copy` (a failed
// save kept it there): the unit that writes it puts a copy without the change log
// in that copy's place in the same commit, and a dataset's own ApplyUpdates writes
// it through such a unit. Nothing to do once the dataset closes or reloads.
void TakenFromCopy(ClientDataSet& ds, const std::string& copy);

// The documents (DOWOD) of the rows in the dataset's change log, each once, in the
// order of the rows; none for a dataset without that field.
std::vector<std::string> ChangedDocuments(ClientDataSet& ds);

// Drops every change that waits since a failed save in the datasets and in all
// the change logs they wait with (a dataset whose log waits with nobody and came
// from no kept copy keeps its changes): each of those change logs is cancelled whole,
// never a part of the set, and the kept XML copies they came from are replaced
// together by copies without them. Returns the documents whose changes were
// dropped. Throws DataSetError when the copies could not be replaced (the change
// logs are empty then all the same; the copies keep the changes for the next
// opening).
std::vector<std::string> DropWaitingChanges(const std::vector<ClientDataSet*>& sets);
// The documents DropWaitingChanges would send back: those of every change log it
// would cancel, the changes of a save that has just failed among them.
std::vector<std::string> WaitingSetDocuments(const std::vector<ClientDataSet*>& sets);
// The sentence telling whose changes a rule refused in a unit that held changes
// waiting since a failed save: the waiting ones (naming the documents refused), or
// the documents stored now on their own; "" when the outcome does not tell.
std::string RefusedChangesText(const SaveUnit::Outcome& o);

// Marks the change logs of the datasets as waiting together, as a failed unit does
// (for changes taken back from a kept copy that could not be written yet). A set
// they already wait with joins them.
void MarkWaitingTogether(const std::vector<ClientDataSet*>& sets);

// True when the dataset's change log waits together with others' since a unit
// failed (a write of it alone would store a part of them).
bool WaitsWithOthers(ClientDataSet& ds);

// The datasets whose change logs a unit of `sets` writes, as Save gathers them:
// the sets and every change log that waits with one of them.
std::vector<ClientDataSet*> UnitDataSets(const std::vector<ClientDataSet*>& sets);

// One table as a unit of `sets` leaves it, for a figure that is stored with the
// unit and computed from that table: a unit takes in the changes that wait with
// its datasets, so the table's stored rows alone are not what it stores. The
// rows the unit writes to the table (its datasets' change log on it, the waiting
// ones included) are laid over the stored rows: a reader walks the stored rows,
// asking Replaces of each, and then takes the others. Rows are the values of the
// dataset's fields (Field tells where a field lies). Nothing when the unit writes
// no dataset on that table: the stored rows are then what it leaves.
//
//   UnitRows unit({&goods}, yearFolder, "Notym.db");
//   table.ForEachRowWithId([&](std::int64_t id, const std::vector<Value>& row) {
//       const std::vector<Value>* after = nullptr;
//       if (!unit.Replaces(id, after)) take(row);  // as stored
//       else if (after) take(*after);              // as the unit leaves it (null: removed)
//   });
//   unit.ForEachOther(take);
class UnitRows {
public:
    // The table file `file` of `folder` (the name's letter case ignored).
    UnitRows(const std::vector<ClientDataSet*>& sets, const std::string& folder, const std::string& file);
    bool Empty() const { return changed_.empty() && added_.empty(); }
    // Where a field lies in the rows the unit gives (-1: the dataset has no such stored field).
    int Field(const std::string& name) const;
    // Whether the unit changes or removes the stored row of this row id; `after`
    // is then the row as the unit leaves it, null when it removes the row.
    bool Replaces(std::int64_t rowId, const std::vector<qz::db::Value>*& after);
    // The same without taking the row (a reader that takes every row the unit
    // leaves from ForEachOther, asking Changes of the stored rows only).
    bool Changes(std::int64_t rowId) const { return changed_.count(rowId) > 0; }
    // The rows the unit changes that Replaces did not meet (a reader of a part of
    // the table), then the rows it adds, in the order they were added.
    void ForEachOther(const std::function<void(const std::vector<qz::db::Value>& row)>& row) const;

private:
    struct Changed {
        std::vector<qz::db::Value> row;
        bool removed = false;
        bool met = false;
    };
    std::vector<std::string> fields_;
    std::map<std::int64_t, Changed> changed_;  // by row id
    std::vector<std::vector<qz::db::Value>> added_;
};

// Told, after a unit or a dataset's ApplyUpdates wrote changes that waited since a
// failed save (with other datasets' or all of them), the table files of every
// dataset the unit stored; none by default (the program shows it to the operator).
using WaitingChangesNotice = std::function<void(const std::vector<std::string>& tables)>;
void SetWaitingChangesNotice(WaitingChangesNotice notice);

}  // namespace qz::data
