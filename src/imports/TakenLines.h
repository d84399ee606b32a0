#pragma once
// Lines of an import list (bank, exchange differences, cash) posted into the open
// document leave their list only when their entries are stored: the deletion rides
// in the same write unit as the entries (platform/data/SaveUnit.h, a companion of
// every unit), so that after a failure or a stop at any moment each line is either
// on its list or in the journal, never in both and never in neither.
//
// Until then the lines are taken: still in the list's table, but not offered for
// posting again while their entries wait in the entries dataset's change log (an
// open document, or a save that failed and waits for a later one). A line whose
// entry leaves the change log unstored (deleted in the document, changes dropped,
// the year closed) is offered again. A line is known by all of its values but the
// tick, never by its number alone: reading a new file numbers the lines from 1 again.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "imports/ImportLists.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::imports {

// Takes the lines of these ids (each with the IDNOTY of the entry that carries it)
// of the list's table in the company folder for the document `dowod`, whose entries
// are in `entries`. Throws qz::db::DbError when the list cannot be read.
void TakeListLines(const std::string& companyFolder, const ImportListProfile& p,
                   const std::map<int, std::int64_t>& entryOfLine, const std::string& dowod,
                   qz::data::ClientDataSet& entries);

// The ids of the list's lines taken by entries of `entries` (the data module's
// entries) that still wait to be stored.
std::set<int> TakenLineIds(const std::string& companyFolder, const ImportListProfile& p,
                           qz::data::ClientDataSet& entries);

// Forgets every taken line (a test's fresh start).
void ForgetTakenLines();

}  // namespace qz::imports
