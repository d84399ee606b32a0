#include "support/LockWatch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os/DurableFile.h"

namespace {

struct State {
    bool armed = false;
    std::string path;
    int tries = 0;
    int taken = 0;
    int closedSeen = 0;
    qz::os::SyncWatch previous;
};

State& S() {
    static State s;
    return s;
}

thread_local bool t_inside = false;

int RealFlock(int fd, int op) {
    static auto real = [] {
        void* p = dlsym(RTLD_NEXT, "flock");
        if (!p) std::abort();
        return reinterpret_cast<int (*)(int, int)>(p);
    }();
    return real(fd, op);
}

// One try of the other workstation: open the lock file, take the lock without
// waiting, let it go; and read the file's first line. False when the file could
// not be opened.
bool Try() {
    State& s = S();
    if (!s.armed || t_inside) return true;
    t_inside = true;
    const int fd = ::open(s.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ++s.tries;
        if (RealFlock(fd, LOCK_EX | LOCK_NB) == 0) {
            ++s.taken;
            RealFlock(fd, LOCK_UN);
        }
        char head[16] = {};
        const ssize_t n = ::pread(fd, head, sizeof head - 1, 0);
        if (n >= 5 && std::string(head, 5) == "CLOSE") ++s.closedSeen;
        ::close(fd);
    }
    t_inside = false;
    return fd >= 0;
}

}  // namespace

namespace qz::test {

LockWatch::LockWatch(std::string lockPath) {
    State& s = S();
    s = State{};
    s.path = std::move(lockPath);
    s.armed = true;
    // The other workstation also tries at every sync of a file the program keeps
    // whole (the year's save and its opening write such files).
    s.previous = qz::os::SetSyncWatch([](const std::string& path, bool folder) {
        Try();
        if (S().previous) S().previous(path, folder);
    });
}

LockWatch::~LockWatch() {
    State& s = S();
    s.armed = false;
    qz::os::SetSyncWatch(std::move(s.previous));
}

::testing::AssertionResult LockWatch::HeldThroughout() const {
    const State& s = S();
    if (!Try()) return ::testing::AssertionFailure() << "the lock file " << s.path << " cannot be opened";
    if (s.taken == 0 && s.closedSeen == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "another workstation took the lock at " << s.taken << " of " << s.tries
                                         << " tries, and found \"CLOSE\" at " << s.closedSeen;
}

}  // namespace qz::test

extern "C" int flock(int fd, int op) {
    Try();
    const int rc = RealFlock(fd, op);
    const int err = errno;
    Try();
    errno = err;  // the caller reads the lock's own outcome
    return rc;
}
