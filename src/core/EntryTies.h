#pragma once
// What other parts of the program keep tied to entries of the year's entries
// dataset, outside the entries themselves: the lines of the import lists posted
// into them (imports/TakenLines.h) leave their lists only with the entries that
// carry them. The document form tells when an entry stops carrying what was tied
// to it, and the year's save and opening carry the ties with the changes a failed
// save keeps in the year's XML copies. Changes that leave the entries' change log
// unwritten (dropped, lost, cancelled, the dataset closed) take their ties with
// them: the data layer tells that itself (SaveUnit::Companion::unwritten).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qz::data {
class ClientDataSet;
}

namespace qz::core {

struct EntryTies {
    // The entry (by DOWOD and IDNOTY) of `entries` stops carrying what was tied to
    // it: the operator blanked or deleted it.
    std::function<void(const qz::data::ClientDataSet& entries, const std::string& dowod, std::int64_t entryId)> letGo;
    // The year's save failed and keeps its changes in the XML copies of `sets` in
    // the folder `year`: the ties of their entries are written beside the copies
    // (written and flushed) and the files given as (from, to), to be put in place
    // together with the copies; throws when they cannot be written. The ties stay
    // in the running program until `kept` says the copies took their places.
    std::function<std::vector<std::pair<std::string, std::string>>(
        const std::vector<qz::data::ClientDataSet*>& sets, const std::string& year)>
        keep;
    // The copies of `sets` took their places with the ties beside them: the ties
    // leave the running program with the changes, kept there.
    std::function<void(const std::vector<qz::data::ClientDataSet*>& sets)> kept;
    // The year's opening read the changes kept in the copy of `working` into `copy`
    // (a dataset on the same table, its new entries' ids perhaps renumbered, or
    // `working` itself opening from the copy), before they are applied: the ties
    // kept with them are taken up, tied to `copy` as it holds the entries.
    std::function<void(const std::string& year, const qz::data::ClientDataSet& working, qz::data::ClientDataSet& copy)>
        load;
    // How the opening ended with the kept changes read into `copy`.
    enum class End {
        Written,  // the unit that applied them was written
        Held,     // they wait again in the copies, for `working` to open from them (and
                  // take their ties up then, as it holds the entries)
        Dropped,  // the operator dropped them
    };
    std::function<void(End end, const qz::data::ClientDataSet& working, const qz::data::ClientDataSet& copy)> done;
};

// Adds the ties of one part of the program (once per part).
void AddEntryTies(EntryTies ties);

// Each part told, in the order added.
void LetGoOfEntry(const qz::data::ClientDataSet& entries, const std::string& dowod, std::int64_t entryId);
std::vector<std::pair<std::string, std::string>> KeepEntryTies(const std::vector<qz::data::ClientDataSet*>& sets,
                                                               const std::string& year);
void EntryTiesKept(const std::vector<qz::data::ClientDataSet*>& sets);
void LoadEntryTies(const std::string& year, const qz::data::ClientDataSet& working, qz::data::ClientDataSet& copy);
void EntryTiesDone(EntryTies::End end, const qz::data::ClientDataSet& working, const qz::data::ClientDataSet& copy);

}  // namespace qz::core
