#include "imports/TakenLines.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/EntryTies.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::imports {

namespace {

namespace fs = std::filesystem;
using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;

struct Taken {
    std::string listPath;  // the list's table file
    std::string key;       // what the file says of the line (LineKey)
    std::string wn, ma;    // the accounts the line had: its side
    int lineId = 0;        // its number on the list when it was taken
    std::string dowod;
    std::int64_t entryId = 0;
    ClientDataSet* entries = nullptr;  // the entries dataset whose change log holds the entry
    bool storing = false;                    // its line goes in the unit being written
};

// Never destroyed: a dataset of static lifetime going at the program's end lets go of its takes.
std::vector<Taken>& Takes() {
    static auto* takes = new std::vector<Taken>;
    return *takes;
}

// Where a list's own columns lie: the number, the tick and the two accounts, none
// of which the file says.
struct ListFields {
    int id = -1, tick = -1, wn = -1, ma = -1;
};
ListFields FieldsOf(const Table& t) {
    ListFields f;
    const auto& fields = t.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& n = fields[i].name;
        const int at = static_cast<int>(i);
        if (qz::os::EqualNoCase(n, "ID")) f.id = at;
        else if (qz::os::EqualNoCase(n, "Wyb")) f.tick = at;
        else if (qz::os::EqualNoCase(n, "WNPrzychod")) f.wn = at;
        else if (qz::os::EqualNoCase(n, "MARozchod")) f.ma = at;
    }
    return f;
}

// A line by what its file says: every value but the list's own columns, each with its kind.
std::string LineKey(const std::vector<Value>& row, const ListFields& f) {
    std::string k;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int at = static_cast<int>(i);
        if (at == f.id || at == f.tick || at == f.wn || at == f.ma) continue;
        const Value& v = row[i];
        if (v.IsNull()) {
            k += "n;";
        } else if (v.IsInt() || v.IsBool()) {
            k += "i" + std::to_string(v.AsInt()) + ";";
        } else if (v.IsDouble()) {
            const double d = v.AsDouble();
            std::uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            k += "d" + std::to_string(bits) + ";";
        } else {
            const std::string s = v.AsString();
            k += "t" + std::to_string(s.size()) + ":" + s;
        }
    }
    return k;
}

std::string TextAt(const std::vector<Value>& row, int at) {
    return at < 0 || row[std::size_t(at)].IsNull() ? std::string() : row[std::size_t(at)].AsString();
}

struct ListRow {
    std::int64_t rowId = 0;
    int id = 0;
    std::string key, wn, ma;
    std::vector<Value> row;
};

std::vector<ListRow> ReadRows(const Table& t) {
    const ListFields f = FieldsOf(t);
    std::vector<ListRow> rows;
    t.ForEachRowWithId([&](std::int64_t rowId, const std::vector<Value>& row) {
        ListRow r;
        r.rowId = rowId;
        r.id = f.id < 0 ? 0 : static_cast<int>(row[std::size_t(f.id)].AsInt());
        r.key = LineKey(row, f);
        r.wn = TextAt(row, f.wn);
        r.ma = TextAt(row, f.ma);
        r.row = row;
        rows.push_back(std::move(r));
    });
    std::stable_sort(rows.begin(), rows.end(), [](const ListRow& a, const ListRow& b) { return a.id < b.id; });
    return rows;
}

// The same line: what the file says is the same, and so is its side. The list keeps
// the amount without its sign, and the line read again keeps the account of its own
// side (the bank's, the cash box's) while the learning may give the other side
// another one; a payment and a receipt of one day, amount and text share neither.
bool SameLine(const Taken& k, const ListRow& r) { return k.key == r.key && (k.wn == r.wn || k.ma == r.ma); }

// Each take stands for one row of the list: the row of its own number when that is
// still its line (the list was not read anew), else the first row of that line no
// other take stands for. The row's place for each take, -1 when none.
std::vector<int> MatchRows(const std::vector<const Taken*>& takes, const std::vector<ListRow>& rows) {
    std::vector<int> at(takes.size(), -1);
    std::vector<char> used(rows.size(), 0);
    for (std::size_t t = 0; t < takes.size(); ++t)
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (!used[r] && rows[r].id == takes[t]->lineId && SameLine(*takes[t], rows[r])) {
                at[t] = static_cast<int>(r);
                used[r] = 1;
                break;
            }
    for (std::size_t t = 0; t < takes.size(); ++t) {
        if (at[t] >= 0) continue;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (!used[r] && SameLine(*takes[t], rows[r])) {
                at[t] = static_cast<int>(r);
                used[r] = 1;
                break;
            }
    }
    return at;
}

