#pragma once
// A client dataset as a report's data source. The report walks the dataset's
// visible records (filter, range and master link as set) with its own cursor
// calls, as the forms' printouts do; the cursor is left where the walk ended.
#include "platform/data/ClientDataSet.h"
#include "platform/report/DataSource.h"

namespace qz::report {

class ClientDataSource : public ReportDataSource {
public:
    explicit ClientDataSource(data::ClientDataSet& ds) : ds_(ds) {}

    void First() override { ds_.First(); }
    void Next() override { ds_.Next(); }
    bool Eof() const override { return ds_.Eof(); }
    int RecordCount() const override { return ds_.RecordCount(); }
    db::Value FieldValue(std::string_view name) const override {
        const data::Field* f = ds_.FindField(name);
        return f && !ds_.IsEmpty() ? f->Value() : db::Value();
    }

private:
    data::ClientDataSet& ds_;
};

}  // namespace qz::report
