#include "platform/data/SaveUnit.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/data/Internal.h"
#include "platform/data/Provider.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::data {

namespace {
std::vector<std::pair<int, SaveUnit::StoreRule>>& StoreRules() {
    static std::vector<std::pair<int, SaveUnit::StoreRule>> rules;
    return rules;
}
}  // namespace

int SaveUnit::AddStoreRule(StoreRule rule) {
    static int next = 0;
    StoreRules().emplace_back(++next, std::move(rule));
    return next;
}

void SaveUnit::RemoveStoreRule(int id) {
    auto& rules = StoreRules();
    for (auto it = rules.begin(); it != rules.end(); ++it)
        if (it->first == id) {
            rules.erase(it);
            return;
        }
}

namespace {
// Never destroyed: a dataset of static lifetime tells them as it goes at the program's end.
std::vector<std::pair<int, SaveUnit::Companion>>& Companions() {
    static auto* companions = new std::vector<std::pair<int, SaveUnit::Companion>>;
    return *companions;
}
}  // namespace

int SaveUnit::AddCompanion(Companion companion) {
    static int next = 0;
    Companions().emplace_back(++next, std::move(companion));
    return next;
}

void SaveUnit::RemoveCompanion(int id) {
    std::erase_if(Companions(), [id](const auto& c) { return c.first == id; });
}

bool SaveUnit::CompanionHolds(const ClientDataSet& ds) {
    for (const auto& [id, c] : Companions())
        if (c.holds && c.holds(ds)) return true;
    return false;
}

void SaveUnit::ChangesUnwritten(ClientDataSet& ds, Unwritten how) noexcept {
    for (const auto& [id, c] : Companions()) {
        if (!c.unwritten) continue;
        try {
            c.unwritten(ds, how);
        } catch (...) {
        }
    }
}

// What the waiting sets need of a dataset's insides.
struct WaitingAccess {
    static ClientDataSet::Store* StoreOf(const ClientDataSet& ds) { return ds.store_.get(); }
};

