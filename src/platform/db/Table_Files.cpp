// Table files as files: creating one (built aside, then put in place of the old
// one), looking one up, removing one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <random>

#include "platform/db/StoreRule.h"
#include "platform/db/TableInstall.h"
#include "platform/db/Table_Impl.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace fs = std::filesystem;

namespace qz::db {

using engine::Quote;
using tablefile::BaseName;
using tablefile::RowidAliasField;

namespace {

// These letters are stored in _qz_fields by Create and compared again by EnsureFieldKinds and
// SweepTextsUnderRule, so changing one would make existing files be misread.
const char* TypeCode(FieldType t) {
    switch (t) {
        case FieldType::Alpha: return "A";
        case FieldType::Integer: return "I";
        case FieldType::Short: return "S";
        case FieldType::Number: return "N";
        case FieldType::AutoInc: return "+";
        case FieldType::Logical: return "L";
        case FieldType::Memo: return "M";
        case FieldType::Date: return "D";
    }
    return "A";
}

const char* KindCode(NumberKind k) {
    switch (k) {
        // A plain number is stored as an empty text, which EnsureFieldKinds treats like a null:
        // both mean that the file knows of no special kind.
        case NumberKind::Plain: return "";
        case NumberKind::Amount: return "A";
        case NumberKind::Quantity: return "Q";
        case NumberKind::Price: return "P";
        case NumberKind::Total: return "T";
    }
    return "";
}

// Builds the stored form of a field list, for example Year and No become "Year;No";
// tablefile::SplitFields takes it apart again. An empty list gives an empty text.
std::string JoinFields(const std::vector<std::string>& f) {
    std::string r;
    for (const auto& s : f) r += (r.empty() ? "" : ";") + s;
    return r;
}

// Errors are ignored, since a missing side file is the usual case. A "-wal" file can hold
// committed rows, so a table that is to be kept must have its log folded before this is called.
void RemoveSideFiles(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

// The index, the kinds of the number fields and the sweep of the texts stored
// before the rule are readyings a file can wait for: one another program is
// writing is not waited for (the busy timeout would stall the year's opening
// for its whole length, at every such file); the call fails at once, the caller
// reads the file as it is, and a later call, the file free, does the work.
void WaitForNoHolder(engine::Connection& db) { sqlite3_busy_timeout(db.Handle(), 0); }

}  // namespace

// Gives an empty path when no file has the name in any letter case; the callers here test for that
// before opening anything.
std::string Table::FilePath(const std::string& folder, const std::string& fileName) {
    return os::FindFileNoCase(folder, fileName);
}

// Sets one value for the whole process. The readyings below override it with zero on their own
// connections through WaitForNoHolder.
void Table::SetBusyTimeout(int milliseconds) { engine::gBusyTimeoutMs = milliseconds; }

bool Table::Exists(const std::string& folder, const std::string& fileName) {
    std::string p = FilePath(folder, fileName);
    std::error_code ec;
    // A folder that happens to have the name does not count as a table.
    return !p.empty() && fs::is_regular_file(p, ec);
}

void Table::EnsureIndex(const std::string& folder, const std::string& fileName, const IndexDef& idx) {
    const std::string path = FilePath(folder, fileName);
    if (path.empty()) return;
    engine::Connection db(path, false);
    WaitForNoHolder(db);
    // Runs one statement and returns the first column of its first row, or a null value when it
    // gives no row. The reset before returning ends the statement, so that it holds no lock while
    // the next one runs.
    auto one = [&](const std::string& sql, const std::vector<Value>& binds, FieldType type) {
        sqlite3_stmt* st = db.Prepare(sql);
        for (std::size_t i = 0; i < binds.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), binds[i]);
        const int rc = sqlite3_step(st);
        db.Check(rc);
        Value v = rc == SQLITE_ROW ? engine::Read(st, 0, type) : Value();
        sqlite3_reset(st);
        return v;
    };
    // Only the name decides, in any letter case: an index of that name with other fields or
    // options is left as it is.
    if (one("SELECT COUNT(*) FROM _qz_indexes WHERE name = ? COLLATE NOCASE", {Value(idx.name)}, FieldType::Integer)
            .AsInt() > 0)
        return;
    // The write lock is taken before anything changes, so a file in use fails here with nothing to
    // undo. The index and its line in _qz_indexes are committed together; one without the other
    // would make the declaration disagree with the file.
    db.Exec("BEGIN IMMEDIATE");
    try {
        // The table's name comes from the file itself, so the index goes on the right table even
        // when the file has been given another name.
        const std::string table = one("SELECT name FROM _qz_table", {}, FieldType::Alpha).AsString();
        std::string s = std::string("CREATE ") + (idx.unique ? "UNIQUE " : "") + "INDEX " + Quote(idx.name) + " ON " +
                        Quote(table) + " (";
        for (std::size_t i = 0; i < idx.fields.size(); ++i) {
            s += (i ? ", " : "") + Quote(idx.fields[i]);
            if (idx.caseInsensitive) s += std::string(" COLLATE ") + engine::kNoCase;
            if (idx.descending) s += " DESC";
        }
        db.Exec(s + ")");
        // The new index goes after those listed. Create gives the primary key 0 and the indexes 1
        // and up, so a file with two indexes gets 3 here, and one with an empty list gets 1.
        const std::int64_t pos =
            one("SELECT COALESCE(MAX(pos), 0) + 1 FROM _qz_indexes", {}, FieldType::Integer).AsInt();
        one("INSERT INTO _qz_indexes VALUES (?, ?, ?, ?, ?, ?, 0)",
            {Value(pos), Value(idx.name), Value(JoinFields(idx.fields)), Value(idx.unique ? 1 : 0),
             Value(idx.caseInsensitive ? 1 : 0), Value(idx.descending ? 1 : 0)},
            FieldType::Integer);
        db.Exec("COMMIT");
    } catch (...) {
        // The rollback is run directly and its result ignored, so that the error which brought us
        // here is the one the caller sees.
        sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Table::EnsureFieldKinds(const std::string& folder, const std::string& fileName, const TableDef& declared) {
    const std::string path = FilePath(folder, fileName);
    if (path.empty()) return;
    engine::Connection db(path, false);
    WaitForNoHolder(db);
    auto hasKinds = [&] {
        bool found = false;
        sqlite3_stmt* st = db.Prepare("PRAGMA table_info(_qz_fields)");
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 1)); n && std::string(n) == "kind")
                found = true;
        sqlite3_reset(st);
        db.Check(rc);
        return found;
    };
    // The declared number fields the file does not know the kind of: every one of
    // a file made before fields had kinds, else those declared of a kind since the
    // file was made, which it holds as plain numbers.
    auto unknown = [&](bool kinds) {
        std::vector<const FieldDef*> out;
        for (const FieldDef& f : declared.fields)
            if (f.type == FieldType::Number && (!kinds || f.kind != NumberKind::Plain)) out.push_back(&f);
        // Without the kind column the query below could not be prepared, so all declared number
        // fields are returned, plain ones included.
        if (!kinds || out.empty()) return out;
        std::vector<std::string> plain;
        sqlite3_stmt* st = db.Prepare("SELECT name FROM _qz_fields WHERE type = ? AND COALESCE(kind, '') = ''");
        engine::Bind(st, 1, Value(TypeCode(FieldType::Number)));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) plain.emplace_back(n);
        sqlite3_reset(st);
        db.Check(rc);
        // Keeps only the fields that the file itself lists as plain numbers. A field the file
        // lacks is dropped, and so is one that already has a kind, which means a stored kind is
        // not overwritten by a different declaration.
        std::erase_if(out, [&](const FieldDef* f) {
            for (const std::string& n : plain)
                if (sqlite3_stricmp(n.c_str(), f->name.c_str()) == 0) return false;
            return true;
        });
        return out;
    };
    // The usual case ends here without a write lock. The order of the two tests matters:
    // unknown(true) reads the kind column, so it may run only once hasKinds has found it.
    if (hasKinds() && unknown(true).empty()) return;
    db.Exec("BEGIN IMMEDIATE");
    try {
        // Asked again now that the write lock is held: another program may have added the columns
        // since the first look, and adding them twice would fail.
        const bool kinds = hasKinds();
        if (!kinds) {
            db.Exec("ALTER TABLE _qz_fields ADD COLUMN kind TEXT");
            db.Exec("ALTER TABLE _qz_fields ADD COLUMN decimals INTEGER");
            db.Exec("ALTER TABLE _qz_fields ADD COLUMN times TEXT");
        }
        // The list is also worked out anew under the lock. The type in the WHERE leaves alone a
        // field that is declared a number but that the file holds as another type.
        for (const FieldDef* f : unknown(kinds)) {
            sqlite3_stmt* st = db.Prepare(
                "UPDATE _qz_fields SET kind = ?, decimals = ?, times = ? WHERE name = ? COLLATE NOCASE AND type = ?");
            engine::Bind(st, 1, Value(KindCode(f->kind)));
            // A negative number of decimals means that none is declared, and is stored as a null,
            // as Create does.
            engine::Bind(st, 2, f->decimals >= 0 ? Value(f->decimals) : Value());
            engine::Bind(st, 3, Value(f->timesField));
            engine::Bind(st, 4, Value(f->name));
            engine::Bind(st, 5, Value(TypeCode(FieldType::Number)));
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            db.Check(rc);
        }
        db.Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

namespace {

// qz_text_breaks(value, memo): 1 when a text (or bytes) breaks the text rule of a
// one-line field (memo 0) or of a memo (memo 1), else 0.
void TextBreaksFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Nulls and numbers have no text to judge and give 0, so a row is not picked for them.
    const int type = sqlite3_value_type(argv[0]);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // The text is fetched before its length, because the fetch may convert the value;
    // sqlite3_value_bytes then gives the length of the converted form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto n = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    const FieldType field = sqlite3_value_int(argv[1]) != 0 ? FieldType::Memo : FieldType::Alpha;
    sqlite3_result_int(ctx, p && TextBreaksRule(field, std::string_view(p, n)) ? 1 : 0);
}

}  // namespace

