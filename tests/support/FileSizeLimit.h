#pragma once
// Stands in for a full disk: while it lives, no file of the process can grow past
// `bytes` (writes beyond it fail with EFBIG instead of raising SIGXFSZ).
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace qz::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit l = saved_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { Lift(); }
    void Lift() {
        if (!lifted_) setrlimit(RLIMIT_FSIZE, &saved_);
        lifted_ = true;
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    bool lifted_ = false;
};

}  // namespace qz::test