namespace {

// Every waiting set there is, so that a dataset going away can leave them (never
// destroyed: datasets of static lifetime leave them at the program's end).
std::vector<std::weak_ptr<WaitingSet>>& Registry() {
    static auto* sets = new std::vector<std::weak_ptr<WaitingSet>>;
    return *sets;
}

WaitingChangesNotice& Notice() {
    static WaitingChangesNotice notice;
    return notice;
}

// The table file a dataset writes, for the operator.
std::string TableName(const ClientDataSet& ds) {
    if (ds.Table()) return std::filesystem::path(ds.Table()->Path()).filename().string();
    return ds.Name();
}

bool HoldsStore(const std::vector<ClientDataSet*>& sets, const ClientDataSet& ds) {
    const ClientDataSet::Store* s = WaitingAccess::StoreOf(ds);
    return std::any_of(sets.begin(), sets.end(), [&](ClientDataSet* d) { return WaitingAccess::StoreOf(*d) == s; });
}

// Which rows of a change log a list of documents takes.
enum class LogRows { All, Waiting, Own };

// The documents (DOWOD) of the rows of the dataset's change log, each once.
void AddDocuments(ClientDataSet& ds, std::vector<std::string>& out, LogRows which = LogRows::All) {
    const ClientDataSet::Store* s = WaitingAccess::StoreOf(ds);
    const Field* f = ds.FindField("DOWOD");
    if (!s || !f || f->Calculated() || std::size_t(f->Index()) >= s->nf) return;
    for (std::uint32_t r : s->log) {
        if (r >= s->Rows() || s->status[r] == std::uint8_t(UpdateStatus::Unmodified)) continue;
        if (which != LogRows::All && s->RowWaits(r) != (which == LogRows::Waiting)) continue;
        const std::string d = s->Get(r, std::size_t(f->Index())).AsString();
        if (!d.empty() && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    }
}

// The document of one row of the dataset's store ("" when none).
std::string RowDocument(ClientDataSet& ds, std::uint32_t r) {
    const ClientDataSet::Store* s = WaitingAccess::StoreOf(ds);
    const Field* f = ds.FindField("DOWOD");
    if (!s || !f || f->Calculated() || std::size_t(f->Index()) >= s->nf || r >= s->Rows()) return {};
    return s->Get(r, std::size_t(f->Index())).AsString();
}

// True when any row of the dataset's change log waits since a failed save.
bool HoldsWaitingRows(ClientDataSet& ds) {
    const ClientDataSet::Store* s = WaitingAccess::StoreOf(ds);
    if (!s || s->waitingRows.empty()) return false;
    for (const auto& [r, print] : s->waitingRows)
        if (s->RowWaits(r)) return true;
    return false;
}

void AddNames(const std::vector<std::string>& names, std::vector<std::string>& out) {
    for (const std::string& n : names)
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += out.empty() ? n : ", " + n;
    return out;
}

}  // namespace

std::vector<ClientDataSet*> WaitingPartners(ClientDataSet& ds) {
    std::vector<ClientDataSet*> out;
    ClientDataSet::Store* own = WaitingAccess::StoreOf(ds);
    if (!own || !own->waiting) return out;
    const std::shared_ptr<WaitingSet> set = own->waiting;
    std::vector<ClientDataSet*> still;
    for (ClientDataSet* m : set->members) {
        ClientDataSet::Store* s = WaitingAccess::StoreOf(*m);
        if (!m->Active() || !s || s->waiting != set) continue;  // emptied, replaced or closed: no longer waits
        still.push_back(m);
        if (s == own || s->changeCount == 0 || HoldsStore(out, *m)) continue;
        out.push_back(m);
    }
    set->members = std::move(still);
    return out;
}

bool WaitsWithOthers(ClientDataSet& ds) { return !WaitingPartners(ds).empty(); }

namespace {
// The change logs wait together. `rowsWait`: their changed rows begin to wait as
// they are (a unit that could not be written); false for a unit a rule refused for
// its values, whose rows are no more waiting than they were.
void JoinWaiting(const std::vector<ClientDataSet*>& sets, bool rowsWait) {
    auto joined = std::make_shared<WaitingSet>();
    auto take = [&](ClientDataSet* ds) {
        if (std::find(joined->members.begin(), joined->members.end(), ds) == joined->members.end())
            joined->members.push_back(ds);
    };
    for (ClientDataSet* ds : sets) {
        ClientDataSet::Store* s = WaitingAccess::StoreOf(*ds);
        if (!ds->Active() || !s || s->changeCount == 0) continue;
        // The set it waits with already: those changes now lie in one log with these.
        if (s->waiting && s->waiting != joined) {
            for (ClientDataSet* m : s->waiting->members) {
                ClientDataSet::Store* ms = WaitingAccess::StoreOf(*m);
                if (m->Active() && ms && ms->waiting == s->waiting) take(m);
            }
        }
        take(ds);
    }
    if (joined->members.size() < 2) {
        // Alone, a change log waits with nobody (unless a kept copy holds it).
        for (ClientDataSet* m : joined->members) {
            ClientDataSet::Store* s = WaitingAccess::StoreOf(*m);
            s->waiting.reset();
            if (s->keptCopy.empty()) s->waitingRows.clear();
        }
        return;
    }
    for (ClientDataSet* m : joined->members) {
        ClientDataSet::Store* s = WaitingAccess::StoreOf(*m);
        s->waiting = joined;
        if (rowsWait) s->MarkRowsWaiting();
    }
    auto& reg = Registry();
    reg.erase(std::remove_if(reg.begin(), reg.end(), [](const auto& w) { return w.expired(); }), reg.end());
    reg.push_back(joined);
}
}  // namespace

void MarkWaitingTogether(const std::vector<ClientDataSet*>& sets) { JoinWaiting(sets, true); }

void ForgetWaitingMember(const ClientDataSet* ds) {
    auto& reg = Registry();
    for (const auto& w : reg)
        if (auto set = w.lock()) std::erase(set->members, ds);
}

void SetWaitingChangesNotice(WaitingChangesNotice notice) { Notice() = std::move(notice); }

void TakenFromCopy(ClientDataSet& ds, const std::string& copy) {
    if (ClientDataSet::Store* s = WaitingAccess::StoreOf(ds)) {
        s->keptCopy = copy;
        s->MarkRowsWaiting();
    }
}

std::vector<std::string> ChangedDocuments(ClientDataSet& ds) {
    std::vector<std::string> out;
    if (ds.Active()) AddDocuments(ds, out);
    return out;
}

namespace {
// The change logs DropWaitingChanges cancels: the datasets' own waiting logs and
// all they wait with.
std::vector<ClientDataSet*> WaitingMembers(const std::vector<ClientDataSet*>& sets) {
    std::vector<ClientDataSet*> members;
    for (ClientDataSet* ds : sets) {
        if (!ds || !ds->Active()) continue;
        // A change log that waits with nobody and came from no copy is not part of it.
        const ClientDataSet::Store* s = WaitingAccess::StoreOf(*ds);
        if (!s || (!s->waiting && s->keptCopy.empty())) continue;
        if (!HoldsStore(members, *ds)) members.push_back(ds);
        for (ClientDataSet* p : WaitingPartners(*ds))
            if (!HoldsStore(members, *p)) members.push_back(p);
    }
    return members;
}
}  // namespace

std::vector<std::string> WaitingSetDocuments(const std::vector<ClientDataSet*>& sets) {
    std::vector<std::string> documents;
    for (ClientDataSet* m : WaitingMembers(sets)) AddDocuments(*m, documents);
    return documents;
}

std::vector<std::string> DropWaitingChanges(const std::vector<ClientDataSet*>& sets) {
    const std::vector<ClientDataSet*> members = WaitingMembers(sets);
    std::vector<std::string> documents;
    for (ClientDataSet* m : members) AddDocuments(*m, documents);
    for (ClientDataSet* m : members) m->CancelUpdates();
    // The kept copies without the changes, put in place together.
    SaveUnit copies("");
    copies.WithoutNotice();
    for (ClientDataSet* m : members) copies.Add(*m);
    const SaveUnit::Outcome o = copies.Save();
    if (!o.ok) throw DataSetError((o.table.empty() ? "" : o.table + ": ") + o.error);
    return documents;
}

std::string RefusedChangesText(const SaveUnit::Outcome& o) {
    if (!o.ruleRefused || o.waitingDocuments.empty() || o.refusedDocuments.empty()) return {};
    if (o.waitingRefused)
        return "Odmowa dotyczy zmian czekających na zapis po nieudanym zapisie, dokumentów: " +
               JoinNames(o.refusedDocuments) + ".";
    return (o.refusedDocuments.size() == 1 ? "Odmowa dotyczy zmian dokumentu " : "Odmowa dotyczy zmian dokumentów: ") +
           JoinNames(o.refusedDocuments) + " i nie wynika ze zmian czekających na zapis po nieudanym zapisie.";
}

void ApplyWithWaitingPartners(ClientDataSet& ds) {
    std::vector<std::string> tables;
    for (ClientDataSet* p : WaitingPartners(ds)) tables.push_back(TableName(*p));
    SaveUnit unit("");
    unit.Add(ds);
    const SaveUnit::Outcome o = unit.Save();
    if (o.ok) return;
    std::string why = o.refused.errorCount > 0 ? o.refused.errors.front().message : o.error;
    if (!o.table.empty()) why = o.table + ": " + why;
    if (const std::string whose = RefusedChangesText(o); !whose.empty()) why += "\r" + whose;
    if (tables.empty()) throw DataSetError(why + "\rNic nie zostało zapisane; zmiany czekają na zapis.");
    throw DataSetError(why + "\rZmiany w zbiorze " + TableName(ds) +
                       " mogą być zapisane tylko razem ze zmianami czekającymi na zapis w zbiorach: " +
                       JoinNames(tables) + ".\rNic nie zostało zapisane; wszystkie te zmiany czekają na zapis.");
}

SaveUnit::SaveUnit(std::string journalFolder) : folder_(std::move(journalFolder)) {}

void SaveUnit::Add(ClientDataSet& ds) {
    for (ClientDataSet* d : sets_)
        if (d == &ds) return;
    sets_.push_back(&ds);
}

void SaveUnit::PutInPlace(const std::string& from, const std::string& to) { places_.emplace_back(from, to); }

namespace {
// The sets and the change logs they wait with; `tookWaiting` tells whether any waits.
std::vector<ClientDataSet*> WithWaitingPartners(const std::vector<ClientDataSet*>& sets, bool& tookWaiting) {
    std::vector<ClientDataSet*> all = sets;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!all[i]->Active()) continue;
        for (ClientDataSet* p : WaitingPartners(*all[i])) {
            tookWaiting = true;
            if (HoldsStore(all, *p)) continue;
            all.push_back(p);
        }
    }
    return all;
}
}  // namespace

