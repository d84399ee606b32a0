#pragma once
// What the two programs' table declarations share: the builders their layouts
// are written with, the look-up in a program's list by file name, and the
// layouts both programs declare alike. Each program keeps its own list (several
// file names stand for other layouts in the other program).
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/Tables.h"

namespace qz::core {

qz::db::IndexDef DeclIndex(std::string name, std::vector<std::string> fields, bool unique, bool caseInsensitive);
qz::db::TableDef DeclTable(std::string file, std::vector<qz::db::FieldDef> fields, std::vector<std::string> key,
                           std::vector<qz::db::IndexDef> indexes = {});

// The declaration of a table in `tables` by its file name (letter case ignored),
// nullptr when none.
const TableDecl* FindDeclIn(const std::vector<TableDecl>& tables, std::string_view fileName);
// Its layout; throws std::out_of_range (`unknownText` followed by the name) for
// an unknown name.
const qz::db::TableDef& LayoutIn(const std::vector<TableDecl>& tables, std::string_view fileName,
                                 const char* unknownText);

// Year tables both programs lay out alike.
TableDecl MonthCountersDecl();  // NrRejMcT: NrRejMc.db, the register numbers of each month
TableDecl InvoiceLinksDecl();   // Fakt_kontrahT: Fakt_kontrahn.db
TableDecl PostcodesDecl();      // MiastauT: Miastau.db
TableDecl PhrasesDecl();        // DopisekT: Dopisz.db
TableDecl JournalsDecl(const char* fileName);  // DziennikT: the journals' numbers and names

// The fields both programs' company lists begin with (FOLDER to URZSKARVAT:
// the company's folder, names, numbers, address and VAT tax office).
std::vector<qz::db::FieldDef> CompanyListHeadFields();
// `head` followed by `rest`.
std::vector<qz::db::FieldDef> WithFields(std::vector<qz::db::FieldDef> head, std::initializer_list<qz::db::FieldDef> rest);

}  // namespace qz::core
