#pragma once
// The statement templates the program ships for the data root's SYSTEM folder:
// the name of each CSV file in data/ and the layout its table is built with.
// The installer (InstallSystemData) takes this list.
#include <string>
#include <utility>
#include <vector>

#include "platform/db/TableDef.h"

namespace qz::statements {

std::vector<std::pair<std::string, qz::db::TableDef>> ShippedTemplates();

}  // namespace qz::statements
