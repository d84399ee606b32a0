// The table or query of a dataset: its rows read into a store (also ahead, on a
// thread), and a change log written back to the table.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "platform/data/Provider.h"
#include "platform/db/Query.h"
#include "platform/db/StoreRule.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/TableText.h"
#include "platform/os/Text.h"

namespace qz::data {

namespace {

// Reads every row of the table into the store (dataset fields in table order) in
// row-id order: the order the file keeps them in, far cheaper than a seek per row of
// the index order, which SortLoadedRows then builds. Returns false, with the store left to be
// cleared, where an index key holds values that the engine orders otherwise than
// the dataset (a mix of numbers and texts, texts in a number field, logicals);
// those tables are read in index order instead. With `blankTexts`, a text of a
// one-line field or a memo that breaks the store rule is blanked as the rule
// blanks it, and counted in the store.
// Per field of the table: held by its primary key or a unique index.
std::vector<char> KeyFieldFlags(const qz::db::Table& t) {
    std::vector<char> keys(t.Fields().size(), 0);
    for (const std::string& k : qz::db::KeyFields(t.Definition()))
        if (const int i = t.FieldIndex(k); i >= 0) keys[std::size_t(i)] = 1;
    return keys;
}

bool ReadTableRows(const qz::db::Table& t, ClientDataSet::Store& s, bool blankTexts,
                   std::int64_t fromRowId = std::numeric_limits<std::int64_t>::min(),
                   std::int64_t toRowId = std::numeric_limits<std::int64_t>::max(), std::size_t rowsHint = SIZE_MAX) {
    using Stored = qz::db::Table::RowReader::Stored;
    const auto& fields = t.Fields();
    const std::size_t nt = std::min(fields.size(), s.nf);
    const auto key = t.CurrentKey();
    // Per key field: the storage class its values must have ("number" or "text").
    enum class Need { Number, Integer, Text };
    std::vector<std::pair<int, Need>> checks;
    for (const auto& k : key) {
        if (k.field < 0 || std::size_t(k.field) >= nt) return false;
        switch (fields[k.field].type) {
        case qz::db::FieldType::Integer:
        case qz::db::FieldType::Short:
        case qz::db::FieldType::AutoInc: checks.emplace_back(k.field, Need::Integer); break;
        case qz::db::FieldType::Number: checks.emplace_back(k.field, Need::Number); break;
        case qz::db::FieldType::Logical: return false;
        default: checks.emplace_back(k.field, Need::Text); break;
        }
    }
    const std::vector<char> keys = KeyFieldFlags(t);
    enum Read { Int, Real, Logical, Text, RuledText };
    std::vector<Read> how(nt);
    for (std::size_t i = 0; i < nt; ++i) {
        switch (fields[i].type) {
        case qz::db::FieldType::Integer:
        case qz::db::FieldType::Short:
        case qz::db::FieldType::AutoInc: how[i] = Int; break;
        case qz::db::FieldType::Number: how[i] = Real; break;
        case qz::db::FieldType::Logical: how[i] = Logical; break;
        case qz::db::FieldType::Alpha:
        case qz::db::FieldType::Memo: how[i] = blankTexts ? RuledText : Text; break;
        default: how[i] = Text; break;
        }
    }
    // Room for the texts at their widest (two bytes a letter, a memo taken as 256):
    // only the pages the texts fill are ever touched, and the arena never moves.
    const std::size_t rows = rowsHint != SIZE_MAX ? rowsHint : std::size_t(t.RecordCount());
    std::size_t widest = 0;
    for (std::size_t i = 0; i < nt; ++i)
        if (how[i] == Text || how[i] == RuledText)
            widest += fields[i].type == qz::db::FieldType::Alpha && fields[i].size > 0 ? 2 * std::size_t(fields[i].size)
                                                                                       : 256;
    s.Reserve(rows, rows * widest + 4096);
    bool sameOrder = true;
    t.ForEachRowByRowId(fromRowId, toRowId, [&](const qz::db::Table::RowReader& rd) {
        if (!sameOrder) return;
        for (const auto& [f, need] : checks) {
            const Stored st = rd.StoredAs(f);
            const bool ok = st == Stored::Null || (need == Need::Text ? st == Stored::Text
                                                   : need == Need::Integer ? st == Stored::Integer
                                                                           : (st == Stored::Integer || st == Stored::Real));
            if (!ok) {
                sameOrder = false;
                return;
            }
        }
        const std::uint32_t r = s.AddNullRow(rd.RowId());
        for (std::size_t i = 0; i < nt; ++i) {
            const int f = int(i);
            if (rd.IsNull(f)) continue;
            switch (how[i]) {
            case Int: s.SetInt(r, i, rd.Int(f)); break;
            case Real: s.SetReal(r, i, rd.Real(f)); break;
            case Logical: s.SetBool(r, i, rd.Logical(f)); break;
            case Text: s.SetText(r, i, rd.Text(f)); break;
            case RuledText: {
                const std::string_view text = rd.Text(f);
                if (qz::os::PrintableAscii(text) || !qz::db::TextBreaksRule(fields[i].type, text)) {
                    s.SetText(r, i, text);
                    break;
                }
                if (keys[i]) {
                    // A key stays as the table holds it: the table's own sweep
                    // cleans it where no other row's key would then equal it, and
                    // the dataset is read again (OpenWorkingDataSet); a key it
                    // leaves apart is the same row in both.
                    s.SetText(r, i, text);
                    ++s.textsBlanked;
                    break;
                }
                std::string kept(text);
                qz::db::KeepTextRule(fields[i].type, kept);
                s.SetText(r, i, kept);
                ++s.textsBlanked;
                break;
            }
            }
        }
    });
    return sameOrder;
}

// How many connections read a table ahead at once, each a run of its row ids:
// one for every part of the file (64 MB), at most four and at most half the cores
// the process may use, two where it may use two or three; one where it may use a
// single core, on which runs would only take turns and add their joining.
std::atomic<std::uintmax_t> partBytes{std::uintmax_t(64) << 20};

int ReadParts(const qz::db::Table& t) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(t.Path(), ec);
    if (ec) return 1;
    const std::uintmax_t unit = std::max<std::uintmax_t>(1, partBytes.load());
    const std::uintmax_t cores = UsableCores();
    const std::uintmax_t most = cores < 2 ? 1 : std::max<std::uintmax_t>(2, cores / 2);
    return int(std::max<std::uintmax_t>(1, std::min<std::uintmax_t>({(bytes + unit - 1) / unit, 4, most})));
}

// The key of the table's current index, as the dataset compares rows by it.
std::vector<ClientDataSet::KeyPart> KeyParts(const qz::db::Table& t) {
    std::vector<ClientDataSet::KeyPart> parts;
    for (const auto& k : t.CurrentKey()) parts.push_back({k.field, k.descending, k.caseInsensitive});
    return parts;
}

// Puts rows read in row-id order into the order of the table's current index (equal
// keys in row-id order).
void SortLoadedRows(const qz::db::Table& t, ClientDataSet::Store& s) {
    const std::vector<ClientDataSet::KeyPart> parts = KeyParts(t);
    if (parts.empty()) return;
    std::vector<std::uint32_t> order(s.Rows());
    for (std::uint32_t r = 0; r < s.Rows(); ++r) order[r] = r;
    SortRows(s, order, parts);
    bool moved = false;
    for (std::uint32_t r = 0; r < s.Rows() && !moved; ++r) moved = order[r] != r;
    if (moved) s.Permute(order);
}

// Every row of the table, in the order of its current index (see ReadTableRows).
bool LoadTableRows(const qz::db::Table& t, ClientDataSet::Store& s, bool blankTexts) {
    if (!ReadTableRows(t, s, blankTexts)) return false;
    SortLoadedRows(t, s);
    return true;
}

// ReadTableRows over several connections of the same file, one run of row ids on
// each thread, in the order of the table's current index (as LoadTableRows gives
// them): each thread also sorts its run, and the runs are put one after another in
// the store and merged, equal keys in the order of their runs, that is of their
// row ids.
bool LoadTableRowsInParts(const qz::db::Table& t, const std::string& folder, const std::string& file,
                          const std::string& index, ClientDataSet::Store& s, int parts, bool blankTexts) {
    const std::vector<std::int64_t> cuts = t.RowIdCuts(parts);
    if (cuts.empty()) return LoadTableRows(t, s, blankTexts);
    const std::size_t n = cuts.size() + 1;
    const std::size_t total = std::size_t(t.RecordCount());
    const std::size_t each = total / n + total / (8 * n) + 16;
    const std::vector<ClientDataSet::KeyPart> key = KeyParts(t);
    std::vector<std::unique_ptr<ClientDataSet::Store>> rest(n - 1);
    std::vector<std::vector<std::uint32_t>> orders(n);
    std::vector<char> ok(n, 0);
    RunParts(n, [&](std::size_t p) {
        const std::int64_t to = p < cuts.size() ? cuts[p] : std::numeric_limits<std::int64_t>::max();
        ClientDataSet::Store* run = &s;
        if (p == 0) {
            ok[0] = ReadTableRows(t, s, blankTexts, std::numeric_limits<std::int64_t>::min(), to, each);
        } else {
            qz::db::Table other;
            other.Open(folder, file);
            if (!index.empty()) other.SetIndexName(index);
            rest[p - 1] = std::make_unique<ClientDataSet::Store>();
            rest[p - 1]->Reset(s.defs);
            run = rest[p - 1].get();
            ok[p] = ReadTableRows(other, *run, blankTexts, cuts[p - 1], to, each);
        }
        if (!ok[p] || key.empty()) return;
        orders[p].resize(run->Rows());
        for (std::uint32_t r = 0; r < run->Rows(); ++r) orders[p][r] = r;
        SortRows(*run, orders[p], key);
    });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;
    std::vector<std::uint32_t> order = std::move(orders[0]);
    auto less = [&](std::uint32_t a, std::uint32_t b) {
        for (const auto& k : key) {
            const int c = CompareCells(s, a, std::size_t(k.field), s, b, std::size_t(k.field), k.noCase);
            if (c) return k.desc ? c > 0 : c < 0;
        }
        return a < b;
    };
    for (std::size_t p = 1; p < n; ++p) {
        const std::uint32_t base = s.Rows();
        s.AppendRowsTaking(*rest[p - 1]);
        rest[p - 1].reset();
        if (key.empty()) continue;
        const std::size_t mid = order.size();
        for (std::uint32_t r : orders[p]) order.push_back(base + r);
        orders[p].clear();
        orders[p].shrink_to_fit();
        std::inplace_merge(order.begin(), order.begin() + std::ptrdiff_t(mid), order.end(), less);
    }
    bool moved = false;
    for (std::uint32_t r = 0; r < order.size() && !moved; ++r) moved = order[r] != r;
    if (moved) s.Permute(order);
    return true;
}


// True when the table's fields are the dataset's first fields, in the same order and
// of the same types, so that rows go into the store as the table gives them.
bool SameLeadingFields(const std::vector<qz::db::FieldDef>& src, const std::vector<FieldDefinition>& defs) {
    if (src.size() > defs.size()) return false;
    for (std::size_t i = 0; i < src.size(); ++i) {
        // The field a name finds: written as declared first, then regardless of case.
        std::size_t found = defs.size();
        for (std::size_t j = 0; j < defs.size() && found == defs.size(); ++j)
            if (defs[j].name == src[i].name) found = j;
        for (std::size_t j = 0; j < defs.size() && found == defs.size(); ++j)
            if (defs[j].name.size() == src[i].name.size() && qz::os::EqualNoCase(defs[j].name, src[i].name)) found = j;
        if (found != i || defs[i].calculated || FromTableField(src[i]).type != defs[i].type) return false;
    }
    return true;
}

bool SameDefinitions(const std::vector<FieldDefinition>& a, const std::vector<FieldDefinition>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].size != b[i].size ||
            a[i].calculated != b[i].calculated)
            return false;
    return true;
}

}  // namespace