std::vector<ClientDataSet*> UnitDataSets(const std::vector<ClientDataSet*>& sets) {
    bool tookWaiting = false;
    std::vector<ClientDataSet*> all;
    for (ClientDataSet* ds : sets)
        if (ds && std::find(all.begin(), all.end(), ds) == all.end()) all.push_back(ds);
    return WithWaitingPartners(all, tookWaiting);
}

UnitRows::UnitRows(const std::vector<ClientDataSet*>& sets, const std::string& folder, const std::string& file) {
    const std::string path = qz::os::FindFileNoCase(folder, file);
    if (path.empty()) return;
    std::error_code ec;
    for (ClientDataSet* ds : UnitDataSets(sets)) {
        const ClientDataSet::Store* s = WaitingAccess::StoreOf(*ds);
        if (!ds->Active() || !s || !ds->Table() || !ds->Table()->Active()) continue;
        if (ds->Table()->Path() != path && !std::filesystem::equivalent(ds->Table()->Path(), path, ec)) continue;
        // The dataset's stored fields, in its order.
        std::vector<std::size_t> stored;
        for (std::size_t i = 0; i < s->nf; ++i)
            if (!s->defs[i].calculated) {
                stored.push_back(i);
                fields_.push_back(s->defs[i].name);
            }
        auto values = [&](std::uint32_t r) {
            std::vector<qz::db::Value> row(stored.size());
            for (std::size_t k = 0; k < stored.size(); ++k) s->GetInto(r, stored[k], row[k]);
            return row;
        };
        // A row read from a kept XML copy has no row id: the stored row it came
        // from is found as the unit's write finds it (by its original values).
        std::unique_ptr<qz::db::Table> lookup;
        auto rowIdOf = [&](std::uint32_t r) -> std::int64_t {
            if (s->rowIds[r] != 0) return s->rowIds[r];
            if (!lookup) {
                lookup = std::make_unique<qz::db::Table>();
                lookup->Open(ds->Table()->Folder(), std::filesystem::path(path).filename().string());
            }
            // A row deleted unedited keeps its values as they were.
            const std::vector<qz::db::Value> original = s->original[r].empty() ? s->RowValues(r) : s->original[r];
            return FindOwnRow(*lookup, 0, s->defs, original.data()) ? lookup->RowId() : 0;
        };
        std::vector<char> seen(s->Rows(), 0);
        for (std::uint32_t r : s->log) {
            if (r >= s->Rows() || seen[r]) continue;
            seen[r] = 1;
            const auto status = UpdateStatus(s->status[r]);
            if (status == UpdateStatus::Inserted) {
                added_.push_back(values(r));
                continue;
            }
            if (status != UpdateStatus::Modified && status != UpdateStatus::Deleted) continue;
            const std::int64_t id = rowIdOf(r);
            if (id == 0) continue;  // gone from the table: the unit cannot write it
            Changed& c = changed_[id];
            if (status == UpdateStatus::Deleted) c.removed = true;
            else c.row = values(r);
        }
        return;
    }
}

