#include "platform/db/WriteUnit.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <unordered_set>

#include "platform/db/Engine.h"
#include "platform/db/Table.h"

namespace fs = std::filesystem;

namespace qz::db {

namespace {

constexpr char kMagic[8] = {'Q', 'Z', 'U', 'N', 'D', 'O', '1', '\n'};
void (*gProbe)(int) = nullptr;

// Images in the journal: little helpers over a byte string.
void PutBytes(std::string& out, const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
void PutU8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }
void PutU32(std::string& out, std::uint32_t v) { PutBytes(out, &v, sizeof v); }
void PutI64(std::string& out, std::int64_t v) { PutBytes(out, &v, sizeof v); }
void PutText(std::string& out, const void* p, std::size_t n) {
    PutU32(out, static_cast<std::uint32_t>(n));
    PutBytes(out, p, n);
}
void PutText(std::string& out, const std::string& s) { PutText(out, s.data(), s.size()); }

std::uint64_t Checksum(const char* p, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

enum : std::uint8_t { kNull = 0, kInt = 1, kReal = 2, kText = 3, kBlob = 4 };

class Reader {
public:
    Reader(const std::string& data, std::size_t end) : d_(data), end_(end) {}
    void Get(void* p, std::size_t n) {
        if (pos_ + n > end_) throw DbError("damaged");
        std::memcpy(p, d_.data() + pos_, n);
        pos_ += n;
    }
    std::uint8_t U8() {
        std::uint8_t v;
        Get(&v, 1);
        return v;
    }
    std::uint32_t U32() {
        std::uint32_t v;
        Get(&v, sizeof v);
        return v;
    }
    std::int64_t I64() {
        std::int64_t v;
        Get(&v, sizeof v);
        return v;
    }
    std::string Text() {
        const std::uint32_t n = U32();
        if (pos_ + n > end_) throw DbError("damaged");
        std::string s = d_.substr(pos_, n);
        pos_ += n;
        return s;
    }

    bool AtEnd() const { return pos_ >= end_; }

private:
    const std::string& d_;
    std::size_t end_;
    std::size_t pos_ = sizeof kMagic;
};

std::string JournalPath(const std::string& folder) { return (fs::path(folder) / WriteUnit::JournalFile()).string(); }

std::string SystemText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Writes the journal under a temporary name, flushes it and gives it its name:
// a journal under its own name is always complete.
void WriteJournal(const std::string& folder, const std::string& body) {
    const std::string path = JournalPath(folder), tmp = path + ".tmp";
    std::string data(kMagic, sizeof kMagic);
    data += body;
    const std::uint64_t sum = Checksum(data.data(), data.size());
    PutBytes(data, &sum, sizeof sum);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw DbError(SystemText("Cannot create", tmp));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            const std::string why = SystemText("Cannot write", tmp);
            ::close(fd);
            ::unlink(tmp.c_str());
            throw DbError(why);
        }
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0) {
        const std::string why = SystemText("Cannot write", tmp);
        ::close(fd);
        ::unlink(tmp.c_str());
        throw DbError(why);
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = SystemText("Cannot write", path);
        ::unlink(tmp.c_str());
        throw DbError(why);
    }
    if (!engine::SyncToDisk(folder, true)) {
        const std::string why = SystemText("Cannot write", path);
        ::unlink(path.c_str());
        throw DbError(why);
    }
}

// Removes the journal: the unit is then written (or put back) for good.
bool RemoveJournal(const std::string& folder) {
    const std::string path = JournalPath(folder);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    engine::SyncToDisk(folder, true);
    return true;
}

void DropFiles(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& places);

}  // namespace

// The rows of one table as they were before the unit touched them.
struct WriteUnit::Recorder {
    Table* table = nullptr;
    std::unordered_set<std::int64_t> seen;
    std::string images;  // row id, 1 and the values, or row id and 0 for a new row
    std::uint32_t rows = 0;

