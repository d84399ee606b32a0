#include "platform/data/SaveUnit.h"

#include <filesystem>

#include "platform/data/Internal.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"

namespace qz::data {

SaveUnit::SaveUnit(std::string journalFolder) : folder_(std::move(journalFolder)) {}

void SaveUnit::Add(ClientDataSet& ds) {
    for (ClientDataSet* d : sets_)
        if (d == &ds) return;
    sets_.push_back(&ds);
}

SaveUnit::Outcome SaveUnit::Save() {
    Outcome out;
    std::vector<ClientDataSet*> todo;
    for (ClientDataSet* ds : sets_) {
        if (!ds->Active() || !ds->table_ || !ds->table_->Active()) continue;
        ds->PostIfEditing();
        if (ds->store_->changeCount > 0) todo.push_back(ds);
    }
    if (todo.empty()) return out;
    auto fail = [&](ClientDataSet* ds, const std::string& error) {
        out.ok = false;
        out.error = error;
        if (ds) {
            out.dataSet = ds->Name();
            out.table = std::filesystem::path(ds->table_->Path()).filename().string();
        }
        return out;
    };
    qz::db::WriteUnit unit(folder_.empty() ? todo.front()->table_->Folder() : folder_);
    for (ClientDataSet* ds : todo) unit.Add(*ds->table_);
    // The dataset of the table that failed as a whole, where one did.
    auto owner = [&]() -> ClientDataSet* {
        for (ClientDataSet* ds : todo)
            if (ds->table_ == unit.FailedTable()) return ds;
        return nullptr;
    };
    try {
        unit.Begin();
    } catch (const std::exception& e) {
        return fail(owner(), e.what());
    }
    std::vector<WrittenChanges> written;
    for (ClientDataSet* ds : todo) {
        try {
            written.push_back(WriteChangeLog(*ds->store_, *ds->table_, &unit));
        } catch (const std::exception& e) {
            try {
                unit.Rollback();
            } catch (const std::exception&) {
            }
            return fail(ds, e.what());
        }
        if (!written.back().result.Ok()) {
            try {
                unit.Rollback();
            } catch (const std::exception&) {
            }
            ds->lastErrors_ = written.back().result.errors;
            fail(ds, written.back().result.errors.front().message);
            out.refused = written.back().result;
            return out;
        }
    }
    try {
        unit.Commit();
    } catch (const std::exception& e) {
        return fail(owner(), e.what());
    }
    for (std::size_t i = 0; i < todo.size(); ++i) {
        AcceptChangeLog(*todo[i]->store_, written[i]);
        todo[i]->lastErrors_.clear();
        todo[i]->Notify(DataEvent::DataSetChanged);
    }
    return out;
}

}  // namespace qz::data
