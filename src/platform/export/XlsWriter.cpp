/*
 * Turns a table into the bytes of an .xls file, built wholly in memory as strings. The cell
 * records are made first, because writing them fills the shared string table and the column
 * widths; the workbook globals, which hold that table, follow, and then the sheet that wraps the
 * cells. Globals and sheet are joined into one stream, which is put into a compound document of
 * 512-byte sectors. Positions inside the stream count from the start of the globals, so the
 * globals have to stay at its front.
 */
#include "platform/export/XlsWriter.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace qz::xport {

namespace {

// --- little-endian byte building ---

void Put16(std::string& b, std::uint32_t v) {
    // Low byte first, and bits above the 16th are dropped: 0x0600 becomes the bytes 00 06.
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::uint32_t v) {
    // The low half goes first to keep the whole value little-endian: 0x12345678 becomes 78 56 34
    // 12.
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four bytes that are already in the buffer, so a placeholder must have been put at
// `at` before; the length of the buffer stays the same.
void Set32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Copies the bits of the double rather than converting its value, then writes the low half first:
// 1.0 becomes six zero bytes followed by F0 3F.
void PutDouble(std::string& b, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(b, static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    Put32(b, static_cast<std::uint32_t>(bits >> 32));
}

// The length of the result counts UTF-16 units, so a character beyond U+FFFF counts as two; the
// limits on cell text and sheet names below are in these units.
std::u16string Utf16(const std::string& utf8) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

// The caller keeps `from + count` within the string; there is no bounds check here.
void PutChars(std::string& b, const std::u16string& s, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) Put16(b, s[i]);
}

// --- BIFF8 records ---

constexpr std::size_t kMaxRecordData = 8224;
// The caption row counts towards this limit, which leaves 65535 rows for data.
constexpr std::uint32_t kMaxRows = 65536;
constexpr std::uint32_t kMaxCols = 256;
constexpr std::size_t kMaxCellChars = 32767;  // Excel's own limit of a cell's text

// Four bytes of header, id and then data length, come before the data. Offsets into a record's
// data have to add these 4 to become stream positions.
void Record(std::string& s, std::uint16_t id, const std::string& data) {
    Put16(s, id);
    Put16(s, static_cast<std::uint32_t>(data.size()));
    s += data;
}

std::string Bof(std::uint16_t type) {
    std::string d;
    Put16(d, 0x0600);  // BIFF8
    Put16(d, type);    // 0x0005 workbook globals, 0x0010 worksheet
    Put16(d, 0x0DBB);  // build
    Put16(d, 0x07CC);  // year
    Put32(d, 0);
    Put32(d, 0x00000006);
    return d;
}

// The size of the name goes into a single byte ahead of the text, followed by a flag for its
// character width.
std::string Font(bool bold) {
    std::string d;
    Put16(d, 200);  // 10 pt in twips
    Put16(d, 0);
    Put16(d, 0x7FFF);  // automatic colour
    Put16(d, bold ? 700 : 400);
    Put16(d, 0);
    d += '\0';  // underline
    d += '\0';  // family
    d += '\0';  // character set
    d += '\0';
    const std::string name = "Arial";
    d += static_cast<char>(name.size());
    d += '\0';  // 8-bit characters
    d += name;
    return d;
}

// Makes a 20-byte format record. `usedAttributes` marks what the cell format sets for itself
// instead of taking from its parent style: 0x08 for the font, 0x04 for the number format.
std::string Xf(std::uint16_t font, std::uint16_t format, bool style, std::uint8_t usedAttributes) {
    std::string d;
    Put16(d, font);
    Put16(d, format);
    Put16(d, style ? 0xFFF5 : 0x0001);  // style XF / cell XF locked, parent Normal
    d += static_cast<char>(0x20);       // bottom aligned, general
    d += '\0';
    d += '\0';
    d += static_cast<char>(usedAttributes);
    Put32(d, 0);  // no borders
    Put32(d, 0);
    Put16(d, 0x20C0);  // pattern colours: automatic
    return d;
}

// Shared string table: SST followed by CONTINUE records; a string that runs over a
// record boundary continues after a fresh flags byte. EXTSST points at every 8th string.
void SharedStrings(std::string& out, const std::vector<std::u16string>& strings, std::uint32_t total) {
    // The first body becomes the SST record, the later ones CONTINUE records. `cur` must be set
    // again after each `emplace_back`, since a growing vector moves its strings.
    std::vector<std::string> bodies(1);
    std::string* cur = &bodies.back();
    // Two different counts: how often cells use a string, repeats included, and then how many
    // distinct strings follow.
    Put32(*cur, total);
    Put32(*cur, static_cast<std::uint32_t>(strings.size()));
    struct Mark {
        std::size_t record, offset;
    };
    std::vector<Mark> marks;
    for (std::size_t n = 0; n < strings.size(); ++n) {
        const std::u16string& s = strings[n];
        // The 3 bytes of length and flags may not be split, and a string with text needs room for
        // one character beside them. At 8219 bytes used, 8219 + 5 = 8224 still fits; at 8220 a new
        // record begins. That record opens with the string's own header, so it gets no extra flags
        // byte.
        if (cur->size() + 3 + (s.empty() ? 0 : 2) > kMaxRecordData) {
            bodies.emplace_back();
            cur = &bodies.back();
        }
        // Taken after the possible change of record, so that the mark points at where the string's
        // length really stands.
        if (n % 8 == 0) marks.push_back({bodies.size() - 1, cur->size()});
        Put16(*cur, static_cast<std::uint32_t>(s.size()));
        *cur += '\x01';  // UTF-16 characters
        std::size_t i = 0;
        while (i < s.size()) {
            // Room in whole characters; an odd byte left over stays unused, so a character is not
            // cut in two.
            std::size_t room = (kMaxRecordData - cur->size()) / 2;
            if (room == 0) {
                bodies.emplace_back();
                cur = &bodies.back();
                *cur += '\x01';
                // One byte of the new record went to the flags. A first string of 10000 characters
                // is thus split into 4106 beside the table's counts, 4111 in the next record and
                // 1783 in the last.
                room = (kMaxRecordData - 1) / 2;
            }
            std::size_t take = std::min(room, s.size() - i);
            PutChars(*cur, s, i, take);
            i += take;
        }
    }
    std::vector<std::size_t> starts;  // stream position of each record's header
    for (std::size_t r = 0; r < bodies.size(); ++r) {
        // Positions are taken from `out` itself, so it must already hold all that precedes the
        // table in the stream.
        starts.push_back(out.size());
        Record(out, r == 0 ? 0x00FC : 0x003C, bodies[r]);
    }
    std::string ext;
    // The group size written here has to agree with the `n % 8` that chose the marks.
    Put16(ext, 8);
    for (const auto& m : marks) {
        // Each mark gives the string's place twice: from the start of the stream and from its
        // record's header. The first string lies after 8 bytes of counts, so its second value is 8
        // + 4 = 12.
        Put32(ext, static_cast<std::uint32_t>(starts[m.record] + 4 + m.offset));
        Put16(ext, static_cast<std::uint32_t>(m.offset + 4));
        Put16(ext, 0);
    }
    Record(out, 0x00FF, ext);
}

std::string SafeSheetName(const std::string& name) {
    // An empty name gets a default one, as a sheet has to be called something. Characters that
    // Excel refuses in sheet names become underscores: "a/b" turns into "a_b".
    std::u16string s = Utf16(name.empty() ? std::string("Arkusz1") : name);
    for (auto& c : s)
        if (c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' || c == u'\\') c = u'_';
    // Excel's limit for a sheet name; it also lets the length fit the single byte that BuildXls
    // writes for it.
    if (s.size() > 31) s.resize(31);
    QString q = QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
    return q.toStdString();
}

// These are positions in the list of XF records that BuildXls writes: 15 style records take 0 to
// 14, so the cell formats begin at 15. A record added or moved there changes these numbers.
constexpr std::uint16_t kXfDefault = 15, kXfBold = 16, kXfAmount = 17;

}  // namespace

std::string BuildXls(const GridTable& table, const std::string& sheetName) {
    // Rows may differ in length, and may be longer than the captions; the widest one decides.
    std::size_t cols = table.captions.size();
    for (const auto& r : table.rows) cols = std::max(cols, r.size());
    const std::size_t rows = table.rows.size() + 1;
    if (rows > kMaxRows || cols > kMaxCols)
        throw std::length_error("the Excel 97-2003 sheet holds at most 65536 rows and 256 columns");

    // Shared strings, each text once.
    std::vector<std::u16string> strings;
    // Keyed by the full text, before any cut to the cell limit, so the same long text finds its
    // entry again.
    std::unordered_map<std::string, std::uint32_t> stringIndex;
    std::uint32_t stringUses = 0;
    auto sst = [&](const std::string& text) {
        ++stringUses;
        // The current size is the index that the `push_back` below will fill. For the texts A, B,
        // A the results are 0, 1, 0, with two strings stored and three uses counted.
        auto [it, fresh] = stringIndex.emplace(text, static_cast<std::uint32_t>(strings.size()));
        if (fresh) {
            std::u16string s = Utf16(text);
            if (s.size() > kMaxCellChars) s.resize(kMaxCellChars);
            strings.push_back(std::move(s));
        }
        return it->second;
    };

    // Sheet body first (it fills the string table), globals after.
    std::string cells;
    // In characters; no column gets narrower than 8.
    std::vector<std::size_t> widths(cols, 8);
    auto label = [&](std::uint32_t r, std::uint32_t c, std::uint16_t xf, const std::string& text) {
        std::string d;
        Put16(d, r);
        Put16(d, c);
        Put16(d, xf);
        Put32(d, sst(text));
        Record(cells, 0x00FD, d);
        // Two characters of margin, and a cap so that a long text does not stretch its column: 10
        // characters give 12, 70 give 60.
        widths[c] = std::max(widths[c], std::min<std::size_t>(60, static_cast<std::size_t>(QString::fromStdString(text).size()) + 2));
    };
    for (std::size_t c = 0; c < table.captions.size(); ++c)
        label(0, static_cast<std::uint32_t>(c), kXfBold, table.captions[c]);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            const GridCell& cell = table.rows[r][c];
            // Sheet row 0 holds the captions, so the data is shifted down by one.
            const auto row = static_cast<std::uint32_t>(r + 1), col = static_cast<std::uint32_t>(c);
            if (cell.numeric) {
                std::string d;
                Put16(d, row);
                Put16(d, col);
                // Whole numbers take the general format; others are shown with two decimals, while
                // the full value is stored either way.
                Put16(d, cell.integer ? kXfDefault : kXfAmount);
                PutDouble(d, cell.number);
                Record(cells, 0x0203, d);
                // The record holds the number and not its text; the text serves here to estimate
                // how wide it will look.
                widths[c] = std::max(widths[c], cell.text.size() + 2);
            } else if (!cell.text.empty()) {
                // A cell without number or text leaves no record at all; the sheet simply has a
                // gap there.
                label(row, col, kXfDefault, cell.text);
            }
        }
    }