using EntryKey = std::pair<std::int64_t, std::string>;  // IDNOTY, DOWOD

// An entry by what it holds but its id: the same entry in a kept copy whose ids were renumbered.
std::string EntrySignature(const std::vector<Value>& row, const qz::data::UnitRows& rows) {
    std::string s;
    for (const char* name : {"LP", "DATA", "KONTO1", "KONTO2", "OPIS"}) {
        const int at = rows.Field(name);
        s += (at < 0 || row[std::size_t(at)].IsNull() ? std::string() : row[std::size_t(at)].AsString()) + '\x1f';
    }
    const int kwota = rows.Field("KWOTA");
    if (kwota >= 0 && !row[std::size_t(kwota)].IsNull())
        s += std::to_string(std::llround(row[std::size_t(kwota)].AsDouble() * 100.0));
    return s;
}

// The entries of the entries dataset's table that the change logs of `sets` (and
// those they wait with) store: added or changed, not removed; each with its signature.
std::map<EntryKey, std::string> EntriesStoredBy(const std::vector<ClientDataSet*>& sets, ClientDataSet& entries) {
    std::map<EntryKey, std::string> out;
    if (!entries.Active() || !entries.Table() || !entries.Table()->Active()) return out;
    const qz::db::Table& t = *entries.Table();
    qz::data::UnitRows rows(sets, t.Folder(), fs::path(t.Path()).filename().string());
    const int id = rows.Field("IDNOTY"), dowod = rows.Field("DOWOD");
    if (id < 0 || dowod < 0) return out;
    rows.ForEachOther([&](const std::vector<Value>& r) {
        out.emplace(EntryKey{r[std::size_t(id)].AsInt(), r[std::size_t(dowod)].AsString()}, EntrySignature(r, rows));
    });
    return out;
}

// The list tables of the unit being written, with the takes whose lines leave them in it.
struct ListInUnit {
    std::string path;
    std::vector<const Taken*> takes;
    std::unique_ptr<Table> table;
    std::map<const ClientDataSet*, int> deleted;  // lines deleted, by the entries that took them
};
std::vector<ListInUnit>& UnitLists() {
    static std::vector<ListInUnit> lists;
    return lists;
}

// The lines a written unit deleted for the entries of kept copies, by list file:
// told at the year's opening.
std::map<const ClientDataSet*, std::map<std::string, int>>& StoredFromCopies() {
    static std::map<const ClientDataSet*, std::map<std::string, int>> stored;
    return stored;
}

std::vector<Table*> JoinUnit(const std::vector<ClientDataSet*>& sets) {
    auto& lists = UnitLists();
    lists.clear();
    std::map<const ClientDataSet*, std::map<EntryKey, std::string>> stored;
    for (Taken& k : Takes()) {
        k.storing = false;
        const auto in = std::find(sets.begin(), sets.end(), k.entries);
        if (in == sets.end()) continue;
        auto s = stored.find(k.entries);
        if (s == stored.end()) s = stored.emplace(k.entries, EntriesStoredBy(sets, **in)).first;
        if (!s->second.count({k.entryId, k.dowod})) continue;
        k.storing = true;
        auto l = std::find_if(lists.begin(), lists.end(), [&](const ListInUnit& x) { return x.path == k.listPath; });
        if (l == lists.end()) {
            lists.push_back({k.listPath, {}, nullptr, {}});
            l = lists.end() - 1;
        }
        l->takes.push_back(&k);
    }
    std::vector<Table*> tables;
    for (ListInUnit& l : lists) {
        std::error_code ec;
        if (!fs::exists(l.path, ec)) continue;  // the list is gone: its lines with it
        l.table = std::make_unique<Table>();
        l.table->Open(fs::path(l.path).parent_path().string(), fs::path(l.path).filename().string());
        tables.push_back(l.table.get());
    }
    return tables;
}

void WriteUnitLists(qz::db::WriteUnit& unit) {
    for (ListInUnit& l : UnitLists()) {
        if (!l.table) continue;
        Table& t = *l.table;
        const std::vector<ListRow> rows = ReadRows(t);
        const std::vector<int> at = MatchRows(l.takes, rows);
        for (std::size_t k = 0; k < at.size(); ++k) {
            if (at[k] < 0) continue;
            const ListRow& r = rows[std::size_t(at[k])];
            if (!t.GotoRowId(r.rowId)) continue;
            unit.RecordRow(t, r.rowId, r.row);
            t.Delete();
            ++l.deleted[l.takes[k]->entries];
        }
    }
}

