/*
 * Settles the program folder and turns paths written with backslashes into paths of this platform.
 * The folder is chosen at the start and kept behind a mutex, with the executable's folder standing
 * in while none is stored. Lookups try the exact name first and then compare folded names entry by
 * entry; ResolvePath repeats this for each part of a path.
 */
#include "platform/os/Paths.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/os/Text.h"

namespace fs = std::filesystem;

namespace qz::os {
namespace {

std::mutex g_mutex;
std::string g_programFolder;

// Dropping empty parts matters for a leading separator: "\\RQ\\x" gives "RQ" and "x", which
// JoinPath appends to its folder.
std::vector<std::string> SplitParts(const std::string& relative) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : relative) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Pattern match with "*" and "?", letter case ignored (on folded texts).
bool Match(std::string_view pat, std::string_view s) {
    // `star` is the last "*" met and `mark` the text position where its run ends. On a mismatch
    // that star takes one more character and matching resumes behind it. "a*bc" on "abbc": "c"
    // fails at position 2, `mark` moves from 1 to 2, and "bc" then fits.
    std::size_t p = 0, i = 0, star = std::string_view::npos, mark = 0;
    while (i < s.size()) {
        if (p < pat.size() && (pat[p] == '?' || pat[p] == s[i])) {
            ++p;
            ++i;
        } else if (p < pat.size() && pat[p] == '*') {
            star = p++;
            mark = i;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

}  // namespace

std::string ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec).string();
    return exe.parent_path().string();
}

std::string ResolveProgramFolder(const std::vector<std::string>& args, const char* env,
                                 const std::string& executableFolder) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The first folder argument wins; a "--folder" that ends the line has no value and is
        // passed over.
        if (args[i] == "--folder" && i + 1 < args.size()) return args[i + 1];
        if (args[i].rfind("--folder=", 0) == 0) return args[i].substr(9);
    }
    if (env && *env) return env;
    return executableFolder;
}

void InitProgramFolder(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::string folder = ResolveProgramFolder(args, std::getenv("QZ_PROGRAM_FOLDER"), ExecutableFolder());
    std::error_code ec;
    // Made absolute now, so that a later change of the working directory does not move the program
    // folder.
    fs::path abs = fs::absolute(folder, ec);
    SetProgramFolder(ec ? folder : abs.lexically_normal().string());
}

std::string ProgramFolder() {
    std::lock_guard lock(g_mutex);
    // Empty stands for "not set", so setting an empty folder brings the executable's folder back
    // at the next call.
    if (g_programFolder.empty()) g_programFolder = ExecutableFolder();
    return g_programFolder;
}

void SetProgramFolder(const std::string& folder) {
    std::lock_guard lock(g_mutex);
    g_programFolder = folder;
}

std::string JoinPath(const std::string& folder, const std::string& relative) {
    fs::path p(folder);
    for (const auto& part : SplitParts(relative)) p /= part;
    return p.string();
}

std::string ResolvePath(const std::string& folder, const std::string& relative) {
    fs::path p(folder);
    // Below a missing part nothing can be found, so the parts after it are appended without a
    // lookup.
    bool onDisk = true;
    for (const auto& part : SplitParts(relative)) {
        std::string found = onDisk ? FindFileNoCase(p.string(), part) : std::string();
        if (found.empty()) {
            onDisk = false;
            p /= part;
        } else {
            p = found;
        }
    }
    return p.string();
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
    if (name.empty()) return {};
    std::error_code ec;
    fs::path exact = fs::path(folder) / name;
    if (fs::exists(exact, ec)) return exact.string();
    std::string folded = FoldCase(name);
    std::string best;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // Of several names that differ only in case the smallest in byte order wins, since the
        // order of a directory listing is not fixed.
        if (FoldCase(entry) == folded && (best.empty() || entry < fs::path(best).filename().string()))
            best = it->path().string();
    }
    return best;
}

std::vector<std::string> ListFilesNoCase(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> out;
    std::string pat = FoldCase(pattern);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string entry = it->path().filename().string();
        if (Match(pat, FoldCase(entry))) out.push_back(entry);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Unsigned, because the bytes of UTF-8 letters could be negative as plain char and would then
    // count as control characters.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
    return true;
}

bool IsInside(const std::string& root, const std::string& path) {
    // Compared as text, without following symbolic links: under "/a/b", "/a/b/../c" becomes
    // "/a/c", relative "../c", and is outside. The root itself gives "." and counts as inside.
    fs::path r = fs::absolute(root).lexically_normal();
    fs::path p = fs::absolute(path).lexically_normal();
    auto rel = p.lexically_relative(r);
    if (rel.empty()) return false;
    auto first = *rel.begin();
    return first != ".." && !rel.is_absolute();
}

bool MakeFolders(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

}  // namespace qz::os