    std::string globals;
    Record(globals, 0x0809, Bof(0x0005));
    {
        std::string d;
        Put16(d, 1200);  // strings are UTF-16
        Record(globals, 0x0042, d);
    }
    {
        std::string d;
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0x3000);
        Put16(d, 0x2000);
        Put16(d, 0x0038);
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 1);
        Put16(d, 0x0258);
        Record(globals, 0x003D, d);  // WINDOW1
    }
    // Exactly four fonts go before the bold one. The format skips index 4, so the fifth record is
    // the one that the bold XF calls 5.
    for (int i = 0; i < 4; ++i) Record(globals, 0x0031, Font(false));
    Record(globals, 0x0031, Font(true));  // font index 5 (index 4 does not exist)
    for (int i = 0; i < 15; ++i) Record(globals, 0x00E0, Xf(0, 0, true, 0));
    Record(globals, 0x00E0, Xf(0, 0, false, 0));     // 15: cells
    Record(globals, 0x00E0, Xf(5, 0, false, 0x08));  // 16: bold captions
    Record(globals, 0x00E0, Xf(0, 4, false, 0x04));  // 17: amounts, built-in "#,##0.00"
    {
        std::string d;
        Put16(d, 0x8000);  // built-in style on XF 0
        d += '\0';         // Normal
        d += static_cast<char>(0xFF);
        Record(globals, 0x0293, d);
    }
    std::size_t sheetOffsetAt = 0;
    {
        const std::u16string name = Utf16(SafeSheetName(sheetName));
        std::string d;
        Put32(d, 0);  // stream position of the sheet, set below
        d += '\0';    // visible
        d += '\0';    // worksheet
        d += static_cast<char>(name.size());
        d += '\x01';
        PutChars(d, name, 0, name.size());
        // The next record starts at the present end, and its data 4 bytes later, where the
        // placeholder is the first field. With 1000 bytes of globals so far, it lies at 1004.
        sheetOffsetAt = globals.size() + 4;
        Record(globals, 0x0085, d);  // BOUNDSHEET
    }
    // Possible now because all the cells have been written; a string first used after this would
    // be absent from the table.
    SharedStrings(globals, strings, stringUses);
    Record(globals, 0x000A, {});
    // The sheet begins right after the end record of the globals. Nothing may be added to the
    // globals from here on, or this position would point short of the sheet.
    Set32(globals, sheetOffsetAt, static_cast<std::uint32_t>(globals.size()));

    std::string sheet;
    Record(sheet, 0x0809, Bof(0x0010));
    for (std::size_t c = 0; c < cols; ++c) {
        std::string d;
        Put16(d, static_cast<std::uint32_t>(c));
        Put16(d, static_cast<std::uint32_t>(c));
        // Widths are in 1/256 of a character: 12 characters become 3072.
        Put16(d, static_cast<std::uint32_t>(widths[c] * 256));
        Put16(d, kXfDefault);
        Put16(d, 0);
        Put16(d, 0);
        Record(sheet, 0x007D, d);  // COLINFO
    }
    {
        std::string d;
        Put32(d, 0);
        // The end is given as one past the last row and column, so the plain counts fit: captions
        // and 3 data rows give 0 and 4.
        Put32(d, static_cast<std::uint32_t>(rows));
        Put16(d, 0);
        Put16(d, static_cast<std::uint32_t>(cols));
        Put16(d, 0);
        Record(sheet, 0x0200, d);  // DIMENSIONS
    }
    sheet += cells;
    {
        std::string d;
        Put16(d, 0x06B6);
        Put16(d, 0);
        Put16(d, 0);
        Put32(d, 64);
        Put16(d, 0);
        Put16(d, 0);
        Put32(d, 0);
        Record(sheet, 0x023E, d);  // WINDOW2
    }
    Record(sheet, 0x000A, {});
    return BuildCompoundFile("Workbook", globals + sheet);
}

