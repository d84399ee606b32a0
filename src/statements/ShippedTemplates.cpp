#include "statements/ShippedTemplates.h"

#include "statements/BalanceTables.h"
#include "statements/IncomeTables.h"

namespace qz::statements {

std::vector<std::pair<std::string, qz::db::TableDef>> ShippedTemplates() {
    std::vector<std::pair<std::string, qz::db::TableDef>> out;
    for (Annex a : kAnnexes) {
        qz::db::TableDef def = FormulaTableLayout(a);
        std::string csv = def.fileName.substr(0, def.fileName.size() - 3) + ".csv";
        out.emplace_back(std::move(csv), std::move(def));
    }
    for (IncomeStatement st : kIncomeStatements)
        for (qz::db::TableDef def : {GroupTableLayout(st), SubgroupTableLayout(st)}) {
            std::string csv = def.fileName.substr(0, def.fileName.size() - 3) + ".csv";
            out.emplace_back(std::move(csv), std::move(def));
        }
    return out;
}

}  // namespace qz::statements
