#include "platform/os/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string* why) {
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
    if (!SyncFile(fd, tmp)) return drop();
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        Fail(why, err);
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        Fail(why, err);
        return false;
    }
    if (!SyncFolderOf(path)) {
        Fail(why, errno);
        return false;
    }
    return true;
}

}  // namespace qz::os
