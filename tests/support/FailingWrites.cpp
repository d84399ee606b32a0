/*
 * Puts its own write, sync, close, rename and link functions in front of the C library's, so that
 * a test can count those calls and make a chosen one fail. Each wrapper finds the path concerned
 * and asks Judge, which matches it against the armed folder, counts it and returns the errno to
 * fail with, or 0 to let the real function run. FailingWrites objects hold nothing themselves:
 * they fill the one process-wide State under its lock, so only one should live at a time.
 */
#include "support/FailingWrites.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <mutex>
#include <string>

namespace {

struct State {
    std::mutex lock;
    bool armed = false;
    std::string folder;  // with a trailing '/'
    int failAt = 0;
    qz::test::WriteFault fault = qz::test::WriteFault::IoErrorOnce;
    qz::test::CountedCalls counted = qz::test::CountedCalls::All;
    int calls = 0;
    bool fired = false;
};

State& S() {
    static State s;
    return s;
}

// Read by the wrappers before any lock, so an unarmed process pays one atomic load per judged
// call. These globals are constant-initialised and hold good even for writes made before main.
std::atomic<bool> g_armed{false};
std::atomic<qz::test::RenameWatch> g_renameWatch{nullptr};
std::atomic<bool> g_plainRenamesOnly{false};
// Set on this thread while a descriptor's path is looked up, so that a wrapped call made in
// between is not judged in turn.
thread_local bool t_inside = false;

template <typename F>
F Real(const char* name) {
    // RTLD_NEXT skips this program's own definition; a plain lookup could find the wrapper again
    // and recurse without end.
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) std::abort();
    return reinterpret_cast<F>(p);
}

// Only puts the working directory in front: "..", "./" and symbolic links stay in the text, and
// the folder is matched against that text.
std::string Absolute(const char* path) {
    if (!path) return {};
    if (path[0] == '/') return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// A descriptor that is not open gives an empty path, and a pipe or socket a name without a leading
// slash, so neither matches an absolute folder.
std::string PathOfFd(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[4096];
    const ssize_t n = ::readlink(link, buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, std::size_t(n));
}

// What a call does to the file: a write or a close, or a sync or a rename.
enum class Call { Write, Durable };

// Whether this call is one of the counted ones, and if so whether it fails; the
// errno to fail with is returned (0: go on).
int Judge(const std::string& path, Call call) {
    if (!g_armed.load(std::memory_order_relaxed) || t_inside) return 0;
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    // Looked at again under the lock, as Lift may have run since the first look.
    if (!s.armed) return 0;
    if (s.counted == qz::test::CountedCalls::SyncsAndRenames) {
        // The folder's own sync, which makes its renames and removals last, counts too.
        if (call != Call::Durable) return 0;
        // With the folder "/tmp/w/", a sync of "/tmp/w" itself matches only through the added
        // slash, while "/tmp/w2/x" matches neither way.
        if (path.compare(0, s.folder.size(), s.folder) != 0 && path + '/' != s.folder) return 0;
    } else if (path.compare(0, s.folder.size(), s.folder) != 0) {
        // Here the folder's own sync is not counted, because its path lacks the trailing slash.
        return 0;
    }
    ++s.calls;
    if (s.failAt <= 0) return 0;
    // With failAt 3, calls 1 and 2 pass and call 3 fails; call 4 passes again after IoErrorOnce
    // but fails with ENOSPC after DiskFull.
    if (s.calls == s.failAt) {
        s.fired = true;
        if (s.fault == qz::test::WriteFault::Kill) ::kill(::getpid(), SIGKILL);
        return s.fault == qz::test::WriteFault::DiskFull ? ENOSPC : EIO;
    }
    if (s.calls > s.failAt && s.fault == qz::test::WriteFault::DiskFull) return ENOSPC;
    return 0;
}

int JudgeFd(int fd, Call call = Call::Write) {
    // Checked before the lookup as well, to spare unarmed calls a readlink.
    if (!g_armed.load(std::memory_order_relaxed) || t_inside) return 0;
    t_inside = true;
    const std::string path = PathOfFd(fd);
    t_inside = false;
    return Judge(path, call);
}

}  // namespace