void SetReadAheadPartBytes(std::uintmax_t bytes) { partBytes = bytes; }

unsigned UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return unsigned(n);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunParts(std::size_t parts, const std::function<void(std::size_t)>& part) {
    std::vector<std::exception_ptr> failures(parts);
    auto run = [&](std::size_t p) {
        try {
            part(p);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t p = 1; p < parts; ++p) {
        try {
            threads.emplace_back(run, p);
        } catch (const std::system_error&) {
            run(p);
        }
    }
    if (parts > 0) run(0);
    for (auto& th : threads) th.join();
    for (auto& f : failures)
        if (f) std::rethrow_exception(f);
}

std::vector<qz::db::FieldDef> SourceFields(qz::db::Table* table, qz::db::Query* query) {
    if (table) {
        if (!table->Active()) throw DataSetError("Table is not open");
        return table->Fields();
    }
    if (!query->Active()) query->Open();
    return query->Fields();
}

void ReadSourceRows(qz::db::Table* table, qz::db::Query* query, ClientDataSet::Store& s, const std::vector<int>& map,
                    const std::vector<char>& convert, bool plainCopy, bool blankTexts) {
    // Rows straight into the store, in the table's index order.
    if (table && plainCopy && LoadTableRows(*table, s, blankTexts)) return;
    s.Clear();
    // The table's one-line and memo fields, when their texts keep the store rule as read.
    std::vector<qz::db::FieldType> ruled;
    std::vector<char> keys;
    if (table && blankTexts) {
        for (const qz::db::FieldDef& f : table->Fields()) ruled.push_back(f.type);
        keys = KeyFieldFlags(*table);
    }
    auto add = [&](std::int64_t rowId, const std::vector<Value>& src) {
        const std::uint32_t r = s.AddNullRow(rowId);
        for (std::size_t i = 0; i < src.size() && i < map.size(); ++i) {
            if (map[i] < 0) continue;
            if (i < ruled.size() && src[i].IsText() &&
                qz::db::TextBreaksRule(ruled[i], std::get<std::string>(src[i].Raw()))) {
                ++s.textsBlanked;
                if (keys[i]) {
                    // A key stays as the table holds it (see ReadTableRows).
                    s.Set(r, std::size_t(map[i]), convert[i] ? ConvertTo(src[i], s.defs[map[i]]) : src[i]);
                    continue;
                }
                std::string kept = std::get<std::string>(src[i].Raw());
                qz::db::KeepTextRule(ruled[i], kept);
                const Value v(std::move(kept));
                s.Set(r, std::size_t(map[i]), convert[i] ? ConvertTo(v, s.defs[map[i]]) : v);
                continue;
            }
            s.Set(r, std::size_t(map[i]), convert[i] ? ConvertTo(src[i], s.defs[map[i]]) : src[i]);
        }
    };
    if (table) {
        s.Reserve(std::size_t(table->RecordCount()));
        table->ForEachRowWithId([&](std::int64_t id, const std::vector<Value>& r) { add(id, r); });
    } else {
        const auto& rows = query->Rows();
        s.Reserve(rows.size());
        for (const auto& r : rows) add(0, r);
    }
}

void TableReadAhead::State::Start() {
    try {
        worker = std::thread([this] { Read(); });
    } catch (const std::system_error&) {
        // No thread to be had: the dataset reads the table itself.
    }
}

void TableReadAhead::State::Read() {
    try {
        table.Open(folder, file);
        if (!index.empty()) table.SetIndexName(index);
        if (!SameLeadingFields(table.Fields(), defs)) return;
        version = table.DataVersion();
        auto s = std::make_shared<ClientDataSet::Store>();
        s->Reset(defs);
        const int parts = ReadParts(table);
        if (!(parts > 1 ? LoadTableRowsInParts(table, folder, file, index, *s, parts, blankTexts)
                        : LoadTableRows(table, *s, blankTexts)))
            return;
        if (calc) {
            calc(s);
            calculated = true;
        }
        store = std::move(s);
        ok = true;
    } catch (const std::exception&) {
        // The dataset reads the table itself, and meets the same failure there.
        store.reset();
    }
}

void TableReadAhead::State::Wait() {
    if (worker.joinable()) worker.join();
}

std::shared_ptr<ClientDataSet::Store> TableReadAhead::State::Take(const qz::db::Table& t,
                                                                  const std::vector<FieldDefinition>& d,
                                                                  const ClientDataSet* taker, bool& computed) {
    Wait();
    std::shared_ptr<ClientDataSet::Store> rows;
    // Only when no other connection has written the file since the rows were read,
    // and their texts were read as the taker reads them.
    if (ok && !taken && table.Path() == t.Path() && table.IndexName() == t.IndexName() && SameDefinitions(defs, d) &&
        blankTexts == taker->BlankTextsAsRead() && table.DataVersion() == version) {
        rows = std::move(store);
        computed = calculated && like == taker;
    }
    taken = true;
    store.reset();
    table.Close();
    return rows;
}

bool FindTableRow(qz::db::Table& t, std::int64_t rowId, const std::vector<FieldDefinition>& defs,
                  const Value* original) {
    if (rowId != 0) return t.GotoRowId(rowId);
    const auto& pk = t.Definition().primaryKey;
    std::string fields;
    std::vector<Value> values;
    auto addField = [&](const std::string& name) {
        for (std::size_t i = 0; i < defs.size(); ++i)
            if (qz::os::EqualNoCase(defs[i].name, name)) {
                if (!fields.empty()) fields += ";";
                fields += defs[i].name;
                values.push_back(original[i]);
                return true;
            }
        return false;
    };
    bool ok = !pk.empty();
    for (const auto& k : pk) ok = ok && addField(k);
    if (!ok) {
        fields.clear();
        values.clear();
        for (const auto& d : defs)
            if (IsStored(d) && t.FieldIndex(d.name) >= 0) addField(d.name);
    }
    return !fields.empty() && t.Locate(fields, values);
}

namespace {
// The operator's text for a row the table's key or check refused: the table file,
// the row by the values of its key fields (all its texts where the table has no
// key), and the engine's text.
std::string ConstraintRefusalText(const qz::db::Table& t, const ClientDataSet::Store& s, const Value* cells,
                                  const std::string& engineText) {
    std::vector<std::string> names = qz::db::KeyFields(t.Definition());
    if (names.empty())
        for (const auto& f : t.Fields())
            if (f.type == qz::db::FieldType::Alpha) names.push_back(f.name);
    std::string row;
    for (const std::string& n : names)
        for (std::size_t i = 0; i < s.nf; ++i)
            if (IsStored(s.defs[i]) && qz::os::EqualNoCase(s.defs[i].name, n)) {
                row += (row.empty() ? "" : ", ") + s.defs[i].name + " = \"" + cells[i].AsString() + "\"";
                break;
            }
    const std::string file = std::filesystem::path(t.Path()).filename().string();
    return "Wiersz zbioru " + file + (row.empty() ? "" : " (" + row + ")") +
           " nie może być zapisany:\r" + engineText + ".";
}
}  // namespace

bool FindOwnRow(qz::db::Table& t, std::int64_t rowId, const std::vector<FieldDefinition>& defs, const Value* original) {
    if (!FindTableRow(t, rowId, defs, original)) return false;
    if (rowId != 0) return true;
    // A row read from a kept XML copy is found by its key. A key the opening left
    // apart (one the rule cannot clean without equalling another row's) reaches
    // the copy as the rule cleans it, which is the other row's key: the row found
    // is taken only when it holds what the copy says it held, else the row that
    // does (texts compared as the rule makes them); none: the row found, as before.
    const auto& fields = t.Fields();
    std::vector<std::pair<std::size_t, int>> stored;  // dataset field, table field
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (IsStored(defs[i]))
            if (const int f = t.FieldIndex(defs[i].name); f >= 0) stored.emplace_back(i, f);
    auto same = [&](const Value& tableValue, std::size_t i, int f) {
        const Value& v = original[i];
        if (tableValue.IsNull() || v.IsNull()) return tableValue.IsNull() == v.IsNull();
        const auto type = fields[std::size_t(f)].type;
        if (type == qz::db::FieldType::Alpha || type == qz::db::FieldType::Memo) {
            std::string text = tableValue.AsString();
            qz::db::KeepTextRule(type, text);
            return text == v.AsString();
        }
        if (tableValue.IsText() || v.IsText()) return tableValue.AsString() == v.AsString();
        return tableValue.AsDouble() == v.AsDouble();
    };
    bool holds = true;
    for (const auto& [i, f] : stored) holds = holds && same(t.Field(f), i, f);
    if (holds) return true;
    const std::int64_t found = t.RowId();
    std::int64_t own = 0;
    t.ForEachRowByRowId([&](const qz::db::Table::RowReader& rd) {
        if (own != 0) return;
        for (const auto& [i, f] : stored) {
            Value v;
            if (!rd.IsNull(f)) switch (fields[std::size_t(f)].type) {
                case qz::db::FieldType::Integer:
                case qz::db::FieldType::Short:
                case qz::db::FieldType::AutoInc: v = Value(rd.Int(f)); break;
                case qz::db::FieldType::Number: v = Value(rd.Real(f)); break;
                case qz::db::FieldType::Logical: v = Value(rd.Logical(f)); break;
                default: v = Value(std::string(rd.Text(f))); break;
                }
            if (!same(v, i, f)) return;
        }
        own = rd.RowId();
    });
    return t.GotoRowId(own != 0 ? own : found);
}

WrittenChanges WriteChangeLog(ClientDataSet::Store& s, qz::db::Table& t, qz::db::WriteUnit* unit,
                              UnitSession* session) {
    WrittenChanges w;
    // The row the table is on, as the unit's journal keeps it before a write.
    std::vector<Value> before;
    auto record = [&] {
        if (!unit) return;
        before.resize(std::size_t(t.FieldCount()));
        for (int i = 0; i < t.FieldCount(); ++i) before[std::size_t(i)] = t.Field(i);
        unit->RecordRow(t, t.RowId(), before);
    };
    // Dataset field -> table field
    std::vector<int> tf(s.nf, -1);
    for (std::size_t i = 0; i < s.nf; ++i)
        if (IsStored(s.defs[i])) tf[i] = t.FieldIndex(s.defs[i].name);

    std::vector<std::uint32_t> todo;
    {
        std::vector<char> seen(s.Rows(), 0);
        const bool withoutWaiting =
            session && !s.waitingRows.empty() &&
            std::find(session->withoutWaiting.begin(), session->withoutWaiting.end(), &s) != session->withoutWaiting.end();
        for (std::uint32_t r : s.log)
            if (!seen[r] && s.status[r] != std::uint8_t(UpdateStatus::Unmodified)) {
                seen[r] = 1;
                if (withoutWaiting && s.RowWaits(r)) continue;
                todo.push_back(r);
            }
    }
    // The text fields of the table, for the rule every stored row keeps: what the
    // table blanks is blanked in the dataset too, so its XML copy holds the same.
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < s.nf; ++i)
        if (tf[i] >= 0) {
            const auto type = t.Fields()[std::size_t(tf[i])].type;
            if (type == qz::db::FieldType::Alpha || type == qz::db::FieldType::Memo) texts.push_back(i);
        }
    ApplyResult& result = w.result;
    for (std::uint32_t r : todo) {
        auto st = UpdateStatus(s.status[r]);
        std::vector<Value> rowValues = s.RowValues(r);
        if (st == UpdateStatus::Inserted || st == UpdateStatus::Modified) {
            int waits = -1;  // whether the row waits since a failed save, asked before its first blank
            // An edit is judged on what it changes: a text it leaves (a key the
            // opening left apart) stays as stored.
            const Value* before = st == UpdateStatus::Modified && !s.original[r].empty() ? s.original[r].data() : nullptr;
            for (std::size_t i : texts) {
                Value& v = rowValues[i];
                if (!v.IsText() || (before && v == before[i])) continue;
                const auto type = t.Fields()[std::size_t(tf[i])].type;
                if (!qz::db::TextBreaksRule(type, std::get<std::string>(v.Raw()))) continue;
                if (waits < 0) waits = s.RowWaits(r) ? 1 : 0;
                std::string text = std::get<std::string>(v.Raw());
                qz::db::KeepTextRule(type, text);
                v = Value(std::move(text));
                s.Set(r, i, v);
            }
            if (waits == 1) s.KeepWaiting(r);
        }
        const Value* cells = rowValues.data();
        const Value* orig = s.original[r].empty() ? cells : s.original[r].data();
        ApplyError err;
        err.kind = st == UpdateStatus::Inserted ? ApplyError::Kind::Insert
                 : st == UpdateStatus::Deleted ? ApplyError::Kind::Delete : ApplyError::Kind::Modify;
        try {
            if (st == UpdateStatus::Inserted) {
                t.Append();
                for (std::size_t i = 0; i < s.nf; ++i)
                    if (tf[i] >= 0 && !cells[i].IsNull()) t.SetField(tf[i], cells[i]);
                t.Post();
                if (unit) unit->RecordNewRow(t, t.RowId());
                WrittenChanges::Done d{r, t.RowId(), {}};
                for (std::size_t i = 0; i < s.nf; ++i)
                    if (tf[i] >= 0 && s.defs[i].type == DataType::AutoInc && cells[i].IsNull())
                        d.readBack.emplace_back(int(i), t.Field(tf[i]));
                w.done.push_back(std::move(d));
            } else if (st == UpdateStatus::Modified) {
                if (!FindOwnRow(t, s.rowIds[r], s.defs, orig))
                    throw qz::db::DbError("Record not found or changed by another user");
                // Only the fields this dataset changed: another writer may have
                // changed other fields of the same row meanwhile.
                bool any = false;
                for (std::size_t i = 0; i < s.nf; ++i)
                    if (tf[i] >= 0 && !(cells[i] == orig[i])) {
                        if (!any) {
                            record();
                            t.Edit();
                        }
                        any = true;
                        t.SetField(tf[i], cells[i]);
                    }
                if (any) t.Post();
                w.done.push_back({r, s.rowIds[r], {}});
            } else if (st == UpdateStatus::Deleted) {
                if (!FindOwnRow(t, s.rowIds[r], s.defs, orig))
                    throw qz::db::DbError("Record not found or changed by another user");
                record();
                t.Delete();
                w.done.push_back({r, 0, {}});
            }
        } catch (const qz::db::StoreRuleError& e) {
            // A value the store does not take refuses the whole write, not a row of it.
            if (t.GetState() == qz::db::Table::State::Edit || t.GetState() == qz::db::Table::State::Insert)
                t.Cancel();
            if (!session) throw;
            session->refused.push_back({&s, r, e.what()});
        } catch (const std::exception& e) {
            if (t.GetState() == qz::db::Table::State::Edit || t.GetState() == qz::db::Table::State::Insert)
                t.Cancel();
            // A row a key or a check of the table refuses is refused as the store
            // rule refuses one, naming it: the unit is not stored, and the
            // operator can drop what waits instead of meeting it at every save.
            if (const auto* db = dynamic_cast<const qz::db::DbError*>(&e); session && db && db->ConstraintRefused()) {
                session->refused.push_back({&s, r, ConstraintRefusalText(t, s, cells, e.what())});
                continue;
            }
            err.message = e.what();
            err.record = s.alive[r] ? Bookmark{r} : Bookmark{};
            for (std::size_t i = 0; i < s.nf; ++i)
                if (IsStored(s.defs[i])) err.values.push_back(cells[i]);
            result.errors.push_back(std::move(err));
            ++result.errorCount;
        }
    }
    return w;
}

WrittenChanges WriteChangeLogInTransaction(ClientDataSet::Store& s, qz::db::Table& t, int maxErrors) {
    WrittenChanges w;
    const bool ownTransaction = !t.InTransaction();
    if (ownTransaction) t.StartTransaction();
    try {
        w = WriteChangeLog(s, t, nullptr);
        if (maxErrors >= 0 && w.result.errorCount > maxErrors) {
            if (ownTransaction) t.Rollback();
            w.result.rolledBack = true;
            return w;
        }
        if (ownTransaction) t.Commit();
    } catch (...) {
        // The error that ended the apply is the one reported; a failing rollback
        // must not hide it.
        if (ownTransaction && t.InTransaction()) {
            try {
                t.Rollback();
            } catch (const std::exception&) {
            }
        }
        throw;
    }
    return w;
}

}  // namespace qz::data
