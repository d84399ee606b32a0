#pragma once
// A company as the program works in it: this program holds the company's lock,
// as it does from the opening of the company's year, for the object's lifetime.
// Tests of forms that write a company's tables, run without the opening, take it
// first (nothing of a company is written without its lock).
#include <optional>
#include <string>
#include <utility>

#include "core/Startup.h"
#include "support/ScriptedUi.h"

namespace qz::test {

class HeldCompanyLock {
public:
    explicit HeldCompanyLock(std::string lockPath, const std::string& todayIso = "2019-12-13")
        : path_(std::move(lockPath)), held_(qz::core::CompanyLock::Acquire(path_, todayIso)) {}
    ~HeldCompanyLock() { qz::core::CompanyLock::Release(path_); }
    HeldCompanyLock(const HeldCompanyLock&) = delete;
    HeldCompanyLock& operator=(const HeldCompanyLock&) = delete;
    bool Held() const { return held_; }

private:
    std::string path_;
    bool held_;
};

// Scripted messages that note whether the company's lock is held by this program
// when the archive says it is done.
class ArchiveWatch : public ScriptedMessages {
public:
    explicit ArchiveWatch(std::string lock) : lock_(std::move(lock)) {}
    bool Show(qz::ui::MessageKind kind, const std::string& caption, const std::string& text) override {
        if (text.find("Archiwizacja zbiorów zakończona.") != std::string::npos)
            heldAtDone = qz::core::CompanyLock::Holds(lock_) && qz::core::LockFileHeld(lock_);
        return ScriptedMessages::Show(kind, caption, text);
    }
    std::optional<bool> heldAtDone;

private:
    std::string lock_;
};

}  // namespace qz::test
