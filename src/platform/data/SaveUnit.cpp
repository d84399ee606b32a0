#include "platform/data/SaveUnit.h"

#include <filesystem>

#include "platform/data/Internal.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"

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

SaveUnit::SaveUnit(std::string journalFolder) : folder_(std::move(journalFolder)) {}

void SaveUnit::Add(ClientDataSet& ds) {
    for (ClientDataSet* d : sets_)
        if (d == &ds) return;
    sets_.push_back(&ds);
}

void SaveUnit::PutInPlace(const std::string& from, const std::string& to) { places_.emplace_back(from, to); }

SaveUnit::Outcome SaveUnit::Save() {
    Outcome out;
    std::error_code ignored;
    std::vector<ClientDataSet*> todo;
    try {
        for (ClientDataSet* ds : sets_) {
            if (!ds->Active() || !ds->Table() || !ds->Table()->Active()) continue;
            if (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert) ds->Post();
            if (ds->ChangeCount() > 0) todo.push_back(ds);
        }
    } catch (const std::exception& e) {
        // A pending edit its own checks refuse: nothing is written.
        out.ok = false;
        out.error = e.what();
        for (const auto& [from, to] : places_) std::filesystem::remove(from, ignored);
        return out;
    }
    if (todo.empty() && places_.empty()) return out;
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
        if (todo.empty()) folder = std::filesystem::path(places_.front().second).parent_path().string();
        else folder = todo.front()->Table()->Folder();
    }
    qz::db::WriteUnit unit(folder);
    for (const auto& [from, to] : places_) unit.PutInPlace(from, to);
    UnitSession session;
    session.unit = &unit;
    for (ClientDataSet* ds : todo) {
        unit.Add(*ds->Table());
        session.tables.push_back(ds->Table());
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
    {
        Scope scope(&session);
        for (ClientDataSet* ds : todo) {
            ApplyResult r;
            try {
                r = ds->ApplyUpdates(-1);
            } catch (const std::exception& e) {
                rollback();
                return fail(ds, e.what());
            }
            if (!r.Ok()) {
                rollback();
                fail(ds, r.errors.front().message);
                out.refused = std::move(r);
                return out;
            }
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
    try {
        unit.Commit();
    } catch (const std::exception& e) {
        return fail(owner(), e.what());
    }
    for (auto& accept : session.onCommit) accept();
    return out;
}

}  // namespace qz::data
