#pragma once
// The introduction record of an annex's e-report (the "Mem" table of the year
// folder): register numbers, limited existence, going concern, accounting
// policies, the income-statement variant RZiS_v, the notes and the income-tax
// reconciliation. One record per company, year and annex.
#include <string>
#include <vector>

#include "platform/db/TableDef.h"
#include "statements/Annex.h"
#include "statements/StatementTables.h"

namespace qz::statements {

// The layout of the annex's table, fields in the annex's order.
qz::db::TableDef IntroductionLayout(Annex annex);
// The fields of the income-tax reconciliation, in order (every annex has them).
const std::vector<std::string>& IncomeTaxFields();
// The values of a new record (fields not named stay empty).
FieldValues IntroductionDefaults(Annex annex);
// The fields copied from last year's record when the operator accepts the carry.
const std::vector<std::string>& IntroductionCarriedFields(Annex annex);

// The carry question ("Uwaga - dane do eSprawozdanie!", warning icon, Yes/No).
inline constexpr const char* IntroductionCarryCaption = "Uwaga - dane do eSprawozdanie!";
std::string IntroductionCarryText(const std::string& lastYearText);

// Makes the introduction table in the year folder when it is missing, with its
// one record: last year's carried fields when last year holds the table and the
// operator answers Yes, else the defaults. An existing table is never asked
// about and gets no second record. Creation failures are reported.
TableReady PrepareIntroductionTable(Annex annex, const StatementFolders& folders);

// The variant of the income statement in the year's introduction record (0 when
// the table, the record or the field is missing).
int IncomeStatementVariant(Annex annex, const std::string& yearFolder);

}  // namespace qz::statements
