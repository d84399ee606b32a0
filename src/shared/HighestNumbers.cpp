#include "shared/HighestNumbers.h"

#include <algorithm>
#include <cstdint>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"

namespace qz::shared {

int HighestNumberIn(const qz::db::Table& table, const std::string& field) {
    const int f = table.FieldIndex(field);
    if (f < 0) return 0;
    std::int64_t highest = 0;
    table.ForEachRowByRowId([&](const qz::db::Table::RowReader& row) {
        if (!row.IsNull(f)) highest = std::max<std::int64_t>(highest, row.Int(f));
    });
    return static_cast<int>(highest);
}

int HighestNumberIn(const qz::data::ClientDataSet& rows, const std::string& field) {
    auto all = rows.CloneCursor();
    all->SetMasterSource(nullptr, "");
    all->SetFiltered(false);
    const int f = all->FieldByName(field).Index();
    std::int64_t highest = 0;
    for (all->First(); !all->Eof(); all->Next())
        if (!all->Fields(f).IsNull()) highest = std::max<std::int64_t>(highest, all->Fields(f).AsInteger());
    return static_cast<int>(highest);
}

}  // namespace qz::shared