    void Absent(std::int64_t rowId) {
        if (!seen.insert(rowId).second) return;
        PutI64(images, rowId);
        PutU8(images, 0);
        ++rows;
    }
    void Present(std::int64_t rowId, const std::vector<Value>& row) {
        if (!seen.insert(rowId).second) return;
        PutI64(images, rowId);
        PutU8(images, 1);
        for (const Value& v : row) {
            if (v.IsNull()) {
                PutU8(images, kNull);
            } else if (v.IsInt() || v.IsBool()) {
                PutU8(images, kInt);
                PutI64(images, v.AsInt());
            } else if (v.IsDouble()) {
                PutU8(images, kReal);
                const double d = v.AsDouble();
                PutBytes(images, &d, sizeof d);
            } else {
                PutU8(images, kText);
                PutText(images, std::get<std::string>(v.Raw()));
            }
        }
        ++rows;
    }
};

WriteUnit::WriteUnit(std::string journalFolder) : folder_(std::move(journalFolder)) {}

WriteUnit::~WriteUnit() {
    try {
        Rollback();
    } catch (...) {
    }
    // Files of a unit that was never written do not stay behind.
    if (!written_) DropFiles(folder_, places_);
}

const char* WriteUnit::JournalFile() { return "Zapis.jrn"; }

void WriteUnit::SetCommitProbe(void (*probe)(int)) { gProbe = probe; }

bool WriteUnit::Active() const { return active_; }

void WriteUnit::Add(Table& table) {
    if (active_) throw DbError("A table cannot join a unit already begun");
    for (Table* t : tables_)
        if (t == &table) return;
    tables_.push_back(&table);
}

void WriteUnit::Begin() {
    if (active_) throw DbError("The unit is already begun");
    Recover(folder_);
    recorders_.clear();
    failed_ = nullptr;
    std::size_t started = 0;
    try {
        for (Table* t : tables_) {
            failed_ = t;
            auto r = std::make_unique<Recorder>();
            r->table = t;
            t->StartTransaction();
            ++started;
            recorders_.push_back(std::move(r));
        }
        failed_ = nullptr;
    } catch (...) {
        for (std::size_t i = 0; i < started; ++i) {
            try {
                tables_[i]->Rollback();
            } catch (...) {
            }
        }
        recorders_.clear();
        throw;
    }
    active_ = true;
}

WriteUnit::Recorder* WriteUnit::Find(Table& table) {
    for (auto& r : recorders_)
        if (r->table == &table) return r.get();
    return nullptr;
}

void WriteUnit::RecordRow(Table& table, std::int64_t rowId, const std::vector<Value>& row) {
    if (Recorder* r = Find(table)) r->Present(rowId, row);
}

void WriteUnit::RecordNewRow(Table& table, std::int64_t rowId) {
    if (Recorder* r = Find(table)) r->Absent(rowId);
}

void WriteUnit::ForEachWritten(const Table& table,
                               const std::function<void(std::int64_t, const std::vector<Value>*)>& fn) const {
    for (const auto& r : recorders_) {
        if (r->table != &table) continue;
        // The images as Recorder wrote them: row id, present flag, typed values.
        const std::size_t fields = table.Fields().size();
        std::string data(kMagic, sizeof kMagic);
        data += r->images;
        Reader in(data, data.size());
        std::vector<Value> row;
        while (!in.AtEnd()) {
            const std::int64_t id = in.I64();
            if (in.U8() == 0) {
                fn(id, nullptr);
                continue;
            }
            row.assign(fields, Value());
            for (Value& v : row) {
                const std::uint8_t type = in.U8();
                if (type == kInt) {
                    v = Value(in.I64());
                } else if (type == kReal) {
                    double d;
                    in.Get(&d, sizeof d);
                    v = Value(d);
                } else if (type == kText || type == kBlob) {
                    v = Value(in.Text());
                }
            }
            fn(id, &row);
        }
    }
}

void WriteUnit::Finish() {
    recorders_.clear();
    active_ = false;
}

void WriteUnit::PutInPlace(const std::string& from, const std::string& to) {
    // The journal names the files when the unit commits: until then a file may
    // join, also once the tables' transactions have begun.
    if (written_) throw DbError("A file cannot join a unit already written");
    places_.emplace_back(from, to);
}

