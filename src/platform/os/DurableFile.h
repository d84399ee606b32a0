#pragma once
// Files a later opening, the next year or the other program relies on (the
// closing files, the hand-off file, the text files the programs write) are put
// in place so that a power cut at any moment leaves either the old file or the
// new one whole, never an empty or cut one: the new content is written beside
// the file, synced to the disk, renamed over the file, and the folder synced so
// that the new name itself lasts.
#include <functional>
#include <string>
#include <string_view>

namespace qz::os {

// A path beside `path`, in its folder, for the file that is to take its place: a
// hidden name with a random part and an ending no user file takes, so that writing
// it never touches another file. The name is not reserved: create it exclusively.
std::string SidePathFor(const std::string& path);

// How a finished side file takes its name.
enum class Placing {
    Replace,     // over the file of that name, if any
    OnlyIfFree,  // only while no file holds the name (EEXIST otherwise)
};

// Puts the finished side file `side` (closed, its content complete) in place of
// `path`: syncs it, renames it to `path` as `how` says, then syncs the folder. On a
// failure before the rename the side file is removed and `path` is left as it was;
// false, with errno set and the system's reason in `why` when given. A failed sync of
// the folder after the rename is reported too (the new file then stands in place).
bool PlaceSideFile(const std::string& side, const std::string& path, Placing how = Placing::Replace,
                   std::string* why = nullptr);

// Writes `bytes` to `path` that way, through a side file (SidePathFor). False, with the
// system's reason (its text) in `why` when given, when the file could not be written or
// synced: the old file is then left as it was and no temporary file remains. A
// failed sync of the folder after the rename is reported too (the new file is in
// place then, but may not outlast a power cut).
bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string* why = nullptr);

// The two syncs, for a writer that streams its file itself: `SyncFile` before
// the temporary file takes the old one's place, `SyncFolderOf` after (the folder
// that holds `path`). False, with errno set, on failure.
bool SyncFile(int fd, const std::string& path);
bool SyncFolderOf(const std::string& path);

// Called on every sync above with the path synced (the file, or the folder) and
// whether it is a folder; for tests, which cannot see a sync reach the disk.
// Returns the hook it replaces.
using SyncWatch = std::function<void(const std::string& path, bool folder)>;
SyncWatch SetSyncWatch(SyncWatch watch);

}  // namespace qz::os
