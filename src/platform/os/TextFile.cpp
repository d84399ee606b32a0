/*
 * Moves whole files between disk bytes and UTF-8 strings, with splitting into lines and joining
 * them built on top. ReadLines works on the text ReadTextFile has already converted, and
 * WriteLines builds one string for WriteTextFile, so the encoding is handled in one place each
 * way.
 */
#include "platform/os/TextFile.h"

#include <fstream>
#include <sstream>

#include "platform/os/DurableFile.h"
#include "platform/os/Text.h"

namespace qz::os {

std::optional<std::string> ReadTextFile(const std::string& path, Encoding encoding) {
    // Binary mode keeps the line ends as stored, for ReadLines to tell apart.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    std::string bytes = ss.str();
    if (encoding == Encoding::Cp1250) return FromCp1250(bytes);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    return bytes;
}

std::optional<std::vector<std::string>> ReadLines(const std::string& path, Encoding encoding) {
    auto text = ReadTextFile(path, encoding);
    if (!text) return std::nullopt;
    std::vector<std::string> lines;
    std::string cur;
    const std::string& t = *text;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            // CR LF counts as one end; without this skip the LF would add an empty line.
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    // Text after the last end is still a line: "a\nb" and "a\nb\n" both give two.
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

bool WriteTextFile(const std::string& path, const std::string& utf8, Encoding encoding) {
    const std::string bytes = encoding == Encoding::Cp1250 ? ToCp1250(utf8) : utf8;
    return WriteFileDurably(path, bytes);
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, Encoding encoding, bool crlf) {
    std::string text;
    for (const auto& l : lines) text += l + (crlf ? "\r\n" : "\n");
    return WriteTextFile(path, text, encoding);
}

}  // namespace qz::os