namespace {

std::string DonePath(const std::string& folder) { return (fs::path(folder) / WriteUnit::DoneFile()).string(); }

// A path as the journal keeps it: relative to its folder when it lies there.
std::string JournalName(const std::string& folder, const std::string& path) {
    const fs::path p(path);
    return p.parent_path() == fs::path(folder) ? p.filename().string() : p.string();
}
std::string FromJournal(const std::string& folder, const std::string& name) {
    return fs::path(name).is_relative() ? (fs::path(folder) / name).string() : name;
}

// The files of a unit that was not written: they never take their places.
void DropFiles(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& places) {
    for (const auto& [from, to] : places) ::unlink(FromJournal(folder, from).c_str());
}

struct JournalImages {
    struct Row {
        std::int64_t id;
        bool present;
        std::vector<std::pair<std::uint8_t, std::string>> values;
    };
    struct TableImages {
        std::string file, name;
        std::vector<std::string> columns;
        std::vector<Row> rows;
        bool knownGeneration = false;
        std::uint32_t generation = 0;
    };
    std::vector<TableImages> tables;
    std::vector<std::pair<std::string, std::string>> places;
};

// Reads a journal (or a done mark) whole; throws DbError when it cannot be read
// or is damaged, so that a damaged journal writes nothing.
JournalImages ReadJournal(const std::string& path) {
    std::string data;
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw DbError(SystemText("Cannot read", path));
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const std::string why = SystemText("Cannot read", path);
                ::close(fd);
                throw DbError(why);
            }
            data.append(buf, std::size_t(n));
        }
        ::close(fd);
    }
    const std::string damaged = "The write journal " + path + " is damaged";
    if (data.size() < sizeof kMagic + 8 || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) throw DbError(damaged);
    std::uint64_t sum;
    std::memcpy(&sum, data.data() + data.size() - 8, 8);
    if (Checksum(data.data(), data.size() - 8) != sum) throw DbError(damaged);
    JournalImages out;
    try {
        Reader in(data, data.size() - 8);
        out.tables.resize(in.U32());
        for (auto& t : out.tables) {
            t.file = in.Text();
            t.name = in.Text();
            t.columns.resize(in.U32());
            for (auto& c : t.columns) c = in.Text();
            t.rows.resize(in.U32());
            for (auto& r : t.rows) {
                r.id = in.I64();
                r.present = in.U8() != 0;
                if (!r.present) continue;
                r.values.resize(t.columns.size());
                for (auto& [type, v] : r.values) {
                    type = in.U8();
                    if (type == kInt || type == kReal) {
                        v.resize(8);
                        in.Get(v.data(), 8);
                    } else if (type == kText || type == kBlob) {
                        v = in.Text();
                    } else if (type != kNull) {
                        throw DbError("damaged");
                    }
                }
            }
        }
        // The files put in place with the unit, when it has any.
        if (!in.AtEnd()) {
            out.places.resize(in.U32());
            for (auto& [from, to] : out.places) {
                from = in.Text();
                to = in.Text();
            }
        }
        // The generation of each table file as the unit wrote it.
        if (!in.AtEnd()) {
            if (in.U32() != out.tables.size()) throw DbError("damaged");
            for (auto& t : out.tables) {
                t.generation = in.U32();
                t.knownGeneration = true;
            }
        }
        if (!in.AtEnd()) throw DbError("damaged");
    } catch (const DbError& e) {
        if (std::string(e.what()) == "damaged") throw DbError(damaged);
        throw;
    }
    return out;
}

// Puts the files of a written unit in place and removes its done mark; nothing
// to do without one. A file already in place (its new name gone) is passed over.
void FinishWrittenUnit(const std::string& folder) {
    const std::string done = DonePath(folder);
    std::error_code ec;
    if (!fs::exists(done, ec)) return;
    const JournalImages j = ReadJournal(done);
    for (const auto& [from, to] : j.places) {
        const std::string f = FromJournal(folder, from), t = FromJournal(folder, to);
        if (!fs::exists(f, ec)) continue;
        if (::rename(f.c_str(), t.c_str()) != 0) throw DbError(SystemText("Cannot write", t));
    }
    engine::SyncToDisk(folder, true);
    if (::unlink(done.c_str()) != 0 && errno != ENOENT) throw DbError(SystemText("Cannot remove", done));
    engine::SyncToDisk(folder, true);
}

}  // namespace

