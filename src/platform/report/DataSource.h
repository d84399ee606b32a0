#pragma once
// What the report engine reads its records from. A form's dataset is put behind
// this small interface (an adapter of a few lines), so that the engine needs
// nothing of the data layer itself.
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/Value.h"

namespace qz::report {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual int RecordCount() const = 0;
    // Value of a field of the current record; a field the source does not know is null.
    virtual db::Value FieldValue(std::string_view name) const = 0;

    // Detail sources of a master/detail report: narrow the records to those whose
    // `field` equals `value`, and answer true. A source that cannot narrow itself
    // answers false and the engine skips the records that do not match. A dataset
    // that already follows its master through its own link is not asked at all
    // (the detail band then names no link fields).
    virtual bool RestrictTo(std::string_view field, const db::Value& value) {
        (void)field;
        (void)value;
        return false;
    }
    virtual void ClearRestriction() {}
};

// Records kept in memory: a list of field names and rows of values. Used for
// report work data built in code, and in tests.
class TableDataSource : public ReportDataSource {
public:
    TableDataSource() = default;
    explicit TableDataSource(std::vector<std::string> fields) { SetFields(std::move(fields)); }

    void SetFields(std::vector<std::string> fields);
    void AddRow(std::vector<db::Value> row);  // values in the order of the fields
    void Clear();

    void First() override;
    void Next() override;
    bool Eof() const override;
    int RecordCount() const override;
    db::Value FieldValue(std::string_view name) const override;
    bool RestrictTo(std::string_view field, const db::Value& value) override;
    void ClearRestriction() override;

private:
    int FieldIndex(std::string_view name) const;
    std::size_t RowAt(std::size_t pos) const;

    std::vector<std::string> fields_;
    std::vector<std::vector<db::Value>> rows_;
    std::size_t pos_ = 0;
    // Narrowed view: the rows of one key value of one field; built once per field.
    bool restricted_ = false;
    const std::vector<std::size_t>* view_ = nullptr;
    int indexField_ = -1;
    std::map<std::string, std::vector<std::size_t>> index_;
};

}  // namespace qz::report
