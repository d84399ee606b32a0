/*
 * Walks in-memory rows with a cursor, pos_, that counts positions in the current view: the whole
 * table, or the row numbers that RestrictTo picked from a per-field index. RowAt turns such a
 * position into a row number. Changing the rows drops the index, and the next RestrictTo builds it
 * again.
 */
#include "platform/report/DataSource.h"

#include "platform/os/Text.h"

namespace qz::report {

void TableDataSource::SetFields(std::vector<std::string> fields) {
    fields_ = std::move(fields);
    Clear();
}

void TableDataSource::AddRow(std::vector<db::Value> row) {
    // Short rows are padded and long ones cut, so FieldValue can index a row by any known field.
    row.resize(fields_.size());
    rows_.push_back(std::move(row));
    indexField_ = -1;  // the key index is stale
    index_.clear();
}

void TableDataSource::Clear() {
    rows_.clear();
    index_.clear();
    indexField_ = -1;
    restricted_ = false;
    view_ = nullptr;
    pos_ = 0;
}

// Valid only while Eof() is false, since view_ may be null under a restriction.
std::size_t TableDataSource::RowAt(std::size_t pos) const { return restricted_ ? (*view_)[pos] : pos; }

void TableDataSource::First() { pos_ = 0; }
void TableDataSource::Next() {
    if (!Eof()) ++pos_;
}
bool TableDataSource::Eof() const {
    return restricted_ ? (view_ == nullptr || pos_ >= view_->size()) : pos_ >= rows_.size();
}
int TableDataSource::RecordCount() const {
    return static_cast<int>(restricted_ ? (view_ ? view_->size() : 0) : rows_.size());
}

int TableDataSource::FieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (os::EqualNoCase(fields_[i], name)) return static_cast<int>(i);
    return -1;
}

db::Value TableDataSource::FieldValue(std::string_view name) const {
    int i = FieldIndex(name);
    if (i < 0 || Eof()) return {};
    return rows_[RowAt(pos_)][static_cast<std::size_t>(i)];
}

bool TableDataSource::RestrictTo(std::string_view field, const db::Value& value) {
    int f = FieldIndex(field);
    if (f < 0) return false;
    if (f != indexField_) {
        index_.clear();
        for (std::size_t r = 0; r < rows_.size(); ++r)
            index_[rows_[r][static_cast<std::size_t>(f)].AsString()].push_back(r);
        indexField_ = f;
    }
    restricted_ = true;
    auto it = index_.find(value.AsString());
    // A key without rows leaves view_ null while restricted_ stays true: the source then reads as
    // empty, not as unrestricted.
    view_ = it == index_.end() ? nullptr : &it->second;
    pos_ = 0;
    return true;
}

void TableDataSource::ClearRestriction() {
    restricted_ = false;
    view_ = nullptr;
    pos_ = 0;
}

}  // namespace qz::report