const char* WriteUnit::DoneFile() { return "Zapis.ok"; }

void WriteUnit::Commit() {
    if (!active_) throw DbError("The unit is not begun");
    // The images of every table that was written, in the journal before any commit.
    std::string body;
    std::uint32_t written = 0;
    for (auto& r : recorders_)
        if (r->rows > 0) ++written;
    // Files to put in place need the journal even for one table: it names them.
    const bool journal = written > 1 || !places_.empty();
    if (journal) {
        PutU32(body, written);
        for (auto& r : recorders_) {
            if (r->rows == 0) continue;
            PutText(body, JournalName(folder_, r->table->Path()));
            PutText(body, r->table->TableName());
            PutU32(body, std::uint32_t(r->table->Fields().size()));
            for (const auto& f : r->table->Fields()) PutText(body, f.name);
            PutU32(body, r->rows);
            body += r->images;
        }
        PutU32(body, std::uint32_t(places_.size()));
        for (const auto& [from, to] : places_) {
            PutText(body, JournalName(folder_, from));
            PutText(body, JournalName(folder_, to));
        }
        try {
            PutU32(body, written);
            for (auto& r : recorders_)
                if (r->rows > 0) PutU32(body, Generation(r->table->Path()));
            WriteJournal(folder_, body);
        } catch (...) {
            Rollback();
            throw;
        }
    }
    // One table written (or none) and no files: its own commit is the unit's.
    std::size_t committed = 0;
    try {
        for (auto& r : recorders_) {
            if (gProbe && journal) gProbe(int(committed));
            failed_ = r->table;
            r->table->Commit();
            failed_ = nullptr;
            ++committed;
        }
        if (gProbe && journal) gProbe(int(committed));
    } catch (const std::exception& e) {
        std::string failure = e.what();
        for (std::size_t i = committed; i < recorders_.size(); ++i) {
            try {
                recorders_[i]->table->Rollback();
            } catch (...) {
            }
        }
        // The tables that took the unit are put back; those that did not are as
        // they were and need no write (the disk may be full).
        std::uint32_t taken = 0;
        for (std::size_t i = 0; i < committed; ++i)
            if (recorders_[i]->rows > 0) ++taken;
        Finish();
        if (journal && committed > 0) {
            try {
                Restore(folder_, taken);
            } catch (const std::exception& again) {
                failure += std::string("\r") + again.what();
            }
        } else if (journal) {
            DropFiles(folder_, places_);
            RemoveJournal(folder_);
        }
        throw DbError(failure);
    }
    Finish();
    if (!journal) return;
    if (places_.empty()) {
        if (!RemoveJournal(folder_)) {
            // The journal that cannot go would put the tables back later: they go
            // back now, and the unit counts as not written.
            const std::string why = SystemText("Cannot remove", JournalPath(folder_));
            Recover(folder_);
            throw DbError(why);
        }
        return;
    }
    // The journal becomes the done mark: from this moment the unit is written, and
    // its files take their places (now, or at the next Begin or Recover).
    if (::rename(JournalPath(folder_).c_str(), DonePath(folder_).c_str()) != 0) {
        const std::string why = SystemText("Cannot write", DonePath(folder_));
        Recover(folder_);
        throw DbError(why);
    }
    written_ = true;
    engine::SyncToDisk(folder_, true);
    if (gProbe) gProbe(int(committed) + 1);
    try {
        FinishWrittenUnit(folder_);
    } catch (const std::exception&) {
        // The done mark stays: the next Begin or Recover puts the files in place.
    }
}

void WriteUnit::Rollback() {
    if (!active_) return;
    std::string failure;
    for (auto& r : recorders_) {
        try {
            if (r->table->Active()) r->table->Rollback();
        } catch (const std::exception& e) {
            if (failure.empty()) failure = e.what();
        }
    }
    Finish();
    DropFiles(folder_, places_);
    if (!failure.empty()) throw DbError(failure);
}

