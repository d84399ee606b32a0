// Table's writes: appending, editing and deleting the current row, emptying the
// table, and transactions.
#include <atomic>
#include <cstring>

#include "platform/db/StoreRule.h"
#include "platform/db/Table_Impl.h"

namespace qz::db {

using engine::Quote;

// ---- Editing ----------------------------------------------------------------------

void Table::Append() {
    Impl& d = d_->Browse();
    d.edit.assign(d.def.fields.size(), Value());
    d.editRowId = 0;
    d.state = State::Insert;
}

void Table::Insert() { Append(); }

void Table::Edit() {
    Impl& d = *d_;
    d.RequireOpen();
    if (d.state == State::Edit) return;
    d.CancelEdit();
    if (d.pos == Impl::Pos::None) throw DbError("Table " + d.name + " has no current row to edit");
    d.edit.resize(d.def.fields.size());
    for (std::size_t i = 0; i < d.def.fields.size(); ++i) d.edit[i] = d.Current(static_cast<int>(i));
    d.editRowId = d.CurrentRowId();
    d.state = State::Edit;
}

namespace {
std::atomic<bool> gStoreRuleSuspended{false};

// Whether an edited value is the one read: the same double bit for bit (a NaN
// stored before is no change), otherwise equal values.
bool SameStoredValue(const Value& edited, const Value& read) {
    if (edited.IsDouble() && read.IsDouble()) {
        const double a = edited.AsDouble(), b = read.AsDouble();
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    return edited == read;
}
}  // namespace

void Table::SuspendStoreRuleForTests(bool suspended) { gStoreRuleSuspended = suspended; }

Table::RowsAsStored::RowsAsStored() : was_(gStoreRuleSuspended.exchange(true)) {}
Table::RowsAsStored::~RowsAsStored() { gStoreRuleSuspended = was_; }

void Table::Impl::KeepStoreRule() {
    if (gStoreRuleSuspended) return;
    // An edit is judged on what it changes: a value stored before stays as it is.
    const bool all = state == State::Insert || pos != Pos::Parked || bufRowId != editRowId || buf.size() != edit.size();
    auto changed = [&](std::size_t i) { return all || !SameStoredValue(edit[i], buf[i]); };
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        Value& v = edit[i];
        if (v.IsNull() || !changed(i)) continue;
        if (f.type == FieldType::Alpha || f.type == FieldType::Memo) {
            if (!v.IsText()) continue;
            // A key is refused, never cut, when longer than its field.
            if (f.type == FieldType::Alpha && keyField[i])
                if (const std::string fault = KeyWidthFault(f.size, std::get<std::string>(v.Raw())); !fault.empty())
                    throw StoreRuleError(StoreRuleText(fileName, f.name, fault));
            if (!TextBreaksRule(f.type, std::get<std::string>(v.Raw()))) continue;
            std::string text = std::get<std::string>(v.Raw());
            KeepTextRule(f.type, text);
            v = Value(std::move(text));
        } else if (f.type == FieldType::Number) {
            const double x = v.AsDouble();
            std::string fault = NumberFault(f, x);
            if (fault.empty() && timesField[i] >= 0) {
                const auto q = static_cast<std::size_t>(timesField[i]);
                if (!edit[q].IsNull() && (changed(i) || changed(q)))
                    fault = LineValueFault(f, def.fields[q], x, edit[q].AsDouble());
            }
            if (!fault.empty()) throw StoreRuleError(StoreRuleText(fileName, f.name, fault));
        }
    }
    // A quantity changed under a price that stayed: the line's value is judged too.
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        if (timesField[i] < 0 || all) continue;
        const auto q = static_cast<std::size_t>(timesField[i]);
        if (edit[i].IsNull() || edit[q].IsNull() || changed(i) || !changed(q)) continue;
        const std::string fault = LineValueFault(def.fields[i], def.fields[q], edit[i].AsDouble(), edit[q].AsDouble());
        if (!fault.empty()) throw StoreRuleError(StoreRuleText(fileName, def.fields[i].name, fault));
    }
}