int UnitRows::Field(const std::string& name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (qz::os::EqualNoCase(fields_[i], name)) return static_cast<int>(i);
    return -1;
}

bool UnitRows::Replaces(std::int64_t rowId, const std::vector<qz::db::Value>*& after) {
    if (changed_.empty()) return false;
    const auto it = changed_.find(rowId);
    if (it == changed_.end()) return false;
    it->second.met = true;
    after = it->second.removed ? nullptr : &it->second.row;
    return true;
}

void UnitRows::ForEachOther(const std::function<void(const std::vector<qz::db::Value>& row)>& row) const {
    for (const auto& [id, c] : changed_)
        if (!c.met && !c.removed) row(c.row);
    for (const auto& r : added_) row(r);
}

SaveUnit::Outcome SaveUnit::Save() {
    // The change logs the unit's datasets wait with are written with them.
    bool tookWaiting = false;  // changes that waited since a failed save are stored too
    std::vector<ClientDataSet*> all = WithWaitingPartners(sets_, tookWaiting);
    Outcome out;
    std::error_code ignored;
    std::vector<ClientDataSet*> todo, written;
    try {
        for (ClientDataSet* ds : all) {
            const bool partner = std::find(sets_.begin(), sets_.end(), ds) == sets_.end();
            if (!ds->Active() || !ds->Table() || !ds->Table()->Active()) {
                // A waiting change log whose table is not open cannot join the
                // unit, and the unit must not be written without it.
                if (partner && ds->Active() && ds->ChangeCount() > 0) {
                    out.ok = false;
                    out.dataSet = ds->Name();
                    out.table = TableName(*ds);
                    out.error = "Table is not open";
                    for (const auto& [from, to] : places_) std::filesystem::remove(from, ignored);
                    return out;
                }
                continue;
            }
            if (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert) ds->Post();
            if (ds->ChangeCount() > 0) todo.push_back(ds);
            written.push_back(ds);
        }
    } catch (const std::exception& e) {
        // A pending edit its own checks refuse: nothing is written.
        out.ok = false;
        out.error = e.what();
        for (const auto& [from, to] : places_) std::filesystem::remove(from, ignored);
        std::vector<ClientDataSet*> changed;
        for (ClientDataSet* ds : all)
            if (ds->Active() && ds->ChangeCount() > 0) changed.push_back(ds);
        JoinWaiting(changed, false);
        return out;
    }
    // The change logs holding rows that wait since a failed save (or came from a
    // kept copy), for a refusal.
    std::vector<ClientDataSet*> waitingSets;
    for (ClientDataSet* ds : written) {
        const ClientDataSet::Store* s = WaitingAccess::StoreOf(*ds);
        if (s->changeCount == 0 || !((s->waiting && !WaitingPartners(*ds).empty()) || !s->keptCopy.empty())) continue;
        if (HoldsWaitingRows(*ds)) waitingSets.push_back(ds);
    }
    // Change logs taken back from kept XML copies: each copy is replaced, in the
    // unit's commit, by one without them (the table as the unit leaves it), so that
    // a stop at any moment leaves the changes either in the copy or in the table.
    std::vector<ClientDataSet*> copied;
    for (ClientDataSet* ds : written) {
        const ClientDataSet::Store* s = WaitingAccess::StoreOf(*ds);
        if (s->keptCopy.empty() || HoldsStore(copied, *ds)) continue;
        if (s->changeCount > 0) tookWaiting = true;
        copied.push_back(ds);
    }
    out = SaveSets(todo, copied);
    if (!out.ok) {
        // The documents of the waiting rows, and, when a rule refused the unit, whose changes it refuses.
        for (ClientDataSet* ds : waitingSets) AddDocuments(*ds, out.waitingDocuments, LogRows::Waiting);
        if (out.ruleRefused && !waitingSets.empty()) JudgeWithoutWaiting(todo, waitingSets, out);
        // What the unit held waits as one, for a later unit or the year's save.
        JoinWaiting(todo, !out.ruleRefused);
        return out;
    }
    for (ClientDataSet* ds : copied) WaitingAccess::StoreOf(*ds)->keptCopy.clear();
    if (tookWaiting && notice_ && Notice() && !todo.empty()) {
        std::vector<std::string> tables;
        for (ClientDataSet* ds : todo) tables.push_back(TableName(*ds));
        Notice()(tables);
    }
    return out;
}

