#pragma once
// Reads a written zip archive (an .xlsx workbook) back as a reader would: its
// directory at the end, every entry's local header, and every entry's data
// inflated and checked against the size and checksum the directory gives. A file
// cut short, or with a piece of it lost in writing, fails here.
#include <functional>
#include <string>
#include <string_view>

namespace qz::xport {

// Each entry's name and inflated content, for checks of what the entries hold;
// false when the entry is not as it should be.
using ZipEntryCheck = std::function<bool(const std::string& name, std::string_view content)>;

// True when `bytes` are a whole zip archive with every entry intact (and, with
// `check`, every entry passing it); otherwise false with what is wrong in `why`
// when given.
bool ZipIsWhole(std::string_view bytes, std::string* why = nullptr, const ZipEntryCheck& check = {});

}  // namespace qz::xport
