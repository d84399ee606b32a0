/*
 * Holds the preparation's table declarations in a list built on first use and searched by file
 * name.
 */
#include "companies/YearPrepTables.h"

#include "platform/os/Text.h"

namespace qz::companies {

using namespace qz::db;

const std::vector<qz::core::TableDecl>& YearPrepTables() {
    // The function-local static is filled by the first call and lives until the program ends, so
    // the pointers that FindYearPrepTable returns into it stay valid as long as nothing changes
    // the list.
    static const std::vector<qz::core::TableDecl> tables = [] {
        std::vector<qz::core::TableDecl> t;
        TableDef scale;
        scale.fileName = files::TaxScale;
        // The thresholds and the yearly reduction are amounts in zł; the rates are percentages.
        scale.fields = {A("ROK", 4),  NAmount("PROG1"), NAmount("PROG2"),     N("PROC1"),
                        N("PROC2"),   N("PROC3"),       NAmount("ULGAPOD12X")};
        scale.primaryKey = {"ROK"};
        t.push_back({"SkalaPodT", qz::core::TableFolder::Param, std::move(scale)});
        return t;
    }();
    return tables;
}

const qz::core::TableDecl* FindYearPrepTable(std::string_view fileName) {
    for (const auto& t : YearPrepTables())
        if (qz::os::EqualNoCase(t.def.fileName, fileName)) return &t;
    return nullptr;
}

}  // namespace qz::companies