bool WriteUnit::Pending(const std::string& journalFolder) {
    std::error_code ec;
    return fs::exists(JournalPath(journalFolder), ec);
}

void WriteUnit::Recover(const std::string& folder) {
    Restore(folder, UINT32_MAX);
    FinishWrittenUnit(folder);
}

std::uint32_t WriteUnit::Generation(const std::string& tablePath) {
    engine::Connection db(tablePath, false);
    sqlite3_stmt* st = db.Prepare("PRAGMA user_version");
    db.Check(sqlite3_step(st));
    const auto generation = static_cast<std::uint32_t>(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    return generation;
}

void WriteUnit::NewGeneration(const std::string& newFile, const std::string& replaced) {
    std::error_code ec;
    const std::uint32_t old = fs::exists(replaced, ec) ? Generation(replaced) : 0;
    std::random_device random;
    std::uint32_t generation = 0;
    while (generation == 0 || generation == old) generation = random() & 0x7fffffffu;
    engine::Connection db(newFile, false);
    db.Exec("PRAGMA user_version = " + std::to_string(generation));
}

void WriteUnit::Restore(const std::string& folder, std::uint32_t firstTables) {
    const std::string path = JournalPath(folder);
    std::error_code ec;
    fs::remove(path + ".tmp", ec);  // never given its name: the unit had not begun to commit
    if (!fs::exists(path, ec)) return;
    const JournalImages j = ReadJournal(path);
    for (std::uint32_t t = 0; t < j.tables.size(); ++t) {
        if (t >= firstTables) continue;  // never committed: as it was
        const auto& img = j.tables[t];
        const std::string file = FromJournal(folder, img.file);
        if (!fs::exists(file, ec)) continue;  // the table itself is gone: nothing to put back
        // Another file took the table's place since (a list read anew): the unit's
        // rows were never in it, and its rows are not to be touched.
        if (img.knownGeneration && Generation(file) != img.generation) continue;
        engine::Connection db(file, false);
        try {
            db.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; BEGIN IMMEDIATE");
            const std::string table = engine::Quote(img.name);
            sqlite3_stmt* del = db.Prepare("DELETE FROM " + table + " WHERE rowid = ?");
            for (const auto& r : img.rows) {
                sqlite3_reset(del);
                sqlite3_bind_int64(del, 1, r.id);
                db.Check(sqlite3_step(del));
            }
            sqlite3_reset(del);
            std::string cols = "rowid", marks = "?";
            for (const auto& c : img.columns) {
                cols += ", " + engine::Quote(c);
                marks += ", ?";
            }
            sqlite3_stmt* ins = db.Prepare("INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")");
            for (const auto& r : img.rows) {
                if (!r.present) continue;
                sqlite3_reset(ins);
                sqlite3_clear_bindings(ins);
                sqlite3_bind_int64(ins, 1, r.id);
                for (std::size_t i = 0; i < r.values.size(); ++i) {
                    const auto& [type, v] = r.values[i];
                    const int at = int(i) + 2;
                    if (type == kInt) {
                        std::int64_t x;
                        std::memcpy(&x, v.data(), 8);
                        sqlite3_bind_int64(ins, at, x);
                    } else if (type == kReal) {
                        double x;
                        std::memcpy(&x, v.data(), 8);
                        sqlite3_bind_double(ins, at, x);
                    } else if (type == kText) {
                        sqlite3_bind_text(ins, at, v.data(), int(v.size()), SQLITE_TRANSIENT);
                    } else if (type == kBlob) {
                        sqlite3_bind_blob(ins, at, v.data(), int(v.size()), SQLITE_TRANSIENT);
                    }
                }
                db.Check(sqlite3_step(ins));
            }
            sqlite3_reset(ins);
            db.Exec("COMMIT");
        } catch (const DbError& e) {
            if (!sqlite3_get_autocommit(db.Handle())) sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw DbError(std::string(e.what()) + ": " + file, e.Code());
        }
    }
    DropFiles(folder, j.places);
    if (!RemoveJournal(folder)) throw DbError(SystemText("Cannot remove", path));
}

}  // namespace qz::db