// Lays the file out as header, FAT sectors, DIFAT sectors, one directory sector and then the
// stream, without gaps. The stream is taken by value since it is padded here.
std::string BuildCompoundFile(const std::string& streamName, std::string stream) {
    constexpr std::uint32_t kSector = 512, kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD,
                            kDifat = 0xFFFFFFFC, kNone = 0xFFFFFFFF;
    // Streams under 4096 bytes would belong in the mini stream; padding keeps one layout.
    if (stream.size() < 4096) stream.resize(4096, '\0');
    // Taken before the padding to whole sectors, because the directory records this size: 5000
    // bytes take 10 sectors, or 5120 bytes, but are listed as 5000.
    const std::uint32_t streamSize = static_cast<std::uint32_t>(stream.size());
    const std::uint32_t nStream = (streamSize + kSector - 1) / kSector;
    stream.resize(static_cast<std::size_t>(nStream) * kSector, '\0');

    std::uint32_t nFat = 1, nDifat = 0;
    // The FAT also has to map its own sectors, so its size is found by repetition. With 127 stream
    // sectors, one FAT sector gives a total of 129, which needs two; with two the total is 130,
    // which still fits in 256 entries. The count only grows, so the loop settles.
    for (;;) {
        // The header lists 109 FAT sectors; each DIFAT sector lists 127 more and uses its last
        // entry as a link.
        nDifat = nFat > 109 ? (nFat - 109 + 126) / 127 : 0;
        const std::uint32_t total = nFat + nDifat + 1 + nStream;
        const std::uint32_t need = (total + 127) / 128;
        if (need <= nFat) break;
        nFat = need;
    }
    // Sector numbers leave out the header: sector 0 starts at byte 512.
    const std::uint32_t dirSector = nFat + nDifat, firstStream = dirSector + 1;

    std::vector<std::uint32_t> fat(static_cast<std::size_t>(nFat) * 128, kFree);
    for (std::uint32_t i = 0; i < nFat; ++i) fat[i] = kFat;
    for (std::uint32_t i = 0; i < nDifat; ++i) fat[nFat + i] = kDifat;
    fat[dirSector] = kEnd;
    // Each entry names the sector that follows in the chain. With one FAT sector the stream starts
    // at sector 2, so entry 2 holds 3, and so on up to the end mark.
    for (std::uint32_t i = 0; i < nStream; ++i) fat[firstStream + i] = i + 1 < nStream ? firstStream + i + 1 : kEnd;

    std::string out;
    out.reserve(static_cast<std::size_t>(firstStream + nStream + 1) * kSector);
    out += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(16, '\0');
    Put16(out, 0x003E);
    Put16(out, 0x0003);
    Put16(out, 0xFFFE);
    // Sector sizes are given as powers of two: 9 means 512 and must agree with `kSector`; the 6
    // below means 64 for mini sectors.
    Put16(out, 9);
    Put16(out, 6);
    out.append(6, '\0');
    Put32(out, 0);
    Put32(out, nFat);
    Put32(out, dirSector);
    Put32(out, 0);
    // The size below which a stream would belong in the mini stream; the padding at the top relies
    // on the same number.
    Put32(out, 4096);
    Put32(out, kEnd);
    Put32(out, 0);
    Put32(out, nDifat ? nFat : kEnd);
    Put32(out, nDifat);
    // Unused places are filled as free, which brings the header to exactly 512 bytes.
    for (std::uint32_t i = 0; i < 109; ++i) Put32(out, i < nFat ? i : kFree);

    for (auto v : fat) Put32(out, v);
    for (std::uint32_t d = 0; d < nDifat; ++d) {
        for (std::uint32_t i = 0; i < 127; ++i) {
            const std::uint32_t fatIndex = 109 + d * 127 + i;
            Put32(out, fatIndex < nFat ? fatIndex : kFree);
        }
        // DIFAT sectors lie right after the FAT, so the next one is simply the following number.
        Put32(out, d + 1 < nDifat ? nFat + d + 1 : kEnd);
    }

    auto entry = [&](const std::u16string& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                     std::uint32_t size) {
        std::string e;
        // A directory entry takes 128 bytes, with a fixed field of 32 units for the name. Its
        // length below is in bytes and counts the closing zero: "Workbook" gives (8 + 1) * 2 = 18.
        for (std::size_t i = 0; i < 32; ++i) Put16(e, i < name.size() ? name[i] : 0);
        Put16(e, name.empty() ? 0 : static_cast<std::uint32_t>((name.size() + 1) * 2));
        e += static_cast<char>(type);
        e += static_cast<char>(type ? 1 : 0);  // black
        Put32(e, kNone);
        Put32(e, kNone);
        Put32(e, child);
        e.append(16 + 4 + 8 + 8, '\0');
        Put32(e, start);
        Put32(e, size);
        Put32(e, 0);
        out += e;
    };
    // The child number 1 is the position of the stream's entry, so that entry has to come second.
    // Two empty entries then fill the sector, 4 * 128 = 512.
    entry(u"Root Entry", 5, 1, kEnd, 0);
    entry(Utf16(streamName), 2, kNone, firstStream, streamSize);
    entry(u"", 0, kNone, 0, 0);
    entry(u"", 0, kNone, 0, 0);
    out += stream;
    return out;
}

}  // namespace qz::xport
