/*
 * Collects the rows of a goods table whose symbol equals the given one regardless of letter case,
 * copying every column of each. The table's lookup by value proposes candidates, and a second
 * comparison in the callback decides which are kept. Columns are found by name on each call, so
 * their order in the table does not matter.
 */
#include "warehouse/CatalogueRows.h"

#include <strings.h>

#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::warehouse {

using qz::db::FieldType;
using qz::db::Table;
using qz::db::Value;

std::vector<CatalogueRow> CatalogueRowsOfSymbol(const Table& goods, std::string_view symbol) {
    std::vector<CatalogueRow> out;
    if (symbol.empty()) return out;
    const auto& fields = goods.Fields();
    // -1 means the column is absent: without SYMBOL the result is empty, without GRTOWUSL rows are
    // still returned with kind left unset.
    int symbolField = -1, kindField = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (strcasecmp(fields[i].name.c_str(), "SYMBOL") == 0) symbolField = static_cast<int>(i);
        if (strcasecmp(fields[i].name.c_str(), "GRTOWUSL") == 0) kindField = static_cast<int>(i);
    }
    if (symbolField < 0) return out;
    // Folded once for both the lookup and the recheck, so "ab1" and "AB1" find the same rows.
    const std::string folded = qz::os::UpperCase(symbol);
    // The index folds letters as the engine's collation does; the program's own
    // capitals decide which of the rows it gives are the symbol's.
    goods.ForEachRowWhereEqual(fields[static_cast<std::size_t>(symbolField)].name, Value(folded), true,
                               [&](const Table::RowReader& r) {
        if (qz::os::UpperCase(r.Text(symbolField)) != folded) return;
        CatalogueRow row;
        row.rowId = r.RowId();
        // Keeps the spelling stored in the table, not the folded one.
        row.symbol = std::string(r.Text(symbolField));
        if (kindField >= 0) row.kind = std::string(r.Text(kindField));
        row.values.reserve(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int f = static_cast<int>(i);
            // A null still adds an entry, keeping values parallel to fields: if fields[1] is null,
            // values[2] still belongs to fields[2].
            if (r.IsNull(f)) {
                row.values.emplace_back();
                continue;
            }
            switch (fields[i].type) {
            case FieldType::Integer:
            case FieldType::Short:
            case FieldType::AutoInc: row.values.emplace_back(r.Int(f)); break;
            case FieldType::Number: row.values.emplace_back(r.Real(f)); break;
            case FieldType::Logical: row.values.emplace_back(r.Logical(f)); break;
            default: row.values.emplace_back(std::string(r.Text(f))); break;
            }
        }
        out.push_back(std::move(row));
    });
    return out;
}

}  // namespace qz::warehouse
