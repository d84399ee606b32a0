#pragma once
// The day's folder of the archive copy (ARCHIWUM/<year>/<day>) is one unit: its
// tables are built in a hidden folder beside it, and that folder, complete and
// synced, takes the day's name in one step. A stop at any moment leaves under the
// day's name the complete older copy of the day or the complete new one (or, on
// the first archive of the day, the new one or nothing), once RecoverArchiveDays
// has run at the next start or archive.
//
// Where the file system swaps two names in one step, the new folder and the older
// one are swapped and the older one then removed. Elsewhere the older folder is
// first moved aside under a hidden name, the new one renamed in, and the older one
// removed; a failed rename puts it back at once, and a later start or archive puts
// it back when it finds the day's name free.
#include <string>

namespace qz::shared {

// Creates a new hidden folder beside `dayFolder` (in its parent) for the day's
// tables to be built in; its path. Throws std::runtime_error with the system's
// reason when it cannot be made.
std::string MakeArchiveBuildFolder(const std::string& dayFolder);

// What became of the built folder.
enum class DayPlacing {
    Placed,           // the new copy stands under the day's name, synced
    PlacedNotSynced,  // it stands there, but the folder's sync failed: a power cut may undo it
    NotPlaced,        // the day's folder is as it was (or is put back by the next recovery)
};

// Syncs the complete folder `built` (made by MakeArchiveBuildFolder) and puts it
// in place of `dayFolder`, over the older copy of the day when there is one; the
// built folder, or the older copy it replaced, is removed. The system's reason in
// `why` unless Placed.
DayPlacing PlaceArchiveDay(const std::string& built, const std::string& dayFolder, std::string* why);

// For every year of the company's archive folder `archiveRoot` (ARCHIWUM): an older
// day's folder moved aside is put back when its day's name is free, and dropped when
// the day's name holds the copy that replaced it; the build folders of stopped runs
// are removed. A complete copy that no other takes the place of is never removed.
// Nothing is said: what cannot be done now is done by a later call.
void RecoverArchiveDays(const std::string& archiveRoot);

}  // namespace qz::shared
