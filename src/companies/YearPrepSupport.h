#pragma once
// Building blocks of the year-folder steps: the shared frame's memory and
// staged tables and symbol cleaning, and the layouts of the tables the
// preparation owns.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "companies/YearPrep.h"
#include "core/YearPrepFrame.h"
#include "platform/db/Table.h"

namespace qz::companies {

using qz::db::Value;

// The frame's pieces (core/YearPrepFrame), under the names this unit's steps use.
using qz::core::MemTable;
using qz::core::StagedTable;
using FieldValues = qz::core::PrepFieldValues;
using qz::core::Chars;
using qz::core::CleanContractorSymbol;
using qz::core::CleanSymbol;
using qz::core::DeleteOldTable;

// The table's declaration (core's when declared there, else the preparation's own).
const qz::db::TableDef& Layout(const std::string& fileName);
// A copy of a declaration under another file name (the system charts, templates).
qz::db::TableDef LayoutAs(const std::string& fileName, const std::string& asFileName);

// Text of a value as stored ("" for null).
inline std::string Text(const Value& v) { return qz::core::PrepText(v); }

}  // namespace qz::companies
