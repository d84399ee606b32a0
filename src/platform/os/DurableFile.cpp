#include "platform/os/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <random>

namespace qz::os {

namespace {

SyncWatch& Watch() {
    static SyncWatch watch;
    return watch;
}

void Fail(std::string* why, int err) {
    if (why) *why = std::strerror(err);
    errno = err;
}

}  // namespace

SyncWatch SetSyncWatch(SyncWatch watch) {
    SyncWatch old = std::move(Watch());
    Watch() = std::move(watch);
    return old;
}

bool SyncFile(int fd, const std::string& path) {
    if (Watch()) Watch()(path, false);
    return ::fsync(fd) == 0;
}

bool SyncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    if (Watch()) Watch()(folder, true);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

bool FileBehindName(const std::string& path, std::string* file) {
    // As many links as the system itself follows in one name before it gives up.
    constexpr int kMostLinks = 40;
    std::filesystem::path p(path);
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) return false;
            break;  // nothing at the name: the file is made there
        }
        if (!S_ISLNK(st.st_mode)) break;
        if (links == kMostLinks) {
            errno = ELOOP;
            return false;
        }
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    *file = p.string();
    return true;
}

namespace {

// A side name is "." + the file's name + "." + a random tag + ".qzside".
constexpr const char* kSideDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kSideTag = 8;
constexpr std::string_view kSideEnd = ".qzside";

bool IsSideNameOf(const std::string& name, const std::string& fileName) {
    const std::size_t head = fileName.size() + 2;
    if (name.size() != head + kSideTag + kSideEnd.size() || name[0] != '.' ||
        name.compare(1, fileName.size(), fileName) != 0 || name[head - 1] != '.' ||
        name.compare(head + kSideTag, kSideEnd.size(), kSideEnd) != 0)
        return false;
    for (std::size_t i = head; i < head + kSideTag; ++i)
        if (std::string_view(kSideDigits).find(name[i]) == std::string_view::npos) return false;
    return true;
}

}  // namespace

std::string RandomTag() {
    static std::mt19937_64 rng{std::random_device{}()};
    std::string tag;
    for (std::uint64_t n = rng(), i = 0; i < kSideTag; ++i, n /= 36) tag += kSideDigits[n % 36];
    return tag;
}

std::string SidePathFor(const std::string& path) {
    const std::string tag = RandomTag();
    // Beside the file the name leads to, so that it can be renamed over that file; a
    // name that leads nowhere (a loop of links) is refused when the file is placed.
    std::string file;
    if (!FileBehindName(path, &file)) file = path;
    const std::filesystem::path p(file);
    return (p.parent_path() / ("." + p.filename().string() + "." + tag + std::string(kSideEnd))).string();
}

void KeepModeOf(int fd, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int err = errno;
    // The owner first: a change of owner may take the set-id bits the mode gives.
    // Another user's file keeps at least its group where this process is in it, and
    // its set-id bits only with its owner and group.
    const bool owned = ::fchown(fd, st.st_uid, st.st_gid) == 0;
    if (!owned) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    (void)::fchmod(fd, st.st_mode & (owned ? 07777 : 01777));
    errno = err;
}

int CreateSideFile(const std::string& side, const std::string& path) {
    struct stat st {};
    const bool replaces = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // A file that replaces another is private until it has that file's mode, so that
    // no one reads in the meantime what the old file did not show them.
    const int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
    if (fd >= 0 && replaces) KeepModeOf(fd, path);
    return fd;
}

