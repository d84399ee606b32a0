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

std::string SidePathFor(const std::string& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char* const digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (std::uint64_t n = rng(), i = 0; i < 8; ++i, n /= 36) tag += digits[n % 36];
    // Beside the file the name leads to, so that it can be renamed over that file; a
    // name that leads nowhere (a loop of links) is refused when the file is placed.
    std::string file;
    if (!FileBehindName(path, &file)) file = path;
    const std::filesystem::path p(file);
    return (p.parent_path() / ("." + p.filename().string() + "." + tag + ".qzside")).string();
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

bool PlaceSideFile(const std::string& side, const std::string& path, Placing how, std::string* why) {
    auto fail = [&](int err) {
        ::unlink(side.c_str());
        Fail(why, err);
        return false;
    };
    std::string file;
    if (!FileBehindName(path, &file)) return fail(errno);
    const int fd = ::open(side.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    if (how == Placing::Replace) KeepModeOf(fd, file);
    if (!SyncFile(fd, side)) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0) return fail(errno);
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
