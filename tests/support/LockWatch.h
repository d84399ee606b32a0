#pragma once
// Another workstation retrying a company's lock while a command runs. While a
// LockWatch lives, at every lock step of the process (each flock call, just before
// and just after it) and at every sync of a file the program keeps whole (the
// year's save writes such files), another descriptor of the watched lock file
// tries to take the lock without waiting, as a second copy of the program
// starting or pressing F2 would, and lets it go at once; the first line the file
// holds at each try is noted too. A try that takes the lock is a moment the
// company was free.
//
// It works by interposing the C library's flock in the test program (as
// FailingWrites interposes the writes), so it sees every lock step the program's
// own code takes.
#include <gtest/gtest.h>

#include <string>

namespace qz::test {

class LockWatch {
public:
    explicit LockWatch(std::string lockPath);
    ~LockWatch();
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

    // Tries once more, then: no try took the lock and none found "CLOSE" in the
    // file. A moment the lock was free ends in a lock step of the program (taking
    // it again) or lasts until now, so a try finds every such moment.
    ::testing::AssertionResult HeldThroughout() const;
};

}  // namespace qz::test
