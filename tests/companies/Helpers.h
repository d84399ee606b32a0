#pragma once
// Small helpers of the companies tests: a fresh data root in the working
// context and tables written from literal rows.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "support/TempFolder.h"

namespace qz::test {

using Row = std::vector<std::pair<std::string, qz::db::Value>>;

inline void WriteTable(const std::string& folder, const qz::db::TableDef& def, const std::vector<Row>& rows) {
    std::filesystem::create_directories(folder);
    qz::db::Table::Create(folder, def);
    qz::db::Table t;
    t.Open(folder, def.fileName);
    for (const auto& r : rows) {
        t.Append();
        for (const auto& [f, v] : r) t.SetField(f, v);
        t.Post();
    }
}

inline std::vector<std::vector<qz::db::Value>> ReadTable(const std::string& folder, const std::string& file) {
    std::vector<std::vector<qz::db::Value>> rows;
    qz::db::Table t;
    t.Open(folder, file);
    t.ForEachRow([&](const std::vector<qz::db::Value>& v) { rows.push_back(v); });
    return rows;
}

// A program folder with RQ\SYSTEM, set into a fresh working context.
struct DataRoot {
    TempFolder tmp;
    std::string rq, system;
    DataRoot() {
        qz::core::ResetContext();
        auto& c = qz::core::Ctx();
        rq = (tmp.Path() / "RQ").string() + "/";
        system = rq + "SYSTEM";
        std::filesystem::create_directories(system);
        c.RqRootFolder = rq;
        c.SystemFolderName = "SYSTEM";
    }
};

}  // namespace qz::test