void UnitDone(bool written) {
    if (written) {
        for (const ListInUnit& l : UnitLists())
            for (const auto& [entries, n] : l.deleted) StoredFromCopies()[entries][fs::path(l.path).filename().string()] += n;
        std::erase_if(Takes(), [](const Taken& k) { return k.storing; });
    }
    for (Taken& k : Takes()) k.storing = false;
    UnitLists().clear();
}

// The takes `gone` picks leave the running program (none whose line goes in the
// unit being written) and their lines are offered again. They come back unticked:
// the operator chooses them again, rather than a later posting taking them in
// unseen with the lines chosen then.
void GiveBack(const std::function<bool(const Taken&)>& gone) {
    auto picked = [&](const Taken& k) { return !k.storing && gone(k); };
    std::vector<Taken> back;
    for (const Taken& k : Takes())
        if (picked(k)) back.push_back(k);
    if (back.empty()) return;
    std::erase_if(Takes(), picked);
    std::vector<std::string> lists;
    for (const Taken& k : back)
        if (std::find(lists.begin(), lists.end(), k.listPath) == lists.end()) lists.push_back(k.listPath);
    for (const std::string& path : lists) {
        try {
            if (!fs::exists(path)) continue;
            Table t;
            t.Open(fs::path(path).parent_path().string(), fs::path(path).filename().string());
            const int tick = FieldsOf(t).tick;
            if (tick < 0) continue;
            std::vector<const Taken*> mine;
            for (const Taken& k : back)
                if (k.listPath == path) mine.push_back(&k);
            const std::vector<ListRow> rows = ReadRows(t);
            t.StartTransaction();
            for (const int at : MatchRows(mine, rows)) {
                if (at < 0 || !t.GotoRowId(rows[std::size_t(at)].rowId)) continue;
                t.Edit();
                t.SetField("Wyb", Value(0));
                t.Post();
            }
            t.Commit();
        } catch (const std::exception&) {
            // A list another program holds keeps its ticks; the lines are offered all the same.
        }
    }
}

// Changes left a dataset's change log unwritten: the lines taken by entries that no
// longer wait to be stored are offered again. Every take is looked at against the
// change log of its own entries, since another cursor on the same rows (a clone
// of the entries) may be the one that dropped them. A dataset that goes away (the
// copy an opening read, left on a failure) only lets go of its takes: its copy and
// the lines kept beside it stay as they are.
void ChangesUnwritten(ClientDataSet& ds, qz::data::SaveUnit::Unwritten how) {
    using Unwritten = qz::data::SaveUnit::Unwritten;
    auto& takes = Takes();
    if (takes.empty()) return;
    if (how == Unwritten::DataSetGone) {
        std::erase_if(takes, [&](const Taken& k) { return k.entries == &ds; });
        return;
    }
    std::map<const ClientDataSet*, std::map<EntryKey, std::string>> waiting;
    for (const Taken& k : takes) {
        if (k.storing || waiting.count(k.entries)) continue;
        auto& w = waiting[k.entries];
        if (k.entries != &ds || how != Unwritten::All) w = EntriesStoredBy({k.entries}, *k.entries);
    }
    GiveBack([&](const Taken& k) {
        const auto w = waiting.find(k.entries);
        return w != waiting.end() && !w->second.count({k.entryId, k.dowod});
    });
}

std::string ListPath(const std::string& folder, const std::string& file) {
    const std::string found = Table::FilePath(folder, file);
    return found.empty() ? (fs::path(folder) / file).string() : found;
}

// --- The taken lines kept beside the entries' XML copy ------------------------------------
//
// One line a take: the list's file, the line's number, what its file says, its two
// accounts, the entry's document, id and signature, separated by tabs; each field
// with "%", tabs and line ends written as "%" and two hexadecimal digits.

constexpr const char* kKeptTakesHead = "QZ-POZYCJE-POBRANE 1";

std::string Escaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", static_cast<unsigned char>(c));
            out += b;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        out.push_back(Unescaped(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from)));
        if (tab == std::string::npos) return out;
        from = tab + 1;
    }
}

// Writes the text to the file and on the disk; throws with the system's text.
void WriteSynced(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("Cannot write file \"" + path + "\": " + std::strerror(errno));
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
              ::fsync(::fileno(f)) == 0;
    const int why = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(path.c_str());
        throw std::runtime_error("Cannot write file \"" + path + "\": " + std::strerror(why ? why : errno));
    }
}

