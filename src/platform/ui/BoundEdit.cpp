#include "platform/ui/BoundEdit.h"

#include "platform/data/ClientDataSet.h"

namespace qz::ui {

void BoundEdit::Open(std::string key) {
    key_ = std::move(key);
    open_ = true;
}

void BoundEdit::Close() {
    open_ = false;
    key_.clear();
}

bool BoundEdit::BeforeMove() {
    if (!open_ || ending_) return true;
    ending_ = true;
    bool ended = false;
    try {
        ended = !end || end();
    } catch (...) {
        ending_ = false;
        throw;
    }
    ending_ = false;
    if (ended) Close();
    return ended;
}

bool StandOnRow(qz::data::ClientDataSet& ds, const std::string& keyField, const std::string& key) {
    if (key.empty() || !ds.Active() || ds.IsEmpty()) return false;
    if (ds.FieldByName(keyField).AsString() == key) return true;
    if (ds.Locate(keyField, {qz::db::Value(key)})) return true;
    qz::data::LocateOptions o;
    o.caseInsensitive = true;
    return ds.Locate(keyField, {qz::db::Value(key)}, o);
}

}  // namespace qz::ui
