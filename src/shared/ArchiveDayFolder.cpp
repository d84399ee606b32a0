#include "shared/ArchiveDayFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/os/DurableFile.h"

namespace qz::shared {

namespace fs = std::filesystem;

namespace {

// Hidden names beside the day's folders: ".<day>.qzarch-<tag>" for a copy being
// built, ".<day>.qzprev" for the older copy of the day moved aside.
constexpr std::string_view kBuildMark = ".qzarch-";
constexpr std::string_view kAsideEnd = ".qzprev";

std::string AsideOf(const std::string& dayFolder) {
    const fs::path p(dayFolder);
    return (p.parent_path() / ("." + p.filename().string() + std::string(kAsideEnd))).string();
}

// Whether something holds the name; a name that cannot be looked at counts as held.
bool Held(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Syncs the folder itself (that its entries, renamed in or out, last).
bool SyncFolder(const std::string& folder) { return qz::os::SyncFolderOf((fs::path(folder) / ".").string()); }

// Renames `from` to `to` only while nothing holds `to`.
bool RenameToFree(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: the name is looked at first (the
    // company's lock keeps every other writer of its archive away meanwhile), since a
    // plain rename would go over an empty folder of that name.
    if (Held(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFolder(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One year of the archive.
void RecoverYear(const fs::path& year) {
    std::vector<std::string> asides, builds;
    std::error_code ec;
    for (fs::directory_iterator it(year, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e2;
        if (name.size() < 2 || name[0] != '.' || !it->is_directory(e2)) continue;
        if (EndsWith(name, kAsideEnd) && name.size() > kAsideEnd.size() + 1) asides.push_back(name);
        else if (name.find(kBuildMark) != std::string::npos) builds.push_back(name);
    }
    bool putBack = false;
    for (const std::string& name : asides) {
        const std::string aside = (year / name).string();
        const std::string day = (year / name.substr(1, name.size() - 1 - kAsideEnd.size())).string();
        // The day's name free: the run that moved the older copy aside never put its
        // own in; held: the copy there replaced it.
        if (!Held(day)) putBack = RenameToFree(aside, day) || putBack;
        else RemoveFolder(aside);
    }
    if (putBack) SyncFolder(year.string());
    // A build folder holds an unfinished copy, or the older one a swap replaced.
    for (const std::string& name : builds) RemoveFolder((year / name).string());
}

}  // namespace

std::string MakeArchiveBuildFolder(const std::string& dayFolder) {
    const fs::path day(dayFolder);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path p =
            day.parent_path() / ("." + day.filename().string() + std::string(kBuildMark) + qz::os::RandomTag());
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p.string();
        if (ec) throw std::runtime_error("Nie można utworzyć folderu " + p.string() + ": " + ec.message());
    }
    throw std::runtime_error("Nie można utworzyć folderu obok " + dayFolder + ": " + std::strerror(EEXIST));
}

DayPlacing PlaceArchiveDay(const std::string& built, const std::string& dayFolder, std::string* why) {
    auto fail = [&](int err) {
        if (why) *why = std::strerror(err);
        RemoveFolder(built);
        return DayPlacing::NotPlaced;
    };
    if (!SyncFolder(built)) return fail(errno);
    std::string older;  // where the older copy of the day went
    if (!Held(dayFolder)) {
        if (!RenameToFree(built, dayFolder)) return fail(errno);
    } else if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, dayFolder.c_str(), RENAME_EXCHANGE) == 0) {
        older = built;
    } else {
        if (errno != EINVAL && errno != ENOSYS) return fail(errno);
        // No swap in one step: the older copy aside, the new one in, the older one
        // back wherever the new one did not get in.
        const std::string aside = AsideOf(dayFolder);
        if (!RenameToFree(dayFolder, aside)) return fail(errno);
        if (!SyncFolder(fs::path(dayFolder).parent_path().string()) || !RenameToFree(built, dayFolder)) {
            const int err = errno;
            if (RenameToFree(aside, dayFolder)) SyncFolder(fs::path(dayFolder).parent_path().string());
            return fail(err);
        }
        older = aside;
    }
    if (!SyncFolder(fs::path(dayFolder).parent_path().string())) {
        // The older copy stays until the next recovery, which drops it while the new
        // one holds the day's name.
        if (why) *why = std::strerror(errno);
        return DayPlacing::PlacedNotSynced;
    }
    RemoveFolder(older);
    return DayPlacing::Placed;
}

void RecoverArchiveDays(const std::string& archiveRoot) {
    std::error_code ec;
    for (fs::directory_iterator it(archiveRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2) && it->path().filename().string()[0] != '.') RecoverYear(it->path());
    }
}

}  // namespace qz::shared