std::vector<std::pair<std::string, std::string>> KeepTakes(const std::vector<ClientDataSet*>& sets,
                                                           const std::string& year) {
    std::vector<std::pair<std::string, std::string>> files;
    const auto& takes = Takes();
    for (ClientDataSet* ds : sets) {
        const bool holds = std::any_of(takes.begin(), takes.end(), [&](const Taken& k) { return k.entries == ds; });
        const std::string existing = qz::os::FindFileNoCase(year, ds->Name() + kKeptTakesSuffix);
        // A file an earlier failed save left is replaced, so that it never speaks of other changes.
        if (!holds && existing.empty()) continue;
        const std::map<EntryKey, std::string> stored = EntriesStoredBy(sets, *ds);
        std::string text = std::string(kKeptTakesHead) + "\n";
        for (const Taken& k : takes) {
            if (k.entries != ds) continue;
            const auto e = stored.find({k.entryId, k.dowod});
            if (e == stored.end()) continue;  // its entry is not kept: its line stays offered
            text += Escaped(fs::path(k.listPath).filename().string()) + "\t" + std::to_string(k.lineId) + "\t" +
                    Escaped(k.key) + "\t" + Escaped(k.wn) + "\t" + Escaped(k.ma) + "\t" + Escaped(k.dowod) + "\t" +
                    std::to_string(k.entryId) + "\t" + Escaped(e->second) + "\n";
        }
        const std::string to = existing.empty() ? (fs::path(year) / (ds->Name() + kKeptTakesSuffix)).string() : existing;
        WriteSynced(to + ".new", text);
        files.emplace_back(to + ".new", to);
    }
    return files;
}

// The copies took their places with the takes beside them: the takes leave the
// running program, their lines staying taken there.
void KeptTakes(const std::vector<ClientDataSet*>& sets) {
    std::erase_if(Takes(), [&](const Taken& k) { return std::find(sets.begin(), sets.end(), k.entries) != sets.end(); });
}

void LoadTakes(const std::string& year, const ClientDataSet& working, ClientDataSet& copy) {
    StoredFromCopies().erase(&copy);
    const std::string path = qz::os::FindFileNoCase(year, working.Name() + kKeptTakesSuffix);
    if (path.empty() || !copy.Table() || !copy.Table()->Active()) return;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kKeptTakesHead) return;
    struct Mark {
        Taken take;
        std::string signature;
    };
    std::vector<Mark> marks;
    const std::string company = qz::core::Ctx().CompanyDataPath;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() != 8) continue;
        Mark m;
        m.take.listPath = ListPath(company, f[0]);
        m.take.lineId = std::atoi(f[1].c_str());
        m.take.key = f[2];
        m.take.wn = f[3];
        m.take.ma = f[4];
        m.take.dowod = f[5];
        m.take.entryId = std::atoll(f[6].c_str());
        m.signature = f[7];
        marks.push_back(std::move(m));
    }
    if (marks.empty()) return;
    // The copy's entries, found by document and signature: its own id first, else
    // (renumbered at the opening, or by an earlier one) another entry of the same
    // signature not yet taken for another kept entry.
    const Table& t = *copy.Table();
    qz::data::UnitRows rows({&copy}, t.Folder(), fs::path(t.Path()).filename().string());
    const int id = rows.Field("IDNOTY"), dowod = rows.Field("DOWOD");
    if (id < 0 || dowod < 0) return;
    struct Entry {
        EntryKey key;
        std::string signature;
    };
    std::vector<Entry> entries;
    rows.ForEachOther([&](const std::vector<Value>& r) {
        entries.push_back({{r[std::size_t(id)].AsInt(), r[std::size_t(dowod)].AsString()}, EntrySignature(r, rows)});
    });
    std::map<EntryKey, EntryKey> now;  // the kept entry -> the copy's entry
    std::set<EntryKey> given;
    auto find = [&](const Mark& m, bool ownId) -> const Entry* {
        for (const Entry& e : entries)
            if (e.key.second == m.take.dowod && e.signature == m.signature && !given.count(e.key) &&
                (!ownId || e.key.first == m.take.entryId))
                return &e;
        return nullptr;
    };
    for (const bool ownId : {true, false})
        for (const Mark& m : marks) {
            const EntryKey was{m.take.entryId, m.take.dowod};
            if (now.count(was)) continue;
            if (const Entry* e = find(m, ownId)) {
                now.emplace(was, e->key);
                given.insert(e->key);
            }
        }
    for (Mark& m : marks) {
        const auto e = now.find({m.take.entryId, m.take.dowod});
        if (e == now.end()) continue;  // the entry is not among the kept changes: its line stays offered
        m.take.entryId = e->second.first;
        m.take.entries = &copy;
        Takes().push_back(std::move(m.take));
    }
}

