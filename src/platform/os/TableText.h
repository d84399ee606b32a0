#pragma once
// The one rule on the characters a table, a data packet or a tax file may hold,
// applied to decoded (UTF-8) text, never to raw bytes: in a Windows-1250 file the
// bytes 0x8C, 0x8F, 0x9C and 0x9F are the letters Ś, Ź, ś and ź, and in UTF-8 the
// bytes 0x80-0x9F are the second bytes of ą, ę, ł, ś.
//
// A text holds no control character: no C0 (U+0000-U+001F) other than the line
// breaks of a memo, no DEL (U+007F), no C1 (U+0080-U+009F), and neither of the
// non-characters U+FFFE and U+FFFF.
//
// Of these, XML 1.0 cannot carry the C0 controls other than tab, CR and LF, nor
// U+FFFE and U+FFFF: a data packet or a tax file holding one is refused. DEL and C1
// it can carry, so data written before this rule may hold them: readers and writers
// of packets make them blanks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qz::os {

// A character outside the rule in every text (tab, CR and LF count as controls here).
constexpr bool ControlCharacter(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF;
}
// A character no XML 1.0 text may hold: the C0 controls other than tab, CR and LF,
// U+FFFE and U+FFFF, the surrogates, and anything past U+10FFFF.
constexpr bool XmlForbiddenCharacter(char32_t cp) {
    return (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF ||
           (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
}
// DEL and C1: outside the rule, yet carried by XML, so made blanks where old data bring them.
constexpr bool BlankedControl(char32_t cp) { return cp >= 0x7F && cp <= 0x9F; }

// True when every byte of the text is printable ASCII (0x20 to 0x7E), as most
// stored texts are: such a text keeps the rule in every field. Eight bytes at a
// time, the last eight overlapping the ones before: a byte below 0x20, or of
// 0x7F and above, sets a high bit (the lowest such byte always does).
inline bool PrintableAscii(std::string_view text) {
    const std::size_t n = text.size();
    if (n < 8) {
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c >= 0x7F) return false;
        }
        return true;
    }
    auto plain = [&](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + at, 8);
        return ((w - 0x2020202020202020ull) | (w + 0x0101010101010101ull) | w) & 0x8080808080808080ull ? false : true;
    };
    for (std::size_t i = 0; i + 8 < n; i += 8)
        if (!plain(i)) return false;
    return plain(n - 8);
}

// The character at byte i of a UTF-8 text: its length in bytes (1 to 4) with the
// code point in cp, or 0 when the bytes there are not UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
int DecodeUtf8At(std::string_view utf8, std::size_t i, char32_t& cp);

// Every character outside the rule made one blank; with keepLineBreaks CR and LF
// are kept (a memo's lines), with keepTab the tab (a separator still to be
// split). A byte that is not part of valid UTF-8 becomes a blank too. Returns
// true when anything changed.
bool BlankOutControlCharacters(std::string& utf8, bool keepLineBreaks = false, bool keepTab = false);
// True when BlankOutControlCharacters would change the text (no copy is made).
bool HoldsControlCharacters(std::string_view utf8, bool keepLineBreaks = false);
// The same on a copy.
std::string WithoutControlCharacters(std::string_view utf8, bool keepLineBreaks = false);

// What a text holds against XML 1.0 (as a data packet or a tax file carries it).
enum class XmlTextFault {
    None,
    NotUtf8,         // bytes that are not UTF-8
    Forbidden,       // a character XmlForbiddenCharacter (`cp` tells which)
};
struct XmlTextCheck {
    XmlTextFault fault = XmlTextFault::None;
    char32_t cp = 0;            // the forbidden character
    std::size_t at = 0;         // its byte offset
    bool blankable = false;     // DEL or C1 seen (carried by XML, blanked by the rule)
    bool tabOrBreak = false;    // tab, CR or LF seen (carried by XML, blanked in a one-line field)
};
// One pass over the text; stops at the first fault.
XmlTextCheck CheckXmlText(std::string_view utf8);
// Every DEL and C1 character of valid UTF-8 made a blank; true when any was.
bool BlankOutDelAndC1(std::string& utf8);

// The text of a fault for messages: "znak sterujący (kod 1)", "znak U+FFFE",
// "bajty, które nie są tekstem UTF-8".
std::string XmlFaultText(const XmlTextCheck& check);

}  // namespace qz::os
