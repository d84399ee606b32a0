#pragma once
// Files a later opening, the next year or the other program relies on (the
// closing files, the hand-off file, the text files the programs write) are put
// in place so that a power cut at any moment leaves either the old file or the
// new one whole, never an empty or cut one: the new content is written beside
// the file, synced to the disk, renamed over the file, and the folder synced so
// that the new name itself lasts.
//
// The new file takes what the old one had besides its content: its mode, owner
// and group (a file kept private stays private), and, when the name is a symbolic
// link, the link stays and the file it leads to takes the new content.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::os {

// The file that a write to `path` replaces: `path` itself, or, while `path` is a
// symbolic link, the file the link leads to (through every link of a chain, a
// relative link read from its own folder), whether that file exists or not. Only
// the name itself is followed: the folders on the way stay as they are named.
// False, with errno set (ELOOP for a chain that never ends), when it cannot be told.
bool FileBehindName(const std::string& path, std::string* file);

// A path beside the file that `path` names (FileBehindName), in its folder, for the
// file that is to take its place: a hidden name with a random part and an ending no
// user file takes, so that writing it never touches another file. The name is not
// reserved: create it exclusively (CreateSideFile).
std::string SidePathFor(const std::string& path);
// The random part of such hidden names: eight lower-case letters and digits.
std::string RandomTag();

// Gives the open file `fd` what the file at `path` (followed through its links) has
// besides its content: its owner and group where the system lets this process give
// them, then its mode. Nothing when there is no such file; a file system that keeps
// no modes, or an owner this process may not give, is no failure: the new file is
// still written, with what the system gives it.
void KeepModeOf(int fd, const std::string& path);

// Creates the side file `side` for `path` exclusively, open for writing: with the
// mode, owner and group of the file it is to replace (KeepModeOf) before anything is
// written into it, or, when there is none, as the system's defaults give. The
// descriptor, or -1 with errno set.
int CreateSideFile(const std::string& side, const std::string& path);

// How a finished side file takes its name.
enum class Placing {
    Replace,     // over the file of that name, if any
    OnlyIfFree,  // only while no file holds the name (EEXIST otherwise)
};

// Puts the finished side file `side` (closed, its content complete) in place of
// `path`: gives it the mode, owner and group of the file it replaces (KeepModeOf),
// syncs it, renames it as `how` says over the file that `path` names (when `path`
// is a symbolic link, over the file it leads to: the link stays), then syncs that
// file's folder. `side` lies in the same file system (SidePathFor). On a
// failure before the rename the side file is removed and `path` is left as it was;
// false, with errno set and the system's reason in `why` when given. A failed sync of
// the folder after the rename is reported too (the new file then stands in place).
bool PlaceSideFile(const std::string& side, const std::string& path, Placing how = Placing::Replace,
                   std::string* why = nullptr);

// A finished side file (closed, its content complete) and the name it is to take.
struct SideFile {
    std::string side;
    std::string path;
};

// What PlaceSideFiles did.
struct PlacedFiles {
    bool ok = false;
    std::size_t failed = 0;   // on failure: the file whose step failed
    std::vector<bool> newer;  // per file: its name holds the new file
    std::string why;          // on failure: the system's reason
};

// Puts side files that belong together (the files of one run) in place, each as
// PlaceSideFile with Placing::Replace does, so that a name never stands without a
// file: every side file is synced before any name changes; while the names change,
// the file each name held is kept under a hidden link beside it; then each side
// file is renamed over its name in turn and the folders are synced. When a rename
// fails, the names renamed before it take their older file back from its link (a
// name that held none loses the new one again), and the side files are removed. A
// name whose older file could not be put back (its link could not be made or
// renamed back) keeps its new file: `newer` says which names hold a new file after a
// failure, all of them when only a folder's sync failed after the renames.
PlacedFiles PlaceSideFiles(const std::vector<SideFile>& files);

// Removes the side files (SidePathFor) beside the file that `path` names that a
// write of it left when it was ended half-way (a kill, a power cut), and only
// those: regular files named exactly as SidePathFor names them. For a writer that
// alone writes that name (under the company's lock), before it writes it again.
void RemoveSideFilesOf(const std::string& path);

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
