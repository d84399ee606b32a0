/*
 * Pairs every statement table layout with the name of its CSV file, and separately repairs cut
 * names in templates already installed. The two functions share no state: ShippedTemplates only
 * computes from the annex and income-statement lists, while MendInstalledTemplates opens tables in
 * the given folder and edits single fields as kCutNames directs. A repair that throws is noted and
 * the loop goes on with the next entry.
 */
#include "statements/ShippedTemplates.h"

#include "platform/db/Table.h"
#include "statements/BalanceTables.h"
#include "statements/IncomeTables.h"

namespace qz::statements {

std::vector<std::pair<std::string, qz::db::TableDef>> ShippedTemplates() {
    std::vector<std::pair<std::string, qz::db::TableDef>> out;
    for (Annex a : kAnnexes) {
        qz::db::TableDef def = FormulaTableLayout(a);
        // The last three characters (".db") give way to ".csv": "RZiS_P_gr.db" has 12 characters,
        // 9 are kept, and the result is "RZiS_P_gr.csv". This must run before def is moved from
        // below.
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

namespace {

// A name as the store kept it from an earlier release, and the name shipped now.
struct CutName {
    const char* file;
    const char* symbol;  // the row's key
    const char* field;
    const char* kept;
    const char* shipped;
};

const CutName kCutNames[] = {
    {"RZiS_P_gr.db", "A", "GNAZWA", "Przychody netto ze sprzedaży i zrównane z nimi, w tym od jedn. po",
     "Przych. netto ze sprzed. i zrówn. z nimi, w tym od jedn. powiąz."},
    {"RZiS_P_Podgr.db", "A20", "PNAZWA",
     "Zmiana stanu produktów (zwiększenie-wartość dodatnia, zmniejszenie-wartość ujemn",
     "Zmiana stanu produktów (zwiększenie-wart. dodatnia, zmniejszenie-wart. ujemna)"},
    {"RachWyn_Podgr.db", "B01", "PNAZWA",
     "Koszty realizacji zadań statutowych działalności nieodpłatnej pożytku publiczneg",
     "Koszty realizacji zadań statutowych działalności nieodpłatnej pożytku publ."},
};

}  // namespace

std::vector<std::string> MendInstalledTemplates(const std::string& systemFolder) {
    std::vector<std::string> failures;
    for (const CutName& n : kCutNames) {
        if (!qz::db::Table::Exists(systemFolder, n.file)) continue;
        qz::db::Table t;
        try {
            t.Open(systemFolder, n.file);
            if (!t.FindKey({qz::db::Value(n.symbol)})) continue;
            const qz::db::Value now = t.FieldByName(n.field);
            // Only a text equal to the cut one is replaced. A name changed by hand stays, and a
            // second run finds the shipped text and writes nothing.
            if (now.IsNull() || now.AsString() != n.kept) continue;
            t.Edit();
            t.SetField(n.field, qz::db::Value(n.shipped));
            t.Post();
        } catch (const std::exception& e) {
            // The closing table drops a refused edit.
            failures.push_back(std::string(n.file) + ": " + e.what());
        }
    }
    return failures;
}

}  // namespace qz::statements
