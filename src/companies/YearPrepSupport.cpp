/*
 * Finds table layouts by file name and hands them out either as the shared declaration or as a
 * copy under another name.
 */
#include "companies/YearPrepSupport.h"

#include "companies/YearPrepTables.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::companies {

using qz::db::DbError;
using qz::db::TableDef;

// ---- Helpers -----------------------------------------------------------------

const TableDef& Layout(const std::string& fileName) {
    // Core's declarations are searched first, so they win when both sets declare the same file
    // name.
    if (const auto* d = qz::core::FindTableDecl(fileName)) return d->def;
    if (const auto* d = FindYearPrepTable(fileName)) return d->def;
    throw DbError("No table declared as " + fileName);
}

TableDef LayoutAs(const std::string& fileName, const std::string& asFileName) {
    TableDef d = Layout(fileName);
    d.fileName = asFileName;
    return d;
}

}  // namespace qz::companies
