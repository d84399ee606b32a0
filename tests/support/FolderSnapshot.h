#pragma once
// What a folder's files are, for telling that another program left them untouched.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

namespace qz::test {

// Every regular file below the folder: its path, and its inode, size and last change.
inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        out[e.path().string()] = std::to_string(st.st_ino) + "/" + std::to_string(st.st_size) + "/" +
                                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return out;
}

}  // namespace qz::test
