/*
 * Keeps a process-wide list of EntryTies and passes each event to it part by part, in the order of
 * AddEntryTies. Hooks may be left empty and are then skipped. For a failed save the order is
 * KeepEntryTies first, then EntryTiesKept once the copies stand in their places.
 */
#include "core/EntryTies.h"

namespace qz::core {

namespace {
std::vector<EntryTies>& Parts() {
    // Built at the first call, so a part may register even from a static initialiser in another
    // source file.
    static std::vector<EntryTies> parts;
    return parts;
}
}  // namespace

void AddEntryTies(EntryTies ties) { Parts().push_back(std::move(ties)); }

void LetGoOfEntry(const qz::data::ClientDataSet& entries, const std::string& dowod, std::int64_t entryId) {
    for (const EntryTies& p : Parts())
        if (p.letGo) p.letGo(entries, dowod, entryId);
}

// An exception from one part's keep passes straight through: later parts are not asked and the
// caller gets no list.
std::vector<std::pair<std::string, std::string>> KeepEntryTies(const std::vector<qz::data::ClientDataSet*>& sets,
                                                               const std::string& year) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const EntryTies& p : Parts()) {
        if (!p.keep) continue;
        for (auto& f : p.keep(sets, year)) files.push_back(std::move(f));
    }
    return files;
}

void EntryTiesKept(const std::vector<qz::data::ClientDataSet*>& sets) {
    for (const EntryTies& p : Parts())
        if (p.kept) p.kept(sets);
}

void LoadEntryTies(const std::string& year, const qz::data::ClientDataSet& working, qz::data::ClientDataSet& copy) {
    for (const EntryTies& p : Parts())
        if (p.load) p.load(year, working, copy);
}

void EntryTiesDone(EntryTies::End end, const qz::data::ClientDataSet& working, const qz::data::ClientDataSet& copy) {
    for (const EntryTies& p : Parts())
        if (p.done) p.done(end, working, copy);
}

}  // namespace qz::core
