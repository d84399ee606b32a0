#include "shared/CsvSplit.h"

#include <algorithm>

#include "platform/os/Text.h"

namespace qz::shared {

namespace {

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int more = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= s.size()) return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((more == 1 && cp < 0x80) || (more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += more + 1;
    }
    return true;
}

bool IsBlank(char c) { return c == ' '; }

// Leading blanks dropped, a run of blanks kept as one blank.
std::string SqueezeBlanks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (IsBlank(c)) {
            if (out.empty() || IsBlank(out.back())) continue;
        }
        out.push_back(c);
    }
    return out;
}

bool HoldsLetterAZ(const std::string& s) {
    for (char c : s)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

}  // namespace

std::string DecodeCsvLine(std::string_view bytes) {
    if (ValidUtf8(bytes)) return std::string(bytes);
    return qz::os::FromCp1250(bytes);
}

std::vector<std::string> ReadCsvLines(std::string_view data) {
    if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = data.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && data[end] != '\n' && data[end] != '\r') ++end;
        if (end > start) lines.push_back(DecodeCsvLine(data.substr(start, end - start)));
        if (end < n && data[end] == '\r' && end + 1 < n && data[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

bool LooksBinary(std::string_view data) { return data.find('\0') != std::string_view::npos; }

int CountSeparators(std::string_view line, char sep) {
    int count = 0;
    bool fieldStart = true;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
        } else if (c == sep) {
            ++count;
            fieldStart = true;
        } else if (c == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else if (!IsBlank(c)) {
            fieldStart = false;
        }
    }
    return count;
}

CsvSeparator DetectSeparator(const std::vector<std::string>& lines, CsvVariant variant) {
    static const char kCandidates[] = {';', ',', '|', '\t'};
    const std::size_t last = variant == CsvVariant::Plain ? std::min<std::size_t>(1, lines.size()) : lines.size();
    for (std::size_t i = 0; i < last; ++i) {
        for (char sep : kCandidates) {
            const int count = CountSeparators(lines[i], sep);
            if (count >= 5) return {sep, count};
        }
    }
    return {};
}

std::vector<std::string> SplitRecord(std::string_view record, char sep, CsvVariant variant) {
    std::vector<std::string> fields;
    std::string field;
    std::string inner;  // text of the quoted stretch in hand
    bool fieldStart = true;
    bool quoted = false;
    auto closeQuoted = [&](bool closed) {
        if (variant == CsvVariant::Bank && HoldsLetterAZ(inner)) {
            for (char& c : inner)
                if (c == ';' || c == ',' || c == '|' || c == '\t') c = ' ';
        }
        field += inner;
        if (closed && variant == CsvVariant::Bank) field.push_back(' ');
        inner.clear();
    };
    auto endField = [&] {
        fields.push_back(SqueezeBlanks(field));
        field.clear();
        fieldStart = true;
    };
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < record.size() && record[i + 1] == '"') {
                    inner.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                    closeQuoted(true);
                }
            } else {
                inner.push_back(c);
            }
            continue;
        }
        if (c == sep) {
            endField();
            if (static_cast<int>(fields.size()) == kCsvMaxColumns) return fields;
        } else if (c == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
            if (variant == CsvVariant::Bank) field.push_back(' ');
        } else if (c == '"' && variant == CsvVariant::Plain) {
            // a quote inside an unquoted field is dropped
        } else {
            if (!IsBlank(c)) fieldStart = false;
            field.push_back(c);
        }
    }
    if (quoted) closeQuoted(false);
    endField();
    if (static_cast<int>(fields.size()) > kCsvMaxColumns) fields.resize(kCsvMaxColumns);
    return fields;
}

CsvTable SplitCsv(const std::vector<std::string>& lines, CsvVariant variant) {
    CsvTable table;
    table.separator = DetectSeparator(lines, variant);
    if (table.separator.sep == 0) return table;
    const char sep = table.separator.sep;
    const int n = table.separator.count;
    std::size_t i = 0;
    while (i < lines.size()) {
        std::string record = lines[i++];
        int count = CountSeparators(record, sep);
        while (count < n && i < lines.size()) {
            record += lines[i++];
            count = CountSeparators(record, sep);
        }
        if (record.empty()) continue;
        table.rows.push_back(SplitRecord(record, sep, variant));
    }
    return table;
}

}  // namespace qz::shared
