// Table: opening and closing a table file, its declaration read back, and the
// choice of the order the cursor walks in.
#include "platform/db/Table.h"

#include <filesystem>

#include "platform/db/Table_Impl.h"
#include "platform/os/Paths.h"

namespace fs = std::filesystem;

namespace qz::db {

using engine::Quote;
using tablefile::BaseName;
using tablefile::RowidAliasField;
using tablefile::SameName;
using tablefile::SplitFields;

namespace {

// Codes are matched exactly, capitals included, and a code not listed here reads as Alpha.
FieldType TypeFromCode(const std::string& c) {
    if (c == "I") return FieldType::Integer;
    if (c == "S") return FieldType::Short;
    if (c == "N") return FieldType::Number;
    if (c == "+") return FieldType::AutoInc;
    if (c == "L") return FieldType::Logical;
    if (c == "M") return FieldType::Memo;
    if (c == "D") return FieldType::Date;
    return FieldType::Alpha;
}

// Takes a null pointer, which SQLite returns for a NULL column; that and an unlisted code give
// Plain, which NumberFault only requires to be finite.
NumberKind KindFromCode(const char* c) {
    const std::string k = c ? c : "";
    if (k == "A") return NumberKind::Amount;
    if (k == "Q") return NumberKind::Quantity;
    if (k == "P") return NumberKind::Price;
    if (k == "T") return NumberKind::Total;
    return NumberKind::Plain;
}

}  // namespace

Table::Table() : d_(std::make_unique<Impl>()) {}
Table::~Table() {
    if (!d_) return;  // moved from
    // An exception leaving a destructor would end the program, so one from Close is dropped here.
    // A transaction still open is rolled back, not committed.
    try {
        Close();
    } catch (...) {
    }
}
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;

// ---- Opening ------------------------------------------------------------------

void Table::Open(const std::string& folder, const std::string& fileName) {
    // The current table is closed before the new one is looked for, so an Open that fails does not
    // bring the earlier table back.
    Close();
    Impl& d = *d_;
    std::string path = os::FindFileNoCase(folder, fileName);
    if (path.empty()) throw DbError("Table does not exist: " + (fs::path(folder) / fileName).string());
    auto db = std::make_unique<engine::Connection>(path, false);
    // WAL lets others read while one connection writes, and FULL syncs the log at each commit. A
    // negative cache size counts KiB, so this allows about 32 MB of pages.
    sqlite3_exec(db->Handle(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-32000", nullptr,
                 nullptr, nullptr);
    TableDef def;
    def.fileName = fs::path(path).filename().string();
    // The file's base name serves until _qz_table gives the name; a file renamed on disk so keeps
    // its inner table name.
    std::string table = BaseName(def.fileName);
    {
        sqlite3_stmt* st = db->Prepare("SELECT name FROM _qz_table");
        if (sqlite3_step(st) == SQLITE_ROW) table = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_reset(st);
        // Files made before number fields had kinds keep only names, types and widths.
        bool kinds = true;
        // Preparing fails when a named column is missing, and that failure is how an older file is
        // recognised. If _qz_fields itself is missing, the second Prepare throws as well and Open
        // ends there.
        try {
            st = db->Prepare("SELECT name, type, size, kind, decimals, times FROM _qz_fields ORDER BY pos");
        } catch (const DbError&) {
            kinds = false;
            st = db->Prepare("SELECT name, type, size FROM _qz_fields ORDER BY pos");
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            FieldDef f;
            f.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            f.type = TypeFromCode(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            f.size = sqlite3_column_int(st, 2);
            if (kinds && f.type == FieldType::Number) {
                f.kind = KindFromCode(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
                // NULL becomes -1, which makes NumberFault skip the check on decimals; a stored 0
                // instead holds a quantity or price to whole numbers.
                f.decimals = sqlite3_column_type(st, 4) == SQLITE_NULL ? -1 : sqlite3_column_int(st, 4);
                if (const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 5))) f.timesField = t;
            }
            def.fields.push_back(f);
        }
        sqlite3_reset(st);
        st = db->Prepare(
            "SELECT name, fields, isunique, nocase, descending, isprimary FROM _qz_indexes ORDER BY pos");
        while (sqlite3_step(st) == SQLITE_ROW) {
            IndexDef x;
            x.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            x.fields = SplitFields(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            x.unique = sqlite3_column_int(st, 2) != 0;
            x.caseInsensitive = sqlite3_column_int(st, 3) != 0;
            x.descending = sqlite3_column_int(st, 4) != 0;
            // The primary key is taken out of the index list and its name is not kept, so
            // SetIndexName reaches it through the empty name, not by a name of its own.
            if (sqlite3_column_int(st, 5)) def.primaryKey = x.fields;
            else def.indexes.push_back(x);
        }
        sqlite3_reset(st);
    }
    // Up to here everything sits in locals, so a throw leaves this object closed and the new
    // connection is released with its pointer.
    if (def.fields.empty()) throw DbError("Not a table file of this system: " + path);
    d.db = std::move(db);
    d.folder = folder;
    d.path = path;
    d.name = table;
    d.def = std::move(def);
    d.aliasField = RowidAliasField(d.def);
    d.fileName = fs::path(path).filename().string();
    // Names are turned into positions only after the whole declaration is in place, so a field may
    // refer to one declared after it; -1 marks a field that refers to none.
    d.timesField.assign(d.def.fields.size(), -1);
    for (std::size_t i = 0; i < d.def.fields.size(); ++i)
        if (!d.def.fields[i].timesField.empty()) d.timesField[i] = d.Field(d.def.fields[i].timesField);
    // One flag per field, in declaration order: 1 for a field KeyFields names, 0 for the others.
    d.keyField.assign(d.def.fields.size(), 0);
    for (const std::string& k : KeyFields(d.def))
        if (const int i = d.Field(k); i >= 0) d.keyField[static_cast<std::size_t>(i)] = 1;
    d.qname = Quote(table);
    // With rowid first, field i is read from result column i + 1. For fields A and B the texts
    // become SELECT columns rowid, "A", "B"; INSERT with two marks; and UPDATE setting "A" and "B"
    // with rowid as the third parameter. Binding must follow this order.
    d.columns = "rowid";
    std::string cols, marks, sets;
    for (std::size_t i = 0; i < d.def.fields.size(); ++i) {
        std::string q = Quote(d.def.fields[i].name);
        d.columns += ", " + q;
        cols += (i ? ", " : "") + q;
        marks += i ? ", ?" : "?";
        sets += (i ? ", " : "") + q + " = ?";
    }
    d.insertSql = "INSERT INTO " + d.qname + " (" + cols + ") VALUES (" + marks + ")";
    d.updateSql = "UPDATE " + d.qname + " SET " + sets + " WHERE rowid = ?";
    d.state = State::Browse;
    d.indexName.clear();
    d.indexFieldNames.clear();
    d.ChooseOrder(d.def.primaryKey, nullptr);
    First();
}

// Does nothing on a closed table, so it may be called twice. The definition, name, folder and path
// stay readable afterwards, until the next Open replaces them; Active goes by the connection
// alone.
void Table::Close() {
    Impl& d = *d_;
    if (!d.db) return;
    d.DropLive();
    // The rollback needs the connection, so it comes before the reset. Changes not committed by
    // now are lost.
    if (d.inTransaction) sqlite3_exec(d.db->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    d.inTransaction = false;
    d.db.reset();
    d.state = State::Inactive;
    d.pos = Impl::Pos::None;
    d.eof = d.bof = true;
    d.hasRange = false;
    d.countCache = -1;
}

// Throws DbError on damage and returns quietly otherwise. quick_check gives a single row "ok" or a
// row for each problem, and the problems are joined with "; " into one message. It does not
// compare index contents with the table, which makes it faster than a full integrity check.
void Table::CheckIntegrity() const {
    const Impl& d = *d_;
    d.RequireOpen();
    std::string findings;
    {
        sqlite3_stmt* st = d.db->Prepare("PRAGMA quick_check");
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const std::string line = t ? t : "";
            if (line != "ok") findings += (findings.empty() ? "" : "; ") + line;
        }
        sqlite3_reset(st);
        // A check that could not run to its end is an engine error, kept apart from damage the
        // check itself reports.
        if (rc != SQLITE_DONE) d.db->Fail();
    }
    if (!findings.empty()) throw DbError("Table " + d.name + " is damaged: " + findings, SQLITE_CORRUPT);
    // The table itself must be there and readable.
    sqlite3_stmt* st = d.db->Prepare("SELECT COUNT(*) FROM " + d.qname);
    // COUNT gives one row even for an empty table, so anything but SQLITE_ROW means the table
    // could not be read.
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_ROW) d.db->Fail();
}

bool Table::Active() const { return d_->db != nullptr; }
Table::State Table::GetState() const { return d_->state; }
const std::string& Table::TableName() const { return d_->name; }
const std::string& Table::Folder() const { return d_->folder; }
const std::string& Table::Path() const { return d_->path; }
const TableDef& Table::Definition() const { return d_->def; }
const std::vector<FieldDef>& Table::Fields() const { return d_->def.fields; }
int Table::FieldIndex(const std::string& name) const { return d_->Field(name); }
int Table::FieldCount() const { return static_cast<int>(d_->def.fields.size()); }

// ---- Index ----------------------------------------------------------------------

void Table::SetIndexName(const std::string& name) {
    Impl& d = d_->Browse();
    if (name.empty()) {
        d.ChooseOrder(d.def.primaryKey, nullptr);
    } else {
        const IndexDef* found = nullptr;
        for (const auto& x : d.def.indexes)
            if (SameName(x.name, name)) found = &x;
        // Thrown before ChooseOrder runs, so an unknown name leaves the chosen order as it was.
        if (!found) throw DbError("Index '" + name + "' not found in table " + d.name);
        d.ChooseOrder(found->fields, found);
    }
    d.indexName = name;
    // Only one of the two descriptions is filled at a time: each setter stores its own and clears
    // the other.
    d.indexFieldNames.clear();
    First();
}

const std::string& Table::IndexName() const { return d_->indexName; }

void Table::SetIndexFieldNames(const std::string& fields) {
    Impl& d = d_->Browse();
    auto want = SplitFields(fields);
    auto same = [&](const std::vector<std::string>& f) {
        if (f.size() != want.size()) return false;
        for (std::size_t i = 0; i < f.size(); ++i)
            if (!SameName(f[i], want[i])) return false;
        return true;
    };
    // The list must match in full and in order: A, B does not match an index on A alone or on B,
    // A. The primary key is tried first and leaves found null, as does a list no index has;
    // ChooseOrder then gets the fields alone. Among equal indexes the first declared wins.
    const IndexDef* found = nullptr;
    if (!same(d.def.primaryKey))
        for (const auto& x : d.def.indexes)
            if (same(x.fields) && !found) found = &x;
    d.ChooseOrder(want, found);
    d.indexName.clear();
    d.indexFieldNames = fields;
    First();
}

const std::string& Table::IndexFieldNames() const { return d_->indexFieldNames; }

std::vector<std::string> Table::IndexFields() const {
    std::vector<std::string> r;
    // Names come from the declaration, so their letter case may differ from what was passed to
    // SetIndexFieldNames.
    for (const auto& k : d_->keys) r.push_back(d_->def.fields[k.field].name);
    return r;
}

}  // namespace qz::db
