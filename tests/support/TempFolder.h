#pragma once
// A fresh temporary folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <string>

namespace qz::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

// While one lives, temporary folders are made in memory where the system offers a
// memory file system: for tests whose faults are made by a walk, not by the disk,
// where a sync then costs nothing. Made before the folders it is for (a base or a
// member listed before them), it puts the earlier setting back when it goes.
class TempInMemory {
public:
    TempInMemory();
    ~TempInMemory();
    TempInMemory(const TempInMemory&) = delete;
    TempInMemory& operator=(const TempInMemory&) = delete;

private:
    std::string old_;
    bool had_ = false;
};

// Full path of a file under tests/fixtures.
std::filesystem::path Fixture(const std::string& rel);

}  // namespace qz::test
