/*
 * Finds a place for the tests' temporary folders and removes them again; TempFolder asks the
 * system for its base folder, so a TempInMemory made earlier decides where it lands.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace qz::test {

TempFolder::TempFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "qztest-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so templ must be a writable string.
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = templ;
}

TempFolder::~TempFolder() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TempInMemory::TempInMemory() {
    if (const char* t = std::getenv("TMPDIR")) old_ = t, had_ = true;
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) ::setenv("TMPDIR", "/dev/shm", 1);
}

TempInMemory::~TempInMemory() {
    if (had_) ::setenv("TMPDIR", old_.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

std::filesystem::path Fixture(const std::string& rel) { return std::filesystem::path(QZ_FIXTURES_DIR) / rel; }

}  // namespace qz::test
