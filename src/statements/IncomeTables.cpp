/*
 * Describes the two tables behind each income statement, creates them in the year folder and fills
 * their previous-year column. PrepareStatementTables drives the rest when a window opens: groups
 * first, then lines, then the record of an e-report statement. File names, widths and flags come
 * from the one array in Tables, so the layouts and the carry serve all statements with the same
 * code. Creation seeds from a source folder, and the carry goes back to that kind of source by
 * symbol.
 */
#include "statements/IncomeTables.h"

#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"
#include "statements/AnnexIncomeRecords.h"

namespace qz::statements {

using qz::db::A;
using qz::db::IndexDef;
using qz::db::N;
using qz::db::Table;
using qz::db::TableDef;
using qz::db::Value;

const IncomeStatementTables& Tables(IncomeStatement statement) {
    // The enum value is the row index, so the rows must stand in the order of IncomeStatement.
    // Simplified is 2 and picks the third row; a statement added to the enum needs its row at the
    // same place.
    static const IncomeStatementTables k[] = {
        {"TOrzisKdr201d", "RZiS_K_Gr.db", "RZiS_K_Podgr.db", 1, 3, 70, 80, false, false, "", ""},
        {"TOrzisPdr201", "RZiS_P_gr.db", "RZiS_P_Podgr.db", 1, 3, 65, 80, false, false, "", ""},
        {"TOrachwyn201c", "RachWyn_Gr.db", "RachWyn_Podgr.db", 1, 3, 70, 80, false, true, "", ""},
        {"TOrzisMDG", "RZiS_MDG_gr.db", "RZiS_MDG_Podgr.db", 4, 4, 200, 200, false, false, "", ""},
        {"TOrzisOND", "RZiS_OND_gr.db", "RZiS_OND_Podgr.db", 4, 4, 200, 200, false, false, "", ""},
        {"TOrzisZ1P", "Z1_Inne_RZiS_K_gr.db", "Z1_Inne_RZiS_K_podgr.db", 1, 3, 65, 80, true, false,
         "Z1_Inne_RZiS_K.db", "RZiS_Inne_Z1_KT"},
        {"TOrzisZ1P", "Z1_Inne_RZiS_P_gr.db", "Z1_Inne_RZiS_P_podgr.db", 1, 3, 65, 80, true, false,
         "Z1_Inne_RZiS_P.db", "RZiS_Inne_Z1_PT"},
        {"TOrzisZ1P", "Z4_Mikro_RZiS_gr.db", "Z4_Mikro_RZiS_podgr.db", 1, 3, 65, 80, true, false, "Z4_Mikro_RZiS.db",
         "RZiS_MikroZ4T"},
        {"TOrzisZ1P", "Z5_Male_RZiS_K_gr.db", "Z5_Male_RZiS_K_podgr.db", 1, 3, 65, 80, true, false,
         "Z5_Male_RZiS_K.db", "RZiS_Male_Z5_KT"},
        {"TOrzisZ1P", "Z5_Male_RZiS_P_gr.db", "Z5_Male_RZiS_P_podgr.db", 1, 3, 65, 80, true, false,
         "Z5_Male_RZiS_P.db", "RZiS_Male_Z5_PT"},
        {"TOrzisZ1P", "Z6_OP_RZiS_gr.db", "Z6_OP_RZiS_podgr.db", 1, 3, 65, 80, true, false, "Z6_OP_RZiS.db",
         "RZiS_OP_Z6T"},
    };
    return k[static_cast<int>(statement)];
}

bool IsEReport(IncomeStatement statement) { return Tables(statement).eReport; }

IncomeStatement EReportStatement(Annex annex, int variant) {
    switch (annex) {
        case Annex::Other: return variant != 0 ? IncomeStatement::OtherCalculation : IncomeStatement::OtherComparative;
        case Annex::Micro: return IncomeStatement::MicroReport;
        case Annex::Small: return variant != 0 ? IncomeStatement::SmallCalculation : IncomeStatement::SmallComparative;
        case Annex::NonProfit: break;
    }
    return IncomeStatement::NonProfitReport;
}

TableDef GroupTableLayout(IncomeStatement statement) {
    const auto& t = Tables(statement);
    TableDef d;
    d.fileName = t.groupTable;
    // The symbol width here must equal that of PSYMBG in the subgroup table, which refers to these
    // groups; both take groupSymbolWidth.
    d.fields = {A("GSYMB", t.groupSymbolWidth), A("GNAZWA", t.groupNameWidth), A("GOPIS", 40),
                N("GKWOTA"),                    N("GKWOTABO"),                  A("GOBLICZ", 15)};
    d.primaryKey = {"GSYMB"};
    return d;
}

TableDef SubgroupTableLayout(IncomeStatement statement) {
    const auto& t = Tables(statement);
    TableDef d;
    d.fileName = t.subgroupTable;
    d.fields = {A("PSYMBP", t.lineSymbolWidth), A("PSYMBG", t.groupSymbolWidth), A("PSYMBPBO", t.lineSymbolWidth),
                A("PNAZWA", t.lineNameWidth),   A("PFORMULA", 240)};
    // The e-report statement declares the previous year's amount first.
    if (t.eReport)
        d.fields.insert(d.fields.end(), {N("PKWOTABO"), N("PKWOTA")});
    else
        d.fields.insert(d.fields.end(), {N("PKWOTA"), N("PKWOTABO")});
    d.fields.push_back(A("Przymskie", 5));
    d.primaryKey = {"PSYMBP"};
    // The index on PSYMBG serves access to the lines by their group, while the primary key finds a
    // line by its own symbol.
    d.indexes = {IndexDef{"PSYMBGX", {"PSYMBG"}, false, true, false}};
    return d;
}

TableReady EnsureGroupTable(IncomeStatement statement, const StatementFolders& folders) {
    // Fields are set by name and the amounts shift by one year: a source row with GKWOTA 300
    // becomes GKWOTA 0 and GKWOTABO 300. The source's own GKWOTABO is two years old by now and is
    // not taken over.
    return EnsureSeededTable(folders, GroupTableLayout(statement), [](const RowValues& r) {
        return FieldValues{{"GSYMB", r.Get("GSYMB")},     {"GNAZWA", r.Get("GNAZWA")},
                           {"GOPIS", r.Get("GOPIS")},     {"GOBLICZ", r.Get("GOBLICZ")},
                           {"GKWOTA", Value(0.0)},        {"GKWOTABO", Value(r.Number("GKWOTA"))}};
    });
}

TableReady EnsureSubgroupTable(IncomeStatement statement, const StatementFolders& folders) {
    // The same shift as for groups: PKWOTA 120 in the source becomes PKWOTA 0 and PKWOTABO 120.
    // The formula and Przymskie come along, so the new year starts with the structure of the
    // source.
    return EnsureSeededTable(folders, SubgroupTableLayout(statement), [](const RowValues& r) {
        return FieldValues{{"PSYMBP", r.Get("PSYMBP")},       {"PSYMBG", r.Get("PSYMBG")},
                           {"PSYMBPBO", r.Get("PSYMBPBO")},   {"PNAZWA", r.Get("PNAZWA")},
                           {"PFORMULA", r.Get("PFORMULA")},   {"Przymskie", r.Get("Przymskie")},
                           {"PKWOTA", Value(0.0)},            {"PKWOTABO", Value(r.Number("PKWOTA"))}};
    });
}

namespace {

// Copies `amountField` of every source row into `previousField` of the row of
// the same symbol in this year's table.
int CarryBySymbol(const std::string& sourceFolder, const StatementFolders& folders, const std::string& fileName,
                  const std::string& symbolField, const std::string& amountField, const std::string& previousField) {
    // The source is read whole before the transaction starts. A missing or unreadable source
    // therefore fails before anything in this year's table has changed.
    const TableRows old = ReadAllRows(sourceFolder, fileName);
    Table t;
    t.Open(folders.year, fileName);
    int changed = 0;
    t.StartTransaction();
    try {
        for (std::size_t i = 0; i < old.size(); ++i) {
            const std::string symbol = old[i].Text(symbolField);
            // FindKey also moves to the row that is edited next. A symbol this year's table lacks
            // is passed over, and rows without a counterpart in the source keep the previous-year
            // amount they have.
            if (symbol.empty() || !t.FindKey({Value(symbol)})) continue;
            t.Edit();
            t.SetField(previousField, Value(old[i].Number(amountField)));
            t.Post();
            ++changed;
        }
        t.Commit();
    } catch (...) {
        // A failure between Edit and Post leaves a row half edited. The edit is dropped first,
        // then the rollback undoes the rows already posted, so the carry happens whole or not at
        // all.
        if (t.GetState() != Table::State::Browse) t.Cancel();
        t.Rollback();
        throw;
    }
    return changed;
}

}  // namespace

int CarryGroupAmounts(IncomeStatement statement, const StatementFolders& folders) {
    const std::string file = Tables(statement).groupTable;
    // An empty source means there is neither table to carry from. The amounts then stay as they
    // are and the count is 0.
    const std::string source = SeedSource(folders, file);
    if (source.empty()) return 0;
    return CarryBySymbol(source, folders, file, "GSYMB", "GKWOTA", "GKWOTABO");
}

int CarrySubgroupAmounts(IncomeStatement statement, const StatementFolders& folders) {
    const std::string file = Tables(statement).subgroupTable;
    const std::string source = SeedSource(folders, file);
    if (source.empty()) return 0;
    return CarryBySymbol(source, folders, file, "PSYMBP", "PKWOTA", "PKWOTABO");
}

std::string SubgroupCarryText(IncomeStatement statement) {
    std::string text = "Procedura zamierza wczytać dane z końca poprzedniego roku \r"
                       "i zapisać je jako początek bieżącego roku.\r"
                       "Jeśli dane były wprowadzane ręcznie, procedura nadpisze te dane \r"
                       "lub wyzeruje jeśli jest to pierwszy rok użytkowania programu.\r\r"
                       "Czy chcesz wczytać dane z końca poprzedniego roku ?\r";
    // Simplified has one more line break before the two answers; the text is otherwise the same
    // for all statements.
    if (statement == IncomeStatement::Simplified) text += "\r";
    return text + "  TAK - wczytaj dane z końca poprzedniego roku\r  NIE - pozostaw dane wprowadzone ręcznie.";
}

// An error in either carry is shown and the opening goes on, because the tables themselves are
// usable without the carried amounts. Whether the window can work is then told by Ready, which
// looks at the tables and the record and not at the carry.
StatementTablesState PrepareStatementTables(IncomeStatement statement, const StatementFolders& folders) {
    StatementTablesState s;
    const auto& t = Tables(statement);
    auto engineError = [](const std::exception& e) {
        qz::ui::Messages().Show(qz::ui::MessageKind::Error, "", e.what());
    };
    s.groups = EnsureGroupTable(statement, folders);
    if (Usable(s.groups)) {
        try {
            CarryGroupAmounts(statement, folders);
        } catch (const std::exception& e) {
            engineError(e);
        }
    }
    s.subgroups = EnsureSubgroupTable(statement, folders);
    if (Usable(s.subgroups)) {
        // An e-report statement looks in last year's folder alone, so templates raise no question
        // there. A standalone statement asks whenever SeedSource finds a source.
        const bool ask = t.eReport ? Table::Exists(folders.lastYear, t.subgroupTable)
                                   : !SeedSource(folders, t.subgroupTable).empty();
        if (ask && qz::core::AskWarning(SubgroupCarryCaption, SubgroupCarryText(statement))) {
            try {
                CarrySubgroupAmounts(statement, folders);
                // Set after the carry has returned, so an answer of Yes followed by an error still
                // leaves it false.
                s.subgroupsCarried = true;
            } catch (const std::exception& e) {
                engineError(e);
            }
        }
    }
    if (t.eReport) s.record = EnsureAnnexIncomeRecord(statement, folders.year);
    return s;
}

}  // namespace qz::statements
