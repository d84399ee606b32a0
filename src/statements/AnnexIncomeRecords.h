#pragma once
// The income-statement record of an annex's e-report: one record in one of six
// tables of the year folder (annex 1 and 5 have a comparative and a calculation
// table), "A" + position for the current year's amount and "B" + position for
// the previous year's. The e-report income statement writes it, the XML
// writers read it.
#include <map>
#include <string>
#include <vector>

#include "platform/db/TableDef.h"
#include "statements/IncomeTables.h"

namespace qz::statements {

using IncomeAmounts = std::map<std::string, double, std::less<>>;

// The amount fields in their declared order (ID not included). Empty for a
// standalone statement.
const std::vector<std::string>& AnnexIncomeFields(IncomeStatement statement);
qz::db::TableDef AnnexIncomeLayout(IncomeStatement statement);

// Makes the table in the year folder when missing, with one record whose AA is
// 0 (the other amounts empty). Reports a failure.
TableReady EnsureAnnexIncomeRecord(IncomeStatement statement, const std::string& yearFolder);
// Every amount of the first record (empty fields and a missing record as 0).
// Throws qz::db::DbError.
IncomeAmounts ReadAnnexIncomeRecord(const std::string& yearFolder, IncomeStatement statement);
// Writes the given amounts into the first record in one transaction; fields not
// given keep their values. Throws qz::db::DbError (also for a field the table
// does not have); the record is then as it was.
void WriteAnnexIncomeAmounts(const std::string& yearFolder, IncomeStatement statement, const IncomeAmounts& amounts);

}  // namespace qz::statements
