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

// Earlier releases shipped three statement names longer than their field, and
// the store kept them cut mid-word in the templates it installed. Writes the
// names shipped now into such an installed template wherever it still holds the
// cut text; every other text, and a template not installed, stays as it is (a
// company's years keep what they hold). Returns "file: engine text" for each
// template that could not be mended.
std::vector<std::string> MendInstalledTemplates(const std::string& systemFolder);

}  // namespace qz::statements