void Table::Post() {
    Impl& d = *d_;
    d.RequireOpen();
    if (d.state != State::Edit && d.state != State::Insert) return;
    d.Park();
    d.KeepStoreRule();
    sqlite3* h = d.db->Handle();
    std::int64_t rowid = d.editRowId;
    if (d.state == State::Insert) {
        // An auto-increment field that is not the row id takes the next number.
        for (std::size_t i = 0; i < d.def.fields.size(); ++i) {
            if (d.def.fields[i].type != FieldType::AutoInc || static_cast<int>(i) == d.aliasField ||
                !d.edit[i].IsNull())
                continue;
            sqlite3_stmt* st = d.db->Prepare("SELECT ifnull(max(" + Quote(d.def.fields[i].name) + "), 0) + 1 FROM " +
                                             d.qname);
            d.db->Check(sqlite3_step(st));
            d.edit[i] = Value(static_cast<std::int64_t>(sqlite3_column_int64(st, 0)));
            sqlite3_reset(st);
        }
        sqlite3_stmt* st = d.db->Prepare(d.insertSql);
        for (std::size_t i = 0; i < d.edit.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), d.edit[i]);
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) d.db->Fail();
        rowid = sqlite3_last_insert_rowid(h);
        if (d.aliasField >= 0) d.edit[d.aliasField] = Value(rowid);
    } else {
        // Only the fields the edit changed are written, when the row as read is at
        // hand: every other value stays as stored, and an index none of whose
        // fields changed is left as it is (a save costs what it changes).
        std::vector<std::size_t> changed;
        if (d.pos == Impl::Pos::Parked && d.bufRowId == d.editRowId && d.buf.size() == d.edit.size()) {
            for (std::size_t i = 0; i < d.edit.size(); ++i)
                if (!SameStoredValue(d.edit[i], d.buf[i])) changed.push_back(i);
        }
        sqlite3_stmt* st;
        int n = 0;
        if (changed.empty()) {
            st = d.db->Prepare(d.updateSql);
            for (const Value& v : d.edit) engine::Bind(st, ++n, v);
        } else {
            std::string sets;
            for (std::size_t i : changed) sets += (sets.empty() ? "" : ", ") + Quote(d.def.fields[i].name) + " = ?";
            st = d.db->Prepare("UPDATE " + d.qname + " SET " + sets + " WHERE rowid = ?");
            for (std::size_t i : changed) engine::Bind(st, ++n, d.edit[i]);
        }
        sqlite3_bind_int64(st, n + 1, rowid);
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) d.db->Fail();
        if (d.aliasField >= 0 && !d.edit[d.aliasField].IsNull()) rowid = d.edit[d.aliasField].AsInt();
    }
    d.buf = std::move(d.edit);
    d.edit.clear();
    d.bufRowId = rowid;
    d.pos = Impl::Pos::Parked;
    d.state = State::Browse;
    d.eof = d.bof = false;
    d.AfterWrite();
}

void Table::Cancel() { d_->CancelEdit(); }

void Table::Delete() {
    Impl& d = d_->Browse();
    if (d.pos == Impl::Pos::None) throw DbError("Table " + d.name + " has no current row to delete");
    d.Park();
    sqlite3_stmt* st = d.db->Prepare("DELETE FROM " + d.qname + " WHERE rowid = ?");
    sqlite3_bind_int64(st, 1, d.bufRowId);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) d.db->Fail();
    d.AfterWrite();
    // On to the row that followed; the new last row when it was the last.
    d.Move(true);
}

void Table::EmptyTable() {
    Impl& d = d_->Browse();
    d.DropLive();
    d.db->Exec("DELETE FROM " + d.qname);
    d.pos = Impl::Pos::None;
    d.eof = d.bof = true;
    d.AfterWrite();
}

// ---- Transactions ---------------------------------------------------------------

void Table::StartTransaction() {
    Impl& d = *d_;
    d.RequireOpen();
    if (d.inTransaction) throw DbError("A transaction is already active on table " + d.name);
    d.Park();
    d.db->Exec("BEGIN IMMEDIATE");
    d.inTransaction = true;
}

namespace {
void (*gCommitProbe)(int) = nullptr;
int gCommits = 0;
}  // namespace

void Table::SetCommitProbe(void (*probe)(int)) {
    gCommitProbe = probe;
    gCommits = 0;
}

void Table::Commit() {
    Impl& d = *d_;
    d.RequireOpen();
    if (!d.inTransaction) return;
    if (gCommitProbe) gCommitProbe(gCommits++);
    d.Park();
    try {
        d.db->Exec("COMMIT");
    } catch (...) {
        // The engine may already have rolled the transaction back; either way
        // none stays open, and the engine's own error goes to the caller.
        if (!sqlite3_get_autocommit(d.db->Handle())) sqlite3_exec(d.db->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        d.inTransaction = false;
        d.AfterWrite();
        try {
            d.ReadCurrentAgain();
        } catch (const std::exception&) {
        }
        throw;
    }
    d.inTransaction = false;
}

void Table::Rollback() {
    Impl& d = *d_;
    d.RequireOpen();
    if (!d.inTransaction) return;
    d.CancelEdit();
    d.Park();
    d.inTransaction = false;
    // A transaction the engine already ended (a failed write, a full disk) has
    // nothing left to roll back.
    if (!sqlite3_get_autocommit(d.db->Handle())) d.db->Exec("ROLLBACK");
    d.AfterWrite();
    d.ReadCurrentAgain();
}

bool Table::InTransaction() const { return d_->inTransaction; }

}  // namespace qz::db
