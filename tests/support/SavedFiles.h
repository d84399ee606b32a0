#pragma once
// What a file saved for the operator must hold to at a failing disk: the writer
// says it wrote the file only when the file is whole; otherwise the older file of
// the name is there byte for byte as it was (none when there was none), or, when
// the failure came after the new file took the name, the new file whole. Nothing
// half-written is left beside it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz::test {

struct SavedFile {
    // Writes the file at `path`; true when it says the file was written.
    std::function<bool(const std::string& path)> write;
    // True when the file at `path` holds the whole new content.
    std::function<bool(const std::string& path)> whole;
};

// Runs the writer into `folder`/`name` with each counted write, sync, close and
// rename under the folder failing in turn (FailingWrites: an I/O error once, then a
// full disk from there on), each with and without an older file. Returns the
// number of points walked.
int ExpectWholeOrKeptAtEveryPoint(const std::filesystem::path& folder, const std::string& name, const SavedFile& file);

// The same with no file of the process allowed to grow past each of `limits`
// bytes (FileSizeLimit), for writers that write through stdio.
void ExpectWholeOrKeptUnderSizeLimits(const std::filesystem::path& folder, const std::string& name,
                                      const SavedFile& file, const std::vector<std::size_t>& limits);

// Where no file can be written (a folder that is a file, a missing folder, a
// name too long for the file written beside it): said failed, and nothing made.
void ExpectRefusedWhereNoFileCanBe(const std::filesystem::path& folder, const std::string& extension,
                                   const SavedFile& file);

// A file saved over an older one keeps what the older file had besides its
// content: its mode (a private 0600 stays 0600, a wider one stays wide), its owner
// and group (checked where the test runs as root, which may give them), and a
// name that is a symbolic link stays the same link, the file it leads to (in
// another folder, through a chain of links) taking the new content, made there when
// it is missing. A new file has the system's default mode; a loop of links is
// said failed. Nothing is left beside the name or the file.
void ExpectModeOwnerAndLinkKept(const std::filesystem::path& folder, const std::string& name, const SavedFile& file);

// The bytes of a file (empty when there is none).
std::string FileBytes(const std::filesystem::path& path);

// The files in `folder` other than `keep`: what a writer left beside its file.
std::vector<std::string> LeftBeside(const std::filesystem::path& folder, const std::string& keep);

}  // namespace qz::test
