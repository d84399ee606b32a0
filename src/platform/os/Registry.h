#pragma once
// Stand-in for the Windows registry under HKEY_CURRENT_USER, kept in a settings
// file through QSettings. Keys and value names are the system's own
// (key "\\Software\\QZtek\\", value "SkorkaQZ"); a key's "\" separators become
// the settings groups.
#include <optional>
#include <string>

namespace qz::os {

class Registry {
public:
    // The settings file used by every Registry (default: the user's configuration
    // folder, "QZtek/registry.ini"). Tests point it at a temporary file.
    static void SetFile(const std::string& path);
    static std::string File();

    static std::optional<std::string> ReadString(const std::string& key, const std::string& valueName);
    static std::string ReadString(const std::string& key, const std::string& valueName,
                                  const std::string& fallback);
    // False when the settings file cannot be written.
    static bool WriteString(const std::string& key, const std::string& valueName, const std::string& value);
    static std::optional<long long> ReadInteger(const std::string& key, const std::string& valueName);
    static void WriteInteger(const std::string& key, const std::string& valueName, long long value);
    static bool ValueExists(const std::string& key, const std::string& valueName);
    static void DeleteValue(const std::string& key, const std::string& valueName);
};

}  // namespace qz::os
