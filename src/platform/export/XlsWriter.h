#pragma once
// Excel 97-2003 workbook (BIFF8 in a compound document), written by ourselves:
// one sheet, a bold caption row, texts in the shared string table as UTF-16,
// numbers as numbers.
#include <string>

#include "platform/export/GridExport.h"

namespace qz::xport {

// The bytes of the .xls file; throws std::length_error beyond 65,536 rows or 256 columns.
std::string BuildXls(const GridTable& table, const std::string& sheetName);

// A compound document holding one stream named `streamName`.
std::string BuildCompoundFile(const std::string& streamName, std::string stream);

}  // namespace qz::xport
