#include "imports/TakenLines.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Text.h"

namespace qz::imports {

namespace {

namespace fs = std::filesystem;
using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;

struct Taken {
    std::string listPath;  // the list's table file
    std::string key;       // the line's values but the tick
    std::string dowod;
    std::int64_t entryId = 0;
    const ClientDataSet* entries = nullptr;  // compared, read only through a dataset handed in
    bool storing = false;                    // its line goes in the unit being written
};

std::vector<Taken>& Takes() {
    static std::vector<Taken> takes;
    return takes;
}

int FieldNamed(const Table& t, const char* name) {
    const auto& fields = t.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (qz::os::EqualNoCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

// A line by all of its values but the tick, each with its kind.
std::string LineKey(const std::vector<Value>& row, int tick) {
    std::string k;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (static_cast<int>(i) == tick) continue;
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

using EntryKey = std::pair<std::int64_t, std::string>;  // IDNOTY, DOWOD

// The entries of the entries dataset's table that the change logs of `sets` (and
// those they wait with) store: added or changed, not removed.
std::set<EntryKey> EntriesStoredBy(const std::vector<ClientDataSet*>& sets, ClientDataSet& entries) {
    std::set<EntryKey> out;
    if (!entries.Active() || !entries.Table() || !entries.Table()->Active()) return out;
    const qz::db::Table& t = *entries.Table();
    qz::data::UnitRows rows(sets, t.Folder(), fs::path(t.Path()).filename().string());
    const int id = rows.Field("IDNOTY"), dowod = rows.Field("DOWOD");
    if (id < 0 || dowod < 0) return out;
    rows.ForEachOther([&](const std::vector<Value>& r) {
        out.emplace(r[std::size_t(id)].AsInt(), r[std::size_t(dowod)].AsString());
    });
    return out;
}

// The list tables of the unit being written, with the lines each loses in it.
struct ListInUnit {
    std::string path;
    std::set<std::string> keys;
    std::unique_ptr<Table> table;
};
std::vector<ListInUnit>& UnitLists() {
    static std::vector<ListInUnit> lists;
    return lists;
}

std::vector<Table*> JoinUnit(const std::vector<ClientDataSet*>& sets) {
    auto& lists = UnitLists();
    lists.clear();
    std::map<const ClientDataSet*, std::set<EntryKey>> stored;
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
            lists.push_back({k.listPath, {}, nullptr});
            l = lists.end() - 1;
        }
        l->keys.insert(k.key);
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
        const int tick = FieldNamed(t, "Wyb");
        std::vector<std::pair<std::int64_t, std::vector<Value>>> lines;
        t.ForEachRowWithId([&](std::int64_t rowId, const std::vector<Value>& row) {
            if (l.keys.count(LineKey(row, tick))) lines.emplace_back(rowId, row);
        });
        for (const auto& [rowId, row] : lines) {
            if (!t.GotoRowId(rowId)) continue;
            unit.RecordRow(t, rowId, row);
            t.Delete();
        }
    }
}

void UnitDone(bool written) {
    if (written) std::erase_if(Takes(), [](const Taken& k) { return k.storing; });
    for (Taken& k : Takes()) k.storing = false;
    UnitLists().clear();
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
    qz::data::SaveUnit::AddCompanion(std::move(c));
}

std::string ListPath(const std::string& folder, const ImportListProfile& p) {
    const std::string found = Table::FilePath(folder, p.tableFile);
    return found.empty() ? (fs::path(folder) / p.tableFile).string() : found;
}

}  // namespace

void TakeListLines(const std::string& folder, const ImportListProfile& p, const std::map<int, std::int64_t>& entryOfLine,
                   const std::string& dowod, ClientDataSet& entries) {
    if (entryOfLine.empty() || !Table::Exists(folder, p.tableFile)) return;
    EnsureCompanion();
    const std::string path = ListPath(folder, p);
    Table t;
    t.Open(folder, p.tableFile);
    const int tick = FieldNamed(t, "Wyb"), id = FieldNamed(t, "ID");
    std::vector<Taken> taken;
    t.ForEachRowWithId([&](std::int64_t, const std::vector<Value>& row) {
        const auto e = entryOfLine.find(static_cast<int>(row[std::size_t(id)].AsInt()));
        if (e != entryOfLine.end()) taken.push_back({path, LineKey(row, tick), dowod, e->second, &entries});
    });
    for (Taken& k : taken) Takes().push_back(std::move(k));
}

std::set<int> TakenLineIds(const std::string& folder, const ImportListProfile& p, ClientDataSet& entries) {
    std::set<int> ids;
    auto& takes = Takes();
    if (takes.empty()) return ids;
    // A line whose entry no longer waits to be stored is offered again; so is one
    // taken by another data module's entries (a year since closed).
    const std::set<EntryKey> waiting = EntriesStoredBy({&entries}, entries);
    std::erase_if(takes, [&](const Taken& k) {
        return !k.storing && (k.entries != &entries || !waiting.count({k.entryId, k.dowod}));
    });
    const std::string path = ListPath(folder, p);
    std::set<std::string> keys;
    for (const Taken& k : takes)
        if (k.listPath == path) keys.insert(k.key);
    if (keys.empty() || !Table::Exists(folder, p.tableFile)) return ids;
    Table t;
    t.Open(folder, p.tableFile);
    const int tick = FieldNamed(t, "Wyb"), id = FieldNamed(t, "ID");
    t.ForEachRowWithId([&](std::int64_t, const std::vector<Value>& row) {
        if (keys.count(LineKey(row, tick))) ids.insert(static_cast<int>(row[std::size_t(id)].AsInt()));
    });
    return ids;
}

void ForgetTakenLines() { Takes().clear(); }

}  // namespace qz::imports
