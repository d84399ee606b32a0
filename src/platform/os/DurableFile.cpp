#include "platform/os/DurableFile.h"

#include <fcntl.h>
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

std::string SidePathFor(const std::string& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char* const digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (std::uint64_t n = rng(), i = 0; i < 8; ++i, n /= 36) tag += digits[n % 36];
    const std::filesystem::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + "." + tag + ".qzside")).string();
}

bool PlaceSideFile(const std::string& side, const std::string& path, Placing how, std::string* why) {
    auto fail = [&](int err) {
        ::unlink(side.c_str());
        Fail(why, err);
        return false;
    };
    const int fd = ::open(side.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    if (!SyncFile(fd, side)) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0) return fail(errno);
    if (how == Placing::Replace) {
        if (::rename(side.c_str(), path.c_str()) != 0) return fail(errno);
    } else if (::renameat2(AT_FDCWD, side.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return fail(errno);
        // A file system without the no-replace rename: a hard link takes the name only
        // while it is free.
        if (::link(side.c_str(), path.c_str()) != 0) return fail(errno);
        ::unlink(side.c_str());
    }
    if (!SyncFolderOf(path)) {
        Fail(why, errno);
        return false;
    }
    return true;
}

bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string* why) {
    const std::string tmp = SidePathFor(path);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