namespace {

// Gives the side file the mode of the file it is to replace (when `keepMode`) and
// syncs it: 0, or the errno of the step that failed.
int SyncSide(const std::string& side, const std::string& file, bool keepMode) {
    const int fd = ::open(side.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    if (keepMode) KeepModeOf(fd, file);
    if (!SyncFile(fd, side)) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

bool PlaceSideFile(const std::string& side, const std::string& path, Placing how, std::string* why) {
    auto fail = [&](int err) {
        ::unlink(side.c_str());
        Fail(why, err);
        return false;
    };
    std::string file;
    if (!FileBehindName(path, &file)) return fail(errno);
    if (const int err = SyncSide(side, file, how == Placing::Replace)) return fail(err);
    if (how == Placing::Replace) {
        if (::rename(side.c_str(), file.c_str()) != 0) return fail(errno);
    } else if (::renameat2(AT_FDCWD, side.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return fail(errno);
        // A file system without the no-replace rename: a hard link takes the name only
        // while it is free.
        if (::link(side.c_str(), file.c_str()) != 0) return fail(errno);
        ::unlink(side.c_str());
    }
    if (!SyncFolderOf(file)) {
        Fail(why, errno);
        return false;
    }
    return true;
}

PlacedFiles PlaceSideFiles(const std::vector<SideFile>& files) {
    PlacedFiles placed;
    placed.newer.assign(files.size(), false);
    std::vector<std::string> targets(files.size()), kept(files.size());
    std::vector<bool> older(files.size(), false);
    auto fail = [&](std::size_t i, int err) {
        for (const auto& f : files) ::unlink(f.side.c_str());
        for (const auto& k : kept)
            if (!k.empty()) ::unlink(k.c_str());
        placed.failed = i;
        placed.why = std::strerror(err);
        errno = err;
        return placed;
    };
    // Nothing changes under any name before every new file is on the disk.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!FileBehindName(files[i].path, &targets[i])) return fail(i, errno);
        if (const int err = SyncSide(files[i].side, targets[i], true)) return fail(i, err);
    }
    // The older files of the names renamed before another, kept under a second name
    // of their own until all are renamed. Without one (a file system that keeps no
    // links) a failure after it leaves that name's new file, and says so.
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        older[i] = ::lstat(targets[i].c_str(), &st) == 0;
        if (!older[i] || !S_ISREG(st.st_mode) || i + 1 == files.size()) continue;
        const std::string keep = SidePathFor(targets[i]);
        if (::link(targets[i].c_str(), keep.c_str()) == 0) kept[i] = keep;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(files[i].side.c_str(), targets[i].c_str()) == 0) {
            placed.newer[i] = true;
            continue;
        }
        const int err = errno;
        // The names renamed before take back what they held: the older file over the
        // new one (the name is never free), or no file where there was none.
        for (std::size_t j = 0; j < i; ++j) {
            bool back = false;
            if (!kept[j].empty()) {
                back = ::rename(kept[j].c_str(), targets[j].c_str()) == 0;
                if (back) kept[j].clear();
            } else if (!older[j]) {
                back = ::unlink(targets[j].c_str()) == 0;
            }
            if (!back) continue;
            placed.newer[j] = false;
            (void)SyncFolderOf(targets[j]);
        }
        return fail(i, err);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        bool synced = false;
        for (std::size_t j = 0; j < i && !synced; ++j)
            synced = std::filesystem::path(targets[j]).parent_path() == std::filesystem::path(targets[i]).parent_path();
        if (!synced && !SyncFolderOf(targets[i])) return fail(i, errno);
    }
    for (const auto& k : kept)
        if (!k.empty()) ::unlink(k.c_str());
    placed.ok = true;
    return placed;
}

void RemoveSideFilesOf(const std::string& path) {
    std::string file;
    if (!FileBehindName(path, &file)) return;
    const std::filesystem::path p(file);
    const std::string name = p.filename().string();
    std::filesystem::path folder = p.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (IsSideNameOf(it->path().filename().string(), name) &&
            it->symlink_status(e2).type() == std::filesystem::file_type::regular)
            ::unlink(it->path().c_str());
    }
}

bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string* why) {
    const std::string tmp = SidePathFor(path);
    const int fd = CreateSideFile(tmp, path);
    if (fd < 0) {
        Fail(why, errno);
        return false;
    }
    auto drop = [&] {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        Fail(why, err);
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return drop();
        }
        done += std::size_t(n);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        Fail(why, err);
        return false;
    }
    return PlaceSideFile(tmp, path, Placing::Replace, why);
}

}  // namespace qz::os
