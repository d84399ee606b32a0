#pragma once
// Watches the syncs of the files the programs must keep whole (qz::os::SetSyncWatch)
// and what the target file held at each, so that a test sees the new content
// synced before it took the file's place and the folder synced after it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/DurableFile.h"

namespace qz::test {

class SyncRecorder {
public:
    explicit SyncRecorder(std::string target) : target_(std::move(target)) {
        previous_ = qz::os::SetSyncWatch(
            [this](const std::string& path, bool folder) {
                steps_.push_back({path, folder, Held(target_), folder ? std::nullopt : Held(path)});
            });
    }
    ~SyncRecorder() { qz::os::SetSyncWatch(std::move(previous_)); }
    SyncRecorder(const SyncRecorder&) = delete;
    SyncRecorder& operator=(const SyncRecorder&) = delete;

    // The content the target holds now was synced in a file of its own while the
    // target still held something else (or nothing), and the target's folder was
    // synced once the target held it.
    ::testing::AssertionResult SyncedIntoPlace() const {
        const std::optional<std::string> now = Held(target_);
        if (!now) return ::testing::AssertionFailure() << target_ << " does not exist";
        const std::string folder = std::filesystem::path(target_).parent_path().string();
        std::size_t i = 0;
        while (i < steps_.size() && (steps_[i].folder || steps_[i].synced != now || steps_[i].held == now)) ++i;
        if (i == steps_.size())
            return ::testing::AssertionFailure() << "no file synced before " << target_ << " took its content";
        for (++i; i < steps_.size(); ++i)
            if (steps_[i].folder && steps_[i].path == folder && steps_[i].held == now)
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the folder of " << target_ << " was not synced after the rename";
    }

private:
    static std::optional<std::string> Held(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    struct Step {
        std::string path;
        bool folder;
        std::optional<std::string> held;    // what the target held then
        std::optional<std::string> synced;  // what the file synced held
    };
    std::string target_;
    std::vector<Step> steps_;
    qz::os::SyncWatch previous_;
};

}  // namespace qz::test
