/*
 * Checks a zip archive held in memory by walking it from the back: the end record leads to the
 * directory, and each directory entry to its local header and data. Every offset and length is
 * tested against the bounds before the bytes behind it are used. The data is inflated to compare
 * size and checksum, and is then handed to the caller's own check if there is one. The first thing
 * that fails ends the walk and gives the reason.
 */
#include "platform/export/ZipCheck.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace qz::xport {

namespace {

// The caller makes sure that both bytes exist. The cast to an unsigned byte keeps values from 0x80
// up from being sign-extended into the higher bits.
std::uint32_t U16(std::string_view b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}

std::uint32_t U32(std::string_view b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// Returns false so that a failing check can set its reason and leave in one statement.
bool Bad(std::string* why, std::string what) {
    if (why) *why = std::move(what);
    return false;
}

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22, kEntrySize = 46, kLocalSize = 30;

// The entry's data as stored (method 0) or deflated (method 8), inflated into
// `content` and checked against its size and checksum.
bool DataIsWhole(std::string_view data, std::uint32_t method, std::uint32_t size, std::uint32_t crc,
                 std::string& content) {
    if (method == 0) {
        content.assign(data);
        return data.size() == size &&
               crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())) == crc;
    }
    if (method != 8) return false;
    z_stream z{};
    // A negative window size tells zlib to expect raw deflate data, as zip entries hold it,
    // without zlib's own header and trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    std::vector<Bytef> out(64 * 1024);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    uLong sum = crc32(0, nullptr, 0);
    std::uint64_t total = 0;
    int rc = Z_OK;
    // Inflates in pieces of 64 KB, with checksum and size carried along from piece to piece.
    while (rc == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = out.size() - z.avail_out;
        sum = crc32(sum, out.data(), static_cast<uInt>(got));
        content.append(reinterpret_cast<const char*>(out.data()), got);
        total += got;
        // Without output the error stands and ends the loop, which is how data that breaks off
        // early gets out of it.
        if (rc == Z_BUF_ERROR && got > 0) rc = Z_OK;  // room was short: go on
    }
    // Input left over after the end of the deflate stream counts as damage too.
    const bool ended = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return ended && total == size && sum == crc;
}

}  // namespace

bool ZipIsWhole(std::string_view b, std::string* why, const ZipEntryCheck& check) {
    // The end record closes the file: nothing may follow it but its comment.
    if (b.size() < kEndSize) return Bad(why, "no zip directory");
    std::size_t end = std::string_view::npos;
    // Searches backwards from the last place where the 22-byte record fits, and no further than
    // the longest comment, 65535 bytes, allows. For a file of 22 bytes, just position 0 is tried.
    for (std::size_t at = b.size() - kEndSize + 1; at-- > 0 && b.size() - at <= kEndSize + 0xFFFF;) {
        // The comment length has to reach exactly to the end of the file, which sorts out
        // signature bytes that occur by chance.
        if (U32(b, at) == kEndSignature && at + kEndSize + U16(b, at + 20) == b.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) return Bad(why, "no zip directory");
    const std::uint32_t count = U16(b, end + 10);
    const std::uint32_t dirSize = U32(b, end + 12), dirAt = U32(b, end + 16);
    // The archive must be in one part, and the directory must end right where the end record
    // starts. The sum is made in 64 bits so that it cannot wrap.
    if (U16(b, end + 4) != 0 || U16(b, end + 6) != 0 || U16(b, end + 8) != count ||
        std::uint64_t(dirAt) + dirSize != end)
        return Bad(why, "zip directory out of place");
    std::size_t at = dirAt;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + kEntrySize > end || U32(b, at) != kEntrySignature) return Bad(why, "zip directory entry damaged");
        const std::uint32_t flags = U16(b, at + 8), method = U16(b, at + 10);
        const std::uint32_t crc = U32(b, at + 16), packed = U32(b, at + 20), size = U32(b, at + 24);
        const std::uint32_t nameLen = U16(b, at + 28), extraLen = U16(b, at + 30), commentLen = U16(b, at + 32);
        const std::uint32_t local = U32(b, at + 42);
        if (at + kEntrySize + nameLen > end) return Bad(why, "zip directory entry damaged");
        const std::string name(b.substr(at + kEntrySize, nameLen));
        if (flags & 1) return Bad(why, "encrypted zip entry " + name);
        // The bounds test comes first, as the reads after it depend on it. The name has to be the
        // same in both headers.
        if (std::uint64_t(local) + kLocalSize > dirAt || U32(b, local) != kLocalSignature ||
            U16(b, local + 26) != nameLen || b.substr(local + kLocalSize, nameLen) != name)
            return Bad(why, "zip entry header damaged: " + name);
        // The extra field's length comes from the local header, since it may differ from the one
        // in the directory.
        const std::uint64_t dataAt = std::uint64_t(local) + kLocalSize + nameLen + U16(b, local + 28);
        if (dataAt + packed > dirAt) return Bad(why, "zip entry cut short: " + name);
        std::string content;
        if (!DataIsWhole(b.substr(static_cast<std::size_t>(dataAt), packed), method, size, crc, content))
            return Bad(why, "zip entry damaged: " + name);
        if (check && !check(name, content)) return Bad(why, "zip entry not as written: " + name);
        at += kEntrySize + nameLen + extraLen + commentLen;
    }
    // The entries together have to fill the directory exactly; bytes left over or lengths running
    // past it fail here.
    if (at != end) return Bad(why, "zip directory damaged");
    return true;
}

}  // namespace qz::xport
