#include "statements/ShippedTemplates.h"

#include "statements/BalanceTables.h"

namespace qz::statements {

std::vector<std::pair<std::string, qz::db::TableDef>> ShippedTemplates() {
    std::vector<std::pair<std::string, qz::db::TableDef>> out;
    for (Annex a : kAnnexes) {
        qz::db::TableDef def = FormulaTableLayout(a);
        std::string csv = def.fileName.substr(0, def.fileName.size() - 3) + ".csv";
        out.emplace_back(std::move(csv), std::move(def));
    }
    return out;
}

}  // namespace qz::statements