void SaveUnit::JudgeWithoutWaiting(const std::vector<ClientDataSet*>& todo, const std::vector<ClientDataSet*>& waiting,
                                   Outcome& out) {
    const Outcome own = SaveSets(todo, {}, &waiting);
    if (own.ok) {
        // The own work alone passes: the rules refuse the waiting changes. The
        // rule every row keeps names their rows; a rule of the whole unit, them all.
        out.waitingRefused = true;
        if (out.refusedDocuments.empty()) out.refusedDocuments = out.waitingDocuments;
        return;
    }
    out.refusedDocuments.clear();
    if (!own.ruleRefused) return;  // not judged (the own work failed otherwise): nothing is blamed on them
    // Refused on its own: said as the own work's refusal, naming its documents.
    out.error = own.error;
    out.dataSet = own.dataSet;
    out.table = own.table;
    out.refusedDocuments = own.refusedDocuments;
    if (out.refusedDocuments.empty())
        for (ClientDataSet* ds : todo)
            AddDocuments(*ds, out.refusedDocuments,
                         std::find(waiting.begin(), waiting.end(), ds) == waiting.end() ? LogRows::All : LogRows::Own);
}

SaveUnit::Outcome SaveUnit::SaveSets(std::vector<ClientDataSet*> todo, const std::vector<ClientDataSet*>& copied,
                                     const std::vector<ClientDataSet*>* without) {
    Outcome out;
    const bool trial = without != nullptr;
    static const std::vector<std::pair<std::string, std::string>> none;
    const auto& places = trial ? none : places_;
    if (todo.empty() && places.empty() && copied.empty()) return out;
    auto fail = [&](ClientDataSet* ds, const std::string& error) {
        out.ok = false;
        out.error = error;
        if (ds) {
            out.dataSet = ds->Name();
            out.table = std::filesystem::path(ds->Table()->Path()).filename().string();
        }
        return out;
    };
    std::string folder = folder_;
    if (folder.empty()) {
        if (!todo.empty()) folder = todo.front()->Table()->Folder();
        else if (!places.empty()) folder = std::filesystem::path(places.front().second).parent_path().string();
        else folder = std::filesystem::path(WaitingAccess::StoreOf(*copied.front())->keptCopy).parent_path().string();
    }
    qz::db::WriteUnit unit(folder);
    for (const auto& [from, to] : places) unit.PutInPlace(from, to);
    UnitSession session;
    session.unit = &unit;
    if (trial)
        for (ClientDataSet* ds : *without) session.withoutWaiting.push_back(WaitingAccess::StoreOf(*ds));
    for (ClientDataSet* ds : todo) {
        unit.Add(*ds->Table());
        session.tables.push_back(ds->Table());
    }
    // The companions' writes that go with these change logs join the unit; each
    // asked is told at the end whether the unit was written, also one whose join
    // found nothing to write or failed.
    struct Joined {
        const Companion* companion;
        bool written = false;
    };
    struct Told {
        std::vector<Joined> joined;
        ~Told() {
            for (const Joined& j : joined)
                if (j.companion->done) j.companion->done(j.written);
        }
    } told;
    if (!trial && !todo.empty()) {
        for (const auto& [id, c] : Companions()) {
            if (!c.join) continue;
            told.joined.push_back({&c});
            std::vector<qz::db::Table*> tables;
            try {
                tables = c.join(todo);
            } catch (const std::exception& e) {
                return fail(nullptr, e.what());
            }
            for (qz::db::Table* t : tables) unit.Add(*t);
        }
    }
    // The dataset of the table that failed as a whole, where one did.
    auto owner = [&]() -> ClientDataSet* {
        for (ClientDataSet* ds : todo)
            if (ds->Table() == unit.FailedTable()) return ds;
        return nullptr;
    };
    try {
        unit.Begin();
    } catch (const std::exception& e) {
        return fail(owner(), e.what());
    }
    struct Scope {
        explicit Scope(UnitSession* s) { ActiveUnitSession() = s; }
        ~Scope() { ActiveUnitSession() = nullptr; }
    };
    auto rollback = [&] {
        try {
            unit.Rollback();
        } catch (const std::exception&) {
        }
    };
    // Values the store does not take: refused as the store rules refuse, naming
    // the first and the documents of every row refused (the write went on to them all).
    auto ruleRefusal = [&] {
        rollback();
        const UnitSession::RefusedRow& first = session.refused.front();
        for (ClientDataSet* ds : todo)
            if (WaitingAccess::StoreOf(*ds) == first.store) fail(ds, first.message);
        out.ok = false;
        out.error = first.message;
        out.ruleRefused = true;
        for (const UnitSession::RefusedRow& refused : session.refused)
            for (ClientDataSet* ds : todo)
                if (WaitingAccess::StoreOf(*ds) == refused.store) {
                    const std::string d = RowDocument(*ds, refused.row);
                    if (!d.empty()) AddNames({d}, out.refusedDocuments);
                }
        return out;
    };
    {
        Scope scope(&session);
        for (ClientDataSet* ds : todo) {
            ApplyResult r;
            try {
                r = ds->ApplyUpdates(-1);
            } catch (const qz::db::StoreRuleError& e) {
                // A value the store does not take: refused as the store rules refuse.
                rollback();
                fail(ds, e.what());
                out.ruleRefused = true;
                return out;
            } catch (const std::exception& e) {
                if (!session.refused.empty()) return ruleRefusal();
                rollback();
                return fail(ds, e.what());
            }
            if (!r.Ok()) {
                if (!session.refused.empty()) return ruleRefusal();
                rollback();
                fail(ds, r.errors.front().message);
                out.refused = std::move(r);
                return out;
            }
        }
    }
    if (!session.refused.empty()) return ruleRefusal();
    for (const Joined& j : told.joined) {
        try {
            if (j.companion->write) j.companion->write(unit);
        } catch (const std::exception& e) {
            rollback();
            return fail(nullptr, e.what());
        }
    }
    // The rules about what the tables hold once the unit is written.
    {
        std::vector<qz::db::Table*> tables;
        for (ClientDataSet* ds : todo) tables.push_back(ds->Table());
        const auto rules = StoreRules();
        for (const auto& [id, rule] : rules) {
            std::string refusal;
            try {
                refusal = rule(unit, tables);
            } catch (const std::exception& e) {
                refusal = e.what();
            }
            if (refusal.empty()) continue;
            rollback();
            out.ok = false;
            out.ruleRefused = true;
            out.error = refusal;
            return out;
        }
    }
    if (trial) {
        // The own work passes every rule; the trial stores nothing.
        rollback();
        return out;
    }
    // The kept copies as the tables will be, written only now that nothing else
    // refused the unit, and put in place with its commit.
    std::error_code ignored;
    for (ClientDataSet* ds : copied) {
        const std::string& copy = WaitingAccess::StoreOf(*ds)->keptCopy;
        const std::string fresh = copy + ".applied";
        try {
            ds->SaveMergedToFile(fresh);
            unit.PutInPlace(fresh, copy);
        } catch (const std::exception& e) {
            std::filesystem::remove(fresh, ignored);
            rollback();
            out.ok = false;
            out.dataSet = ds->Name();
            out.table = std::filesystem::path(fresh).filename().string();
            out.error = e.what();
            return out;
        }
    }
    try {
        unit.Commit();
    } catch (const std::exception& e) {
        return fail(owner(), e.what());
    }
    for (auto& accept : session.onCommit) accept();
    for (Joined& j : told.joined) j.written = true;
    return out;
}

}  // namespace qz::data