void TakesDone(qz::core::EntryTies::End end, const ClientDataSet&, const ClientDataSet& copy) {
    using End = qz::core::EntryTies::End;
    if (end == End::Dropped) {
        GiveBack([&](const Taken& k) { return k.entries == &copy; });
    } else {
        // Written: their lines left their lists with them. Held: the changes wait in
        // the copies again, and the working entries take the lines up from beside
        // them as they open from the copies, as they hold the entries then.
        std::erase_if(Takes(), [&](const Taken& k) { return k.entries == &copy; });
    }
    const auto stored = StoredFromCopies().find(&copy);
    if (stored == StoredFromCopies().end()) return;
    const std::map<std::string, int> lists = stored->second;
    StoredFromCopies().erase(stored);
    if (end != End::Written || lists.empty()) return;
    std::string named;
    for (const auto& [file, n] : lists)
        named += (named.empty() ? "" : ", ") + file + " (" + std::to_string(n) + ")";
    qz::core::ShowInformation("Informacja !",
                              "Zmiany zachowane w kopiach XML po nieudanym zapisie zostały zapisane w zbiorach roku.\r"
                              "Zaksięgowane w nich pozycje importu zostały usunięte z list: " + named + ".");
}

void EnsureCompanion() {
    static bool added = false;
    if (added) return;
    added = true;
    qz::data::SaveUnit::Companion c;
    c.join = JoinUnit;
    c.write = WriteUnitLists;
    c.done = UnitDone;
    c.holds = [](const ClientDataSet& ds) {
        return std::any_of(Takes().begin(), Takes().end(), [&](const Taken& k) { return k.entries == &ds; });
    };
    c.unwritten = ChangesUnwritten;
    qz::data::SaveUnit::AddCompanion(std::move(c));
    qz::core::EntryTies ties;
    ties.letGo = LetGoOfEntryLines;
    ties.keep = KeepTakes;
    ties.kept = KeptTakes;
    ties.load = LoadTakes;
    ties.done = TakesDone;
    qz::core::AddEntryTies(std::move(ties));
}

// The year's opening may find lines kept with the copies before anything was posted
// in this run: the companion is there from the start.
const bool kCompanionAdded = [] {
    EnsureCompanion();
    return true;
}();

}  // namespace

void TakeListLines(const std::string& folder, const ImportListProfile& p, const std::map<int, std::int64_t>& entryOfLine,
                   const std::string& dowod, ClientDataSet& entries) {
    if (entryOfLine.empty() || !Table::Exists(folder, p.tableFile)) return;
    EnsureCompanion();
    const std::string path = ListPath(folder, p.tableFile);
    Table t;
    t.Open(folder, p.tableFile);
    std::vector<Taken> taken;
    for (const ListRow& r : ReadRows(t)) {
        const auto e = entryOfLine.find(r.id);
        if (e != entryOfLine.end()) taken.push_back({path, r.key, r.wn, r.ma, r.id, dowod, e->second, &entries});
    }
    for (Taken& k : taken) Takes().push_back(std::move(k));
}

std::set<int> TakenLineIds(const std::string& folder, const ImportListProfile& p, ClientDataSet& entries) {
    std::set<int> ids;
    auto& takes = Takes();
    if (takes.empty()) return ids;
    // A line whose entry no longer waits to be stored is offered again; so is one
    // taken by another data module's entries (a year since closed).
    const std::map<EntryKey, std::string> waiting = EntriesStoredBy({&entries}, entries);
    std::erase_if(takes, [&](const Taken& k) {
        return !k.storing && (k.entries != &entries || !waiting.count({k.entryId, k.dowod}));
    });
    const std::string path = ListPath(folder, p.tableFile);
    std::vector<const Taken*> mine;
    for (const Taken& k : takes)
        if (k.listPath == path) mine.push_back(&k);
    if (mine.empty() || !Table::Exists(folder, p.tableFile)) return ids;
    Table t;
    t.Open(folder, p.tableFile);
    const std::vector<ListRow> rows = ReadRows(t);
    for (const int at : MatchRows(mine, rows))
        if (at >= 0) ids.insert(rows[std::size_t(at)].id);
    return ids;
}

void LetGoOfEntryLines(const ClientDataSet& entries, const std::string& dowod, std::int64_t entryId) {
    GiveBack([&](const Taken& k) { return k.entries == &entries && k.entryId == entryId && k.dowod == dowod; });
}

void ForgetTakenLines() {
    Takes().clear();
    StoredFromCopies().clear();
}

}  // namespace qz::imports
