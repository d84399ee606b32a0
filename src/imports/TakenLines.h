#pragma once
// Lines of an import list (bank, exchange differences, cash) posted into the open
// document leave their list only when their entries are stored: the deletion rides
// in the same write unit as the entries (platform/data/SaveUnit.h, a companion of
// every unit), so that after a failure or a stop at any moment each line is either
// on its list or in the journal, never in both and never in neither.
//
// Until then the lines are taken: still in the list's table, but not offered for
// posting again while the entries that carry them wait in the entries dataset's
// change log (an open document, or a save that failed and waits for a later one).
// A line whose entry stops carrying it is offered again at once, unticked: the entry
// blanked or deleted in the document (core/EntryTies.h), filled anew by another
// posting, or leaving the change log unwritten on any road (changes dropped after a
// refused save, lost by a save that could not keep them, the year closed): the
// data layer tells that in the same step. An ordinary edit of the entry (an account
// completed, the amount corrected) keeps it taken. When the year's save fails too
// and its changes are kept in the year's XML copies, the taken lines are kept beside
// them and stay taken there until the copies are applied or dropped; the dataset
// that holds the copies' entries at an opening takes them up as it holds them.
//
// A line is known by what its file says of it: every value but its number on the
// list, its tick and the accounts given to it (a new reading numbers the lines from
// 1 again, and the register's learning may give other accounts), with its side
// (a payment or a receipt: the line shares one of its accounts, the bank's, cash
// box's or the counterparty's, with itself read again). Identical lines count: each
// take stands for one of them.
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

// The entry stops carrying the lines taken by it (and those the posting's date
// question skipped, tied to it): they are offered again.
void LetGoOfEntryLines(const qz::data::ClientDataSet& entries, const std::string& dowod, std::int64_t entryId);

// The file beside the entries' XML copy (the copy's dataset name and this) that
// keeps the lines taken by the entries a failed save kept there.
inline constexpr const char* kKeptTakesSuffix = "_Import.txt";

// Forgets every taken line (a test's fresh start).
void ForgetTakenLines();

}  // namespace qz::imports
