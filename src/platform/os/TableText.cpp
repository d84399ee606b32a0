/*
 * Scans and cleans UTF-8 text by decoded character, so that a letter whose second byte falls in
 * 0x80-0x9F is not taken for a control. DecodeUtf8At is the strict decoder that the blanking, the
 * testing and the XML check share; its result 0 marks a byte as broken. Those scans step over
 * printable ASCII without decoding it. CheckXmlText only reports, and its result feeds
 * XmlFaultText, while BlankOutDelAndC1 works on raw byte pairs and so needs text that is valid
 * UTF-8 already.
 */
#include "platform/os/TableText.h"

#include <cstdio>

namespace qz::os {

namespace {

// A byte that begins nothing the rule looks at: printable ASCII.
constexpr bool PlainAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

// Needs i below s.size(). cp is written only on success, so a caller must test the length first.
// For C4 85 the lead gives 4 and the next byte 5, and 4 * 64 + 5 is 0x105, the letter ą.
int DecodeUtf8At(std::string_view s, std::size_t i, char32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // C0 and C1 could only begin overlong forms, and F5 and up only values past U+10FFFF, so they
    // get no length, and neither do stray continuation bytes.
    const int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (len == 0 || i + std::size_t(len) > s.size()) return 0;
    char32_t v = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int k = 1; k < len; ++k) {
        const auto d = static_cast<unsigned char>(s[i + std::size_t(k)]);
        if ((d & 0xC0) != 0x80) return 0;
        v = (v << 6) | (d & 0x3F);
    }
    // The two-byte form needs no overlong test here, since its lowest lead, C2, already gives at
    // least 0x80.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    cp = v;
    return len;
}

bool BlankOutControlCharacters(std::string& text, bool keepLineBreaks, bool keepTab) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && PlainAscii(static_cast<unsigned char>(text[i]))) ++i;
    // Plain ASCII leaves here before a copy is made.
    if (i == n) return false;
    std::string out;
    out.reserve(n);
    out.append(text, 0, i);
    bool changed = false;
    while (i < n) {
        char32_t cp = 0;
        const int len = DecodeUtf8At(text, i, cp);
        if (len == 0) {
            out.push_back(' ');
            changed = true;
            // Only one byte is passed, so a valid character right after a broken byte is still
            // found.
            ++i;
            continue;
        }
        if (ControlCharacter(cp) && !(keepLineBreaks && (cp == '\r' || cp == '\n')) && !(keepTab && cp == '\t')) {
            // One blank stands for the whole character, so C2 85 shrinks to a single byte.
            out.push_back(' ');
            changed = true;
        } else {
            out.append(text, i, std::size_t(len));
        }
        i += std::size_t(len);
    }
    if (changed) text.swap(out);
    return changed;
}

bool HoldsControlCharacters(std::string_view text, bool keepLineBreaks) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Blocks of eight printable bytes are passed at once; a shorter tail, or a block holding
        // some other byte, goes on one character at a time.
        if (i + 8 <= n && PrintableAscii(text.substr(i, 8))) {
            i += 8;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (PlainAscii(c)) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = DecodeUtf8At(text, i, cp);
        if (len == 0) return true;
        if (ControlCharacter(cp) && !(keepLineBreaks && (cp == '\r' || cp == '\n'))) return true;
        i += std::size_t(len);
    }
    return false;
}

std::string WithoutControlCharacters(std::string_view text, bool keepLineBreaks) {
    std::string s(text);
    BlankOutControlCharacters(s, keepLineBreaks);
    return s;
}

XmlTextCheck CheckXmlText(std::string_view s) {
    XmlTextCheck r;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (PlainAscii(c)) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = DecodeUtf8At(s, i, cp);
        if (len == 0) {
            // The flags set so far cover only the text before the fault.
            r.fault = XmlTextFault::NotUtf8;
            r.at = i;
            return r;
        }
        if (XmlForbiddenCharacter(cp)) {
            r.fault = XmlTextFault::Forbidden;
            r.cp = cp;
            r.at = i;
            return r;
        }
        if (BlankedControl(cp)) r.blankable = true;
        if (cp == '\t' || cp == '\r' || cp == '\n') r.tabOrBreak = true;
        i += std::size_t(len);
    }
    return r;
}

bool BlankOutDelAndC1(std::string& s) {
    // DEL is one byte; a C1 character is C2 80 to C2 9F, which no other character's
    // bytes hold in a row (C2 only ever leads).
    std::size_t w = 0;
    bool changed = false;
    // w never passes i, so the text is rewritten in place: 41 C2 85 42 becomes 41 20 42, and the
    // resize drops the byte left over.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0x7F) {
            s[w++] = ' ';
            changed = true;
        } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            s[w++] = ' ';
            ++i;
            changed = true;
        } else {
            s[w++] = s[i];
        }
    }
    s.resize(w);
    return changed;
}

std::string XmlFaultText(const XmlTextCheck& check) {
    switch (check.fault) {
    case XmlTextFault::None: return {};
    case XmlTextFault::NotUtf8: return "bajty, które nie są tekstem UTF-8";
    case XmlTextFault::Forbidden:
        if (check.cp < 0x20) return "znak sterujący (kod " + std::to_string(unsigned(check.cp)) + ")";
        {
            // "U+", at most eight hexadecimal digits and the closing zero take 11 bytes.
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", unsigned(check.cp));
            return std::string("znak ") + buf;
        }
    }
    return {};
}

}  // namespace qz::os