// Gives only the number of rows changed. A caller that must know which texts were left as stored,
// or whether a key changed, needs SweepTextsUnderRule.
std::int64_t Table::BringTextsUnderRule(const std::string& folder, const std::string& fileName) {
    return SweepTextsUnderRule(folder, fileName).rows;
}

// Works in two passes: a read that looks for one offending row, then, only if there is one, a
// write transaction that collects the offending texts and updates them one by one. With no file,
// no text fields or no offending row it returns an empty result.
Table::TextSweep Table::SweepTextsUnderRule(const std::string& folder, const std::string& fileName) {
    TextSweep sweep;
    const std::string path = FilePath(folder, fileName);
    if (path.empty()) return sweep;
    engine::Connection db(path, false);
    WaitForNoHolder(db);
    // The function belongs to this connection alone, so it must be registered before the queries
    // below that use it are prepared.
    sqlite3_create_function_v2(db.Handle(), "qz_text_breaks", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               TextBreaksFn, nullptr, nullptr, nullptr);
    // The file's base name serves only when _qz_table holds no row; otherwise the name stored
    // there is used.
    std::string table = BaseName(fs::path(path).filename().string());
    {
        sqlite3_stmt* st = db.Prepare("SELECT name FROM _qz_table");
        if (sqlite3_step(st) == SQLITE_ROW) table = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_reset(st);
    }
    // The file's own text fields, as its declaration gives them.
    std::vector<FieldDef> texts;
    {
        sqlite3_stmt* st = db.Prepare("SELECT name, type, size FROM _qz_fields ORDER BY pos");
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const std::string code = type ? type : "";
            if (code != "A" && code != "M") continue;
            FieldDef f;
            f.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            f.type = code == "M" ? FieldType::Memo : FieldType::Alpha;
            f.size = sqlite3_column_int(st, 2);
            texts.push_back(f);
        }
        sqlite3_reset(st);
        db.Check(rc);
    }
    // With no text fields the condition built below would be empty and the WHERE clause invalid.
    if (texts.empty()) return sweep;
    std::string columns, breaks;
    for (const FieldDef& f : texts) {
        columns += ", " + Quote(f.name);
        // For a one-line field Name and a memo Note the condition reads: qz_text_breaks(Name, 0)
        // OR qz_text_breaks(Note, 1).
        breaks += std::string(breaks.empty() ? "" : " OR ") + "qz_text_breaks(" + Quote(f.name) + ", " +
                  (f.type == FieldType::Memo ? "1" : "0") + ")";
    }
    const std::string where = " FROM " + Quote(table) + " WHERE " + breaks;
    // One read pass; a table whose texts keep the rule is not written at all.
    {
        // LIMIT 1 ends the scan at the first offending row; only a table that keeps the rule is
        // read to its end.
        sqlite3_stmt* st = db.Prepare("SELECT 1" + where + " LIMIT 1");
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        db.Check(rc);
        if (rc != SQLITE_ROW) return sweep;
    }
    // The fields a key holds (primary key, unique indexes).
    std::vector<char> key(texts.size(), 0);
    {
        sqlite3_stmt* st = db.Prepare("SELECT fields FROM _qz_indexes WHERE isunique <> 0 OR isprimary <> 0");
        while (sqlite3_step(st) == SQLITE_ROW)
            for (const std::string& k : tablefile::SplitFields(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))))
                for (std::size_t i = 0; i < texts.size(); ++i)
                    if (strcasecmp(texts[i].name.c_str(), k.c_str()) == 0) key[i] = 1;
        sqlite3_reset(st);
    }
    const std::string file = fs::path(path).filename().string();
    db.Exec("BEGIN IMMEDIATE");
    try {
        // The rows found again inside the transaction, each text made to keep the
        // rule as a row written now would be (and cut to its width as one is).
        struct Mend {
            std::int64_t rowId;
            std::size_t field;
            std::string text;
            std::string stored;
        };
        // The changes are collected first and made after the scan is reset, because updating a
        // table while a SELECT still steps through it can make rows be met twice or missed.
        std::vector<Mend> mends;
        std::int64_t rows = 0;
        sqlite3_stmt* st = db.Prepare("SELECT rowid" + columns + where);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const int col = static_cast<int>(i) + 1;
                const int type = sqlite3_column_type(st, col);
                if (type != SQLITE_TEXT && type != SQLITE_BLOB) continue;
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
                std::string text(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
                std::string stored = text;
                // A row is selected when any one of its texts breaks the rule, so its other texts
                // come by here too; KeepTextRule returns false for those and they are not
                // rewritten.
                if (!KeepTextRule(texts[i].type, text)) continue;
                // A key is not cut, since cutting can make two keys equal: at width 3, ABCD and
                // ABCE would both become ABC.
                if (texts[i].type == FieldType::Alpha && texts[i].size > 0 && !key[i])
                    text = os::LeftChars(text, static_cast<std::size_t>(texts[i].size));
                mends.push_back({sqlite3_column_int64(st, 0), i, std::move(text), std::move(stored)});
            }
        }
        sqlite3_reset(st);
        db.Check(rc);
        // A text a unique index holds that would, blanked, equal another row's
        // stays as it is stored (the engine undoes that one change alone), and is
        // told with the row it would equal.
        std::int64_t lastRow = 0;
        // The changes of one row follow one another, so comparing with the row before is enough to
        // count rows and not fields: changes to rows 7, 7 and 9 count as two.
        for (const Mend& m : mends) {
            const std::string& name = texts[m.field].name;
            sqlite3_stmt* up = db.Prepare("UPDATE " + Quote(table) + " SET " + Quote(name) + " = ? WHERE rowid = ?");
            engine::Bind(up, 1, Value(m.text));
            sqlite3_bind_int64(up, 2, m.rowId);
            const int urc = sqlite3_step(up);
            sqlite3_reset(up);
            // The low byte is the primary result code, whichever extended code the engine gives:
            // 2067, a unique constraint, masked with 0xff is 19, SQLITE_CONSTRAINT. Other failures
            // go to Check and undo the whole sweep.
            if ((urc & 0xff) == SQLITE_CONSTRAINT) {
                sweep.apart.push_back({file, name, m.stored, m.text});
                continue;
            }
            db.Check(urc);
            if (key[m.field]) sweep.keysChanged = true;
            if (m.rowId != lastRow) ++rows;
            lastRow = m.rowId;
        }
        db.Exec("COMMIT");
        // The count is set only after the commit has succeeded; if it fails, the exception leaves
        // with no result at all.
        sweep.rows = rows;
        return sweep;
    } catch (...) {
        sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

namespace {

// Folds the log of the table file at `path` into the file, checks that nothing is
// left in the log and syncs the file.
void FoldLogAt(const std::string& path) {
    {
        // The inner block closes this connection before the log's size is looked at, since closing
        // may itself fold and remove the log.
        engine::Connection db(path, false);
        // The log is taken up once the file is read.
        db.Exec("SELECT COUNT(*) FROM sqlite_master");
        // TRUNCATE copies the whole log into the file and cuts the log to zero length. It needs
        // the log to itself, so a reader or writer elsewhere makes it fail, and that counts as an
        // error here.
        const int rc = sqlite3_wal_checkpoint_v2(db.Handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const int sys = sqlite3_system_errno(db.Handle());
            throw DbError("Cannot write " + path + ": " + (sys ? std::strerror(sys) : sqlite3_errmsg(db.Handle())), rc);
        }
    }
    // A log left with frames (its connection's close could not fold it) holds rows the file lacks.
    std::error_code ec;
    // A log that is missing sets ec and is as good as an empty one; only a log that exists with
    // bytes in it is refused.
    if (const auto left = fs::file_size(path + "-wal", ec); !ec && left > 0)
        throw DbError("Cannot write " + path + ": " + std::strerror(EIO));
    // Synced here so that the content is on disk before a caller renames the file into place.
    if (!engine::SyncToDisk(path)) throw DbError("Cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace

std::int64_t CountTableRows(const std::string& path) {
    engine::Connection db(path, false);
    std::string table;
    {
        sqlite3_stmt* st = db.Prepare("SELECT name FROM _qz_table");
        if (sqlite3_step(st) == SQLITE_ROW)
            if (const auto* t = sqlite3_column_text(st, 0)) table = reinterpret_cast<const char*>(t);
    }
    // A file without a table name is an error, not a count of zero, which could otherwise agree
    // with an expected count of zero.
    if (table.empty()) throw DbError("Table file has no table: " + path);
    sqlite3_stmt* st = db.Prepare("SELECT COUNT(*) FROM " + Quote(table));
    if (sqlite3_step(st) != SQLITE_ROW) throw DbError("Cannot read " + path + ": " + sqlite3_errmsg(db.Handle()));
    return sqlite3_column_int64(st, 0);
}

void Table::FoldLog(const std::string& folder, const std::string& fileName) {
    const std::string path = FilePath(folder, fileName);
    // Here a missing file is an error, whereas EnsureIndex and EnsureFieldKinds simply return.
    if (path.empty()) throw DbError("Cannot open table " + (fs::path(folder) / fileName).string());
    FoldLogAt(path);
}

void InstallBuiltTable(const std::string& built, const std::string& folder, const std::string& fileName,
                       std::int64_t expectedRows, os::Placing how) {
    using T = Table;
    // When a file already holds the name in another letter case, its spelling is kept as the
    // target, so the rename replaces it and does not put a second file beside it.
    std::string target = T::FilePath(folder, fileName);
    if (target.empty()) target = (fs::path(folder) / fileName).string();
    // Clears away the built file after a failure. Errors are ignored, so the first failure is the
    // one reported, and a file already gone does no harm.
    auto drop = [&] {
        std::error_code ec;
        fs::remove(built, ec);
        RemoveSideFiles(built);
    };
    try {
        FoldLogAt(built);
        if (expectedRows >= 0) {
            // The rows are counted afresh from the file after its log is folded, so what is
            // compared is what will be put in place: 998 found with 1000 expected stops the
            // install while the old table is still there.
            const std::int64_t rows = CountTableRows(built);
            if (rows != expectedRows)
                throw DbError("Cannot write " + target + ": " + std::to_string(rows) + " of " +
                              std::to_string(expectedRows) + " rows were written");
        }
        // Counting opened the file again and may have left side files. The log was found empty
        // just before, so no rows go with them.
        RemoveSideFiles(built);
        // The old table's log is folded into it before its side files go, so that a
        // failure from here on leaves it whole, and its log is never applied to the new file.
        // A table with no log to fold is not opened: a damaged one, which a rebuild
        // replaces, could not be.
        std::error_code ec;
        // With OnlyIfFree the file at the target is not touched here; PlaceSideFile alone decides
        // whether the name is free.
        if (how == os::Placing::Replace && fs::exists(target, ec)) {
            if (const auto log = fs::file_size(target + "-wal", ec); !ec && log > 0) FoldLogAt(target);
            RemoveSideFiles(target);
        }
    } catch (...) {
        drop();
        throw;
    }
    std::string why;
    if (!os::PlaceSideFile(built, target, how, &why)) {
        drop();
        throw DbError("Cannot write " + target + ": " + why);
    }
}

TableFileAtName TableFileAtName::Of(const std::string& folder, const std::string& fileName) {
    TableFileAtName at;
    const std::string path = Table::FilePath(folder, fileName);
    struct stat st {};
    // A stat that fails is answered like a missing file, with exists left false.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return at;
    at.exists = true;
    // Device and inode together name the file itself and not its path: rows written into the same
    // file keep them, while another file renamed over the name has a different pair.
    at.device = static_cast<std::uint64_t>(st.st_dev);
    at.inode = static_cast<std::uint64_t>(st.st_ino);
    return at;
}

void InstallBuiltTable(const std::string& built, const std::string& folder, const std::string& fileName,
                       std::int64_t expectedRows, const TableFileAtName& builtOver) {
    if (builtOver.exists) {
        const TableFileAtName now = TableFileAtName::Of(folder, fileName);
        // Rows added to the old file in place since the build began are not noticed by this test;
        // it tells only whether the name now belongs to another file or to none.
        if (!now.exists || now.device != builtOver.device || now.inode != builtOver.inode) {
            std::error_code ec;
            fs::remove(built, ec);
            RemoveSideFiles(built);
            throw DbError("Cannot write " + (fs::path(folder) / fileName).string() +
                          ": the table was replaced by another program");
        }
    }
    // A build that began with no file at the name asks for OnlyIfFree, so a table that has
    // appeared there since is refused and not replaced.
    InstallBuiltTable(built, folder, fileName, expectedRows,
                      builtOver.exists ? os::Placing::Replace : os::Placing::OnlyIfFree);
}

TableBuiltAside::TableBuiltAside(const std::string& folder, const TableDef& def)
    : TableBuiltAside(folder, def, TableFileAtName::Of(folder, def.fileName)) {}

TableBuiltAside::TableBuiltAside(const std::string& folder, const TableDef& def, const TableFileAtName& builtOver)
    : folder_(folder), fileName_(def.fileName), over_(builtOver) {
    std::mt19937_64 rng(std::random_device{}());
    // The stage lies inside the target folder, so the final rename stays within one file system.
    // The random number keeps builds running side by side apart.
    stage_ = (fs::path(folder) / (".qzbuild-" + std::to_string(rng() % 1000000000))).string();
    std::error_code ec;
    // create_directories returns false when the folder already exists, so a name already taken is
    // refused and two builds do not share a stage.
    if (!fs::create_directories(stage_, ec) || ec) throw DbError("Cannot create folder " + stage_ + ": " + ec.message());
    try {
        Table::Create(stage_, def);
        table_.Open(stage_, def.fileName);
        // The transaction stays open while the caller fills the table through Rows(); Install
        // commits it.
        table_.StartTransaction();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the stage is removed here. The
        // table is closed first, so that its files are no longer in use.
        table_.Close();
        fs::remove_all(stage_, ec);
        throw;
    }
}

TableBuiltAside::~TableBuiltAside() {
    table_.Close();
    std::error_code ec;
    // After a successful Install stage_ is empty and nothing is left to remove. Otherwise the rows
    // written so far go with the folder.
    if (!stage_.empty()) fs::remove_all(stage_, ec);
}

void TableBuiltAside::Install(const std::function<void(const std::string& builtFile)>& beforePlacing) {
    table_.Commit();
    // Counted after the commit and before closing, this is the number the file must still show
    // when InstallBuiltTable counts it. RecordCount follows the current range, so none may be set
    // on Rows() at this point.
    const std::int64_t rows = table_.RecordCount();
    table_.Close();
    const std::string builtFile = Table::FilePath(stage_, fileName_);
    // The callback gets a closed file and must leave it closed with the same number of rows, or
    // the install below refuses it.
    if (beforePlacing) beforePlacing(builtFile);
    // If this throws, stage_ keeps its value and the destructor removes the folder.
    InstallBuiltTable(builtFile, folder_, fileName_, rows, over_);
    std::error_code ec;
    fs::remove_all(stage_, ec);
    stage_.clear();
}

void Table::Delete(const std::string& folder, const std::string& fileName) {
    std::string p = FilePath(folder, fileName);
    if (p.empty()) return;
    std::error_code ec;
    // The table file goes first: if it cannot be removed, the log, which may hold rows, is still
    // beside it. A missing table is not an error.
    fs::remove(p, ec);
    if (ec) throw DbError(ec.message() + ": " + p);
    RemoveSideFiles(p);
}

void Table::Create(const std::string& folder, const TableDef& def) {
    if (def.fields.empty()) throw DbError("Table " + def.fileName + " has no fields");
    std::string table = BaseName(def.fileName);
    fs::path target = fs::path(folder) / def.fileName;
    // A read-only table (shipped or archived data) is never replaced.
    if (const std::string existing = os::FindFileNoCase(folder, def.fileName);
        !existing.empty() && ::faccessat(AT_FDCWD, existing.c_str(), W_OK, AT_EACCESS) != 0)
        throw DbError("Table file is read-only: " + existing);
    std::mt19937_64 rng(std::random_device{}());
    // The file is built under a hidden name in the same folder, so that the rename at the end
    // stays within one file system and a half-made table is not found under the real name.
    fs::path tmp = fs::path(folder) / ("." + def.fileName + ".new" + std::to_string(rng() % 1000000));
    std::error_code ec;
    fs::remove(tmp, ec);
    // The position of the field that stands for the row id, or a negative number when there is
    // none. It decides below whether the key is declared on its column or as a clause of its own.
    int alias = RowidAliasField(def);
    try {
        engine::Connection db(tmp.string(), true);
        // Journal and syncing are off for speed. That leaves nothing to roll back with, so on
        // failure the catch below deletes the whole file, and the finished file is synced
        // explicitly before the rename.
        db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
        std::string sql = "CREATE TABLE " + Quote(table) + " (";
        for (std::size_t i = 0; i < def.fields.size(); ++i) {
            const auto& f = def.fields[i];
            sql += (i ? ", " : "") + Quote(f.name) + " " + engine::DeclType(f, static_cast<int>(i) == alias);
            if (static_cast<int>(i) == alias) {
                sql += " PRIMARY KEY";
                if (f.type == FieldType::AutoInc) sql += " AUTOINCREMENT";
            }
        }
        // When a field stands for the row id, its column already carries PRIMARY KEY, and a table
        // can have only one. Otherwise the key, of one field or several, is declared here.
        if (alias < 0 && !def.primaryKey.empty()) {
            sql += ", PRIMARY KEY (";
            for (std::size_t i = 0; i < def.primaryKey.size(); ++i)
                sql += (i ? ", " : "") + Quote(def.primaryKey[i]);
            sql += ")";
        }
        db.Exec(sql + ")");
        for (const auto& idx : def.indexes) {
            std::string s = std::string("CREATE ") + (idx.unique ? "UNIQUE " : "") + "INDEX " + Quote(idx.name) +
                            " ON " + Quote(table) + " (";
            for (std::size_t i = 0; i < idx.fields.size(); ++i) {
                s += (i ? ", " : "") + Quote(idx.fields[i]);
                if (idx.caseInsensitive) s += std::string(" COLLATE ") + engine::kNoCase;
                if (idx.descending) s += " DESC";
            }
            db.Exec(s + ")");
        }
        // The declaration, so that opening gives back types, widths and index options.
        db.Exec("CREATE TABLE _qz_table (name TEXT, filename TEXT)");
        db.Exec(
            "CREATE TABLE _qz_fields (pos INTEGER, name TEXT, type TEXT, size INTEGER, kind TEXT, decimals INTEGER, "
            "times TEXT)");
        db.Exec(
            "CREATE TABLE _qz_indexes (pos INTEGER, name TEXT, fields TEXT, isunique INTEGER, nocase INTEGER, "
            "descending INTEGER, isprimary INTEGER)");
        sqlite3_stmt* st = db.Prepare("INSERT INTO _qz_table VALUES (?, ?)");
        engine::Bind(st, 1, Value(table));
        engine::Bind(st, 2, Value(def.fileName));
        db.Check(sqlite3_step(st));
        for (std::size_t i = 0; i < def.fields.size(); ++i) {
            const FieldDef& f = def.fields[i];
            const bool number = f.type == FieldType::Number;
            st = db.Prepare("INSERT INTO _qz_fields VALUES (?, ?, ?, ?, ?, ?, ?)");
            engine::Bind(st, 1, Value(static_cast<std::int64_t>(i)));
            engine::Bind(st, 2, Value(f.name));
            engine::Bind(st, 3, Value(TypeCode(f.type)));
            engine::Bind(st, 4, Value(f.size));
            // Fields other than numbers get an empty kind, null decimals and an empty times,
            // whatever the declaration says for them.
            engine::Bind(st, 5, Value(number ? KindCode(f.kind) : ""));
            engine::Bind(st, 6, number && f.decimals >= 0 ? Value(f.decimals) : Value());
            engine::Bind(st, 7, Value(number ? f.timesField : std::string()));
            db.Check(sqlite3_step(st));
        }
        auto addIndex = [&](int p, const std::string& n, const std::vector<std::string>& f, bool u, bool nc, bool ds,
                            bool primary) {
            sqlite3_stmt* s = db.Prepare("INSERT INTO _qz_indexes VALUES (?, ?, ?, ?, ?, ?, ?)");
            engine::Bind(s, 1, Value(p));
            engine::Bind(s, 2, Value(n));
            engine::Bind(s, 3, Value(JoinFields(f)));
            engine::Bind(s, 4, Value(u ? 1 : 0));
            engine::Bind(s, 5, Value(nc ? 1 : 0));
            engine::Bind(s, 6, Value(ds ? 1 : 0));
            engine::Bind(s, 7, Value(primary ? 1 : 0));
            db.Check(sqlite3_step(s));
        };
        // The primary key is listed at position 0 with an empty name, and the indexes follow from
        // 1 in declared order. SweepTextsUnderRule reads the unique and primary marks from this
        // list.
        if (!def.primaryKey.empty()) addIndex(0, "", def.primaryKey, true, false, false, true);
        for (std::size_t i = 0; i < def.indexes.size(); ++i) {
            const auto& x = def.indexes[i];
            addIndex(static_cast<int>(i + 1), x.name, x.fields, x.unique, x.caseInsensitive, x.descending, false);
        }
        db.Exec("COMMIT");
        // The journal mode cannot switch to WAL inside a transaction, so this comes after the
        // commit. The setting is kept in the file and holds for later openings.
        db.Exec("PRAGMA journal_mode=WAL");
    } catch (...) {
        // The connection was declared inside the try block, so it is already closed when its files
        // are removed here.
        fs::remove(tmp, ec);
        RemoveSideFiles(tmp.string());
        throw;
    }
    RemoveSideFiles(tmp.string());
    // The new file was written without the engine's syncing: it reaches the disk
    // before it takes the old table's place.
    if (!engine::SyncToDisk(tmp.string())) {
        const std::string why = std::strerror(errno);
        fs::remove(tmp, ec);
        throw DbError("Cannot create table " + target.string() + ": " + why);
    }
    // Replace the old table: its side files go first so they are never applied to the new one.
    std::string old = os::FindFileNoCase(folder, def.fileName);
    RemoveSideFiles(target.string());
    // The old file may be spelled in another letter case, and on a file system that tells case
    // apart the rename would not replace it: both would remain and a search without regard to case
    // could find either. So it is removed by its own name.
    if (!old.empty() && old != target.string()) {
        fs::remove(old, ec);
        RemoveSideFiles(old);
    }
    std::error_code renameError;
    // A file already at the target with the same spelling is replaced in one step; if the rename
    // fails, the temporary file is removed and the reason reported.
    fs::rename(tmp, target, renameError);
    if (renameError) {
        fs::remove(tmp, ec);
        throw DbError("Cannot create table " + target.string() + ": " + renameError.message());
    }
    engine::SyncToDisk(folder);  // the rename itself
}

}  // namespace qz::db
