#pragma once
// Reading and writing text files in the system's 8-bit code page (Windows-1250)
// or in UTF-8. Texts in the program are UTF-8; conversion happens here.
#include <optional>
#include <string>
#include <vector>

namespace qz::os {

enum class Encoding { Cp1250, Utf8 };

// Whole file as UTF-8 text; nullopt when it cannot be read. A UTF-8 byte-order
// mark is dropped.
std::optional<std::string> ReadTextFile(const std::string& path, Encoding encoding);
// Lines of the file (CR LF, LF or CR ends a line; no empty line after the last end).
std::optional<std::vector<std::string>> ReadLines(const std::string& path, Encoding encoding);

// Writes the text as it is (line ends included) in the encoding; true on success.
// The file is written under a temporary name, synced and renamed (DurableFile.h), so
// neither a failure nor a power cut leaves it half-written.
bool WriteTextFile(const std::string& path, const std::string& utf8, Encoding encoding);
// Writes each line followed by CR LF (crlf) or LF.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines, Encoding encoding,
                bool crlf = true);

}  // namespace qz::os