namespace qz::test {

FailingWrites::FailingWrites(std::string folder, int failAt, WriteFault fault, CountedCalls counted) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    // Symbolic links in the folder are resolved, as /proc gives descriptors' paths.
    char real[4096];
    // A folder that does not exist yet cannot be resolved and is kept as given.
    if (::realpath(folder.c_str(), real)) folder = real;
    if (folder.empty() || folder.back() != '/') folder += '/';
    s.folder = folder;
    s.failAt = failAt;
    s.fault = fault;
    s.counted = counted;
    s.calls = 0;
    s.fired = false;
    s.armed = true;
    // Raised last and with the lock held: a wrapper that sees it waits in Judge until the fields
    // above are complete.
    g_armed = true;
}

FailingWrites::~FailingWrites() { Lift(); }

// Leaves the count and the fired mark in place, so both can still be read afterwards; a second
// call, such as the destructor's, changes nothing.
void FailingWrites::Lift() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.armed = false;
    g_armed = false;
}

int FailingWrites::Calls() const {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return s.calls;
}

bool FailingWrites::Fired() const {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return s.fired;
}

// A null watch ends the watching.
RenameWatch SetRenameWatch(RenameWatch watch) { return g_renameWatch.exchange(watch); }

// A plain flag, not a count: when two of these overlap, the end of either lifts the effect.
PlainRenamesOnly::PlainRenamesOnly() { g_plainRenamesOnly = true; }
PlainRenamesOnly::~PlainRenamesOnly() { g_plainRenamesOnly = false; }

}  // namespace qz::test

// The interposed wrappers. Each asks Judge() and either fails as the disk would or
// calls the C library's own function.
extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    if (const int e = JudgeFd(fd)) {
        errno = e;
        return -1;
    }
    return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (const int e = JudgeFd(fd)) {
        errno = e;
        return -1;
    }
    return real(fd, buf, n, off);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
    static auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (const int e = JudgeFd(fd)) {
        errno = e;
        return -1;
    }
    return real(fd, buf, n, off);
}

ssize_t writev(int fd, const struct iovec* iov, int cnt) {
    static auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (const int e = JudgeFd(fd)) {
        errno = e;
        return -1;
    }
    return real(fd, iov, cnt);
}

int fsync(int fd) {
    static auto real = Real<int (*)(int)>("fsync");
    if (const int e = JudgeFd(fd, Call::Durable)) {
        errno = e;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = Real<int (*)(int)>("fdatasync");
    if (const int e = JudgeFd(fd, Call::Durable)) {
        errno = e;
        return -1;
    }
    return real(fd);
}

int close(int fd) {
    static auto real = Real<int (*)(int)>("close");
    // Judged before the real close, while /proc still names the file behind the descriptor.
    const int e = JudgeFd(fd);
    const int rc = real(fd);
    if (e) {
        errno = e;
        return -1;
    }
    return rc;
}

int rename(const char* from, const char* to) {
    static auto real = Real<int (*)(const char*, const char*)>("rename");
    if (g_armed.load(std::memory_order_relaxed)) {
        // Only the new name is judged: a move into the folder counts, a move out of it does not.
        if (const int e = Judge(Absolute(to), Call::Durable)) {
            errno = e;
            return -1;
        }
    }
    const int rc = real(from, to);
    // Called with no lock held, so the watch may write files itself; a rename it makes calls it
    // again.
    if (rc == 0)
        if (const auto watch = g_renameWatch.load()) watch(from, to);
    return rc;
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned int flags) {
    static auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (flags != 0 && g_plainRenamesOnly.load()) {
        errno = EINVAL;
        return -1;
    }
    // Absolute knows only the working directory as a base, so a call with another directory
    // descriptor passes uncounted.
    if (g_armed.load(std::memory_order_relaxed) && newdir == AT_FDCWD) {
        if (const int e = Judge(Absolute(to), Call::Durable)) {
            errno = e;
            return -1;
        }
    }
    const int rc = real(olddir, from, newdir, to, flags);
    if (rc == 0)
        if (const auto watch = g_renameWatch.load()) watch(from, to);
    return rc;
}

// Judged by its new name like a rename, but not reported to the rename watch.
int link(const char* from, const char* to) {
    static auto real = Real<int (*)(const char*, const char*)>("link");
    if (g_armed.load(std::memory_order_relaxed)) {
        if (const int e = Judge(Absolute(to), Call::Durable)) {
            errno = e;
            return -1;
        }
    }
    return real(from, to);
}

}  // extern "C"
