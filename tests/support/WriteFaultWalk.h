#pragma once
// Walking a step through the write points of a folder (see FailingWrites): the points
// a walk visits, and a message port that lets every box of a faulted step pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/MessagePort.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"

namespace qz::test {

// The points 1..calls a walk visits: every one while there are at most `most`; else
// `most` of them spread over the walk, each one a step further into its stretch, so
// that a long walk still meets the writes, the syncs and the renames of every install.
inline std::vector<int> WalkPoints(int calls, int most = 60) {
    std::vector<int> at;
    if (calls <= most) {
        for (int i = 1; i <= calls; ++i) at.push_back(i);
        return at;
    }
    const int stride = (calls + most - 1) / most;
    for (int k = 0; k * stride < calls; ++k) at.push_back(k * stride + 1 + k % stride);
    at.erase(std::remove_if(at.begin(), at.end(), [&](int p) { return p > calls; }), at.end());
    if (at.empty() || at.back() != calls) at.push_back(calls);
    return at;
}

// Takes every message box while it lives, answering `answer` to every question, and
// keeps their texts.
class HeardMessages : public qz::ui::MessagePort {
public:
    explicit HeardMessages(bool answer = true) : answer_(answer), scope_(*this) {}
    HeardMessages(const HeardMessages&) = delete;
    HeardMessages& operator=(const HeardMessages&) = delete;

    bool Show(qz::ui::MessageKind, const std::string& caption, const std::string& text) override {
        texts.push_back(caption + "|" + text);
        return answer_;
    }
    // True when some box's text holds `fragment`.
    bool Heard(const std::string& fragment) const {
        for (const auto& t : texts)
            if (t.find(fragment) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> texts;

private:
    bool answer_;
    qz::ui::MessagePortScope scope_;
};

// One step walked through the write points of its folder: for every point (see
// WalkPoints) and for an I/O error once and a full disk from then on, `make` builds a
// fresh fixture in a new folder, `step` runs with that write of `watched` failing,
// `afterFault` judges what it left (with the boxes it showed), then `step` runs again
// with no fault and `afterAgain` judges that. Stops at the first point that fails.
struct FaultWalk {
    std::function<void(const std::string& root)> make;
    std::function<std::string(const std::string& root)> watched;
    std::function<void(const std::string& root)> step;
    std::function<void(const std::string& root, const HeardMessages& heard)> afterFault;
    std::function<void(const std::string& root)> afterAgain;
    int most = 40;

    void Run() const {
        int calls = 0;
        {
            TempFolder dir;
            make(dir.Str());
            HeardMessages heard;
            FailingWrites count(watched(dir.Str()), 0);
            step(dir.Str());
            calls = count.Calls();
        }
        ASSERT_GT(calls, 0);
        for (auto fault : {WriteFault::IoErrorOnce, WriteFault::DiskFull}) {
            for (int at : WalkPoints(calls, most)) {
                SCOPED_TRACE(testing::Message() << (fault == WriteFault::DiskFull ? "full disk" : "I/O error")
                                                << " at " << at << " of " << calls);
                TempFolder dir;
                make(dir.Str());
                {
                    HeardMessages heard;
                    {
                        FailingWrites fail(watched(dir.Str()), at, fault);
                        step(dir.Str());
                    }
                    afterFault(dir.Str(), heard);
                }
                {
                    HeardMessages heard;
                    step(dir.Str());
                }
                afterAgain(dir.Str());
                if (testing::Test::HasFailure()) return;
            }
        }
    }
};

}  // namespace qz::test
