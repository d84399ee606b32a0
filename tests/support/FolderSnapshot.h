#pragma once
// What a folder's files are, for telling that another program left them untouched.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

namespace qz::test {

// Every regular file below the folder: its path, and its inode, size and last change.
// A file's inode, size and last change.
inline std::string FileStamp(const std::filesystem::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return std::to_string(st.st_ino) + "/" + std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
}

inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[e.path().string()] = FileStamp(e.path());
    return out;
}

// The table files of one folder (not below it), by name, without the engine's
// side files (-wal, -shm): each one's inode, size and last change.
inline std::map<std::string, std::string> TableFiles(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.ends_with("-wal") || name.ends_with("-shm")) continue;
        out[name] = FileStamp(e.path());
    }
    return out;
}

}  // namespace qz::test
