#include "platform/db/TableDef.h"

#include <strings.h>

namespace qz::db {

const FieldDef* TableDef::FindField(const std::string& name) const {
    for (const auto& f : fields)
        if (strcasecmp(f.name.c_str(), name.c_str()) == 0) return &f;
    return nullptr;
}

}  // namespace qz::db
