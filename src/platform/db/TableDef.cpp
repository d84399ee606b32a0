/*
 * Linear scans over a table declaration that match names without regard to letter case.
 */
#include "platform/db/TableDef.h"

#include <strings.h>

namespace qz::db {

// The pointer aims into `fields`, so it dangles once that vector grows or the TableDef goes.
const FieldDef* TableDef::FindField(const std::string& name) const {
    for (const auto& f : fields)
        if (strcasecmp(f.name.c_str(), name.c_str()) == 0) return &f;
    return nullptr;
}

std::vector<std::string> KeyFields(const TableDef& def) {
    std::vector<std::string> out;
    // The first spelling wins: primary key DOK, LP with a unique index on lp, DATA gives DOK, LP,
    // DATA.
    auto take = [&](const std::string& name) {
        for (const std::string& o : out)
            if (strcasecmp(o.c_str(), name.c_str()) == 0) return;
        out.push_back(name);
    };
    for (const std::string& k : def.primaryKey) take(k);
    for (const IndexDef& x : def.indexes)
        if (x.unique)
            for (const std::string& k : x.fields) take(k);
    return out;
}

}  // namespace qz::db
