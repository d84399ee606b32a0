// Table's writes: appending, editing and deleting the current row, emptying the
// table, and transactions.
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

void Table::Post() {
    Impl& d = *d_;
    d.RequireOpen();
    if (d.state != State::Edit && d.state != State::Insert) return;
    d.Park();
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
        sqlite3_stmt* st = d.db->Prepare(d.updateSql);
        for (std::size_t i = 0; i < d.edit.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), d.edit[i]);
        sqlite3_bind_int64(st, static_cast<int>(d.edit.size() + 1), rowid);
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
