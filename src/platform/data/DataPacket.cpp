// The XML data packet: writer and reader.
//
// Written as one line: the XML declaration, DATAPACKET Version="2.0", METADATA with
// FIELDS/FIELD and an empty PARAMS, then ROWDATA with one ROW per record carrying
// one attribute per non-null stored field. The reader is a small forward scanner
// (no DOM): it accepts whitespace between elements, PARAMS with attributes, FIELD
// elements with children, and RowState on rows.
//
// For a dataset on a table, rows still in the change log go out with their
// RowState (4 inserted, 1 the original of a modified row followed by 8 its changed
// fields, 2 deleted) and a CHANGE_LOG in PARAMS; the reader puts them back into
// the change log, so that changes a table refused survive in the copy until they
// can be applied.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Internal.h"
#include "platform/db/StoreRule.h"
#include "platform/os/DurableFile.h"
#include "platform/os/TableText.h"
#include "platform/os/Text.h"

namespace qz::data {

namespace {

// Characters that an attribute value cannot carry as they are.
constexpr bool NeedsEscape(unsigned char c) {
    return c == '&' || c == '<' || c == '>' || c == '"' || c == '\r' || c == '\n' || c == '\t';
}

void AppendEscaped(std::string& out, std::string_view s) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!NeedsEscape(static_cast<unsigned char>(s[i]))) continue;
        const char* rep = nullptr;
        switch (s[i]) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = "&quot;"; break;
        case '\r': rep = "&#013;"; break;
        case '\n': rep = "&#010;"; break;
        default: rep = "&#009;"; break;
        }
        out.append(s.data() + start, i - start);
        out.append(rep);
        start = i + 1;
    }
    out.append(s.data() + start, s.size() - start);
}

const char* TypeAttrs(const FieldDefinition& d, std::string& extra) {
    extra.clear();
    switch (d.type) {
    case DataType::String: extra = " WIDTH=\"" + std::to_string(d.size > 0 ? d.size : 255) + "\""; return "string";
    case DataType::Short: return "i2";
    case DataType::Integer: return "i4";
    case DataType::AutoInc: extra = " readonly=\"true\" SUBTYPE=\"Autoinc\""; return "i4";
    case DataType::Float: return "r8";
    case DataType::Boolean: return "boolean";
    case DataType::Date: return "date";
    case DataType::DateTime: return "dateTime";
    case DataType::Memo: extra = " SUBTYPE=\"Text\""; return "bin.hex";
    }
    return "string";
}

[[noreturn]] void Refuse(const std::string& field, const std::string& why) {
    throw DataSetError("Field '" + field + "': " + why);
}

// A text value must be UTF-8 and hold only characters XML 1.0 can carry: of the
// control characters only tab, CR and LF (which are written escaped). True when
// the text holds DEL or C1 characters, which the table rule makes blanks
// (platform/os/TableText.h): XML carries them, so old data may hold them.
bool CheckText(std::string_view s, const std::string& field) {
    const qz::os::XmlTextCheck check = qz::os::CheckXmlText(s);
    switch (check.fault) {
    case qz::os::XmlTextFault::None: return check.blankable;
    case qz::os::XmlTextFault::NotUtf8: Refuse(field, "the value is not UTF-8 text");
    case qz::os::XmlTextFault::Forbidden:
        if (check.cp < 0x20)
            Refuse(field, "the value holds a control character (code " + std::to_string(unsigned(check.cp)) +
                              ") that an XML file cannot carry");
        Refuse(field, "the value holds a character that an XML file cannot carry");
    }
    return false;
}

// A checked text written escaped, its DEL and C1 characters as blanks. A key the
// opening left apart (the rule cannot clean it without equalling another row's
// key) is written as the rule cleans it: a write of the row read back finds its
// own row by all the row holds (FindOwnRow).
void AppendCheckedText(std::string& out, std::string_view s, const std::string& field, bool key = false) {
    if (key && qz::os::HoldsControlCharacters(s)) {
        std::string cleaned(s);
        qz::db::KeepTextRule(qz::db::FieldType::Alpha, cleaned);
        AppendEscaped(out, cleaned);
        return;
    }
    if (!CheckText(s, field)) {
        AppendEscaped(out, s);
        return;
    }
    std::string blanked(s);
    qz::os::BlankOutDelAndC1(blanked);
    AppendEscaped(out, blanked);
}

bool Digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// "yyyy-mm-dd" with a real month and day.
bool ValidDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !Digits(s.substr(0, 4)) || !Digits(s.substr(5, 2)) ||
        !Digits(s.substr(8, 2)))
        return false;
    const int y = std::atoi(std::string(s.substr(0, 4)).c_str());
    const int m = std::atoi(std::string(s.substr(5, 2)).c_str());
    const int d = std::atoi(std::string(s.substr(8, 2)).c_str());
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
    return !(m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
}

// "hh:nn:ss" with an optional fraction of up to three digits.
bool ValidTime(std::string_view s) {
    if (s.size() < 8 || s[2] != ':' || s[5] != ':' || !Digits(s.substr(0, 2)) || !Digits(s.substr(3, 2)) ||
        !Digits(s.substr(6, 2)))
        return false;
    if (std::atoi(std::string(s.substr(0, 2)).c_str()) > 23 || std::atoi(std::string(s.substr(3, 2)).c_str()) > 59 ||
        std::atoi(std::string(s.substr(6, 2)).c_str()) > 59)
        return false;
    if (s.size() == 8) return true;
    return s[8] == '.' && s.size() <= 12 && Digits(s.substr(9));
}

void AppendValue(std::string& out, const Value& v, DataType t, const std::string& field, bool key = false) {
    char buf[64];
    switch (t) {
    case DataType::Short:
    case DataType::Integer:
    case DataType::AutoInc: {
        auto r = std::to_chars(buf, buf + sizeof buf, v.AsInt());
        out.append(buf, r.ptr);
        return;
    }
    case DataType::Float: {
        if (!std::isfinite(v.AsDouble())) Refuse(field, "the value is not a finite number");
        auto r = std::to_chars(buf, buf + sizeof buf, v.AsDouble());
        out.append(buf, r.ptr);
        return;
    }
    case DataType::Boolean: out.append(v.AsBool() ? "TRUE" : "FALSE"); return;
    case DataType::Date: {
        // "yyyy-mm-dd" -> "yyyymmdd"
        const std::string s = v.AsString();
        if (!ValidDate(s)) Refuse(field, "'" + s + "' is not a date yyyy-mm-dd");
        out.append(s, 0, 4).append(s, 5, 2).append(s, 8, 2);
        return;
    }
    case DataType::DateTime: {
        // "yyyy-mm-ddThh:nn:ss[.zzz]" -> "yyyymmddThh:nn:sszzz"
        std::string s = v.AsString();
        const std::size_t tpos = s.find('T');
        if (!ValidDate(std::string_view(s).substr(0, tpos)) ||
            (tpos != std::string::npos && !ValidTime(std::string_view(s).substr(tpos + 1))))
            Refuse(field, "'" + s + "' is not a date and time yyyy-mm-ddThh:nn:ss");
        std::string date = s.substr(0, s.find('T'));
        for (char ch : date)
            if (ch != '-') out.push_back(ch);
        std::string time = s.find('T') == std::string::npos ? "00:00:00" : s.substr(s.find('T') + 1);
        std::string ms = "000";
        if (auto dot = time.find('.'); dot != std::string::npos) {
            ms = time.substr(dot + 1);
            ms.resize(3, '0');
            time.resize(dot);
        }
        out.push_back('T');
        AppendEscaped(out, time);
        out.append(ms);
        return;
    }
    default:
        if (v.IsText()) {
            AppendCheckedText(out, std::get<std::string>(v.Raw()), field, key);
        } else {
            AppendEscaped(out, v.AsString());
        }
        return;
    }
}

// A stored cell written as AppendValue writes its value, without building the value
// for the common kinds (a text in the text field, a number in the number field...).
void AppendCell(std::string& out, const ClientDataSet::Store& s, std::uint32_t r, std::size_t f, DataType t) {
    const CellKind k = s.Kind(r, f);
    char buf[64];
    switch (t) {
    case DataType::Short:
    case DataType::Integer:
    case DataType::AutoInc:
        if (k == CellKind::Int) {
            auto res = std::to_chars(buf, buf + sizeof buf, s.Int(r, f));
            out.append(buf, res.ptr);
            return;
        }
        break;
    case DataType::Float:
        if (k == CellKind::Real) {
            const double d = s.Real(r, f);
            if (!std::isfinite(d)) Refuse(s.defs[f].name, "the value is not a finite number");
            auto res = std::to_chars(buf, buf + sizeof buf, d);
            out.append(buf, res.ptr);
            return;
        }
        break;
    case DataType::Boolean:
        if (k == CellKind::Bool) {
            out.append(s.Bool(r, f) ? "TRUE" : "FALSE");
            return;
        }
        break;
    case DataType::Date:
        if (k == CellKind::Text) {
            const std::string_view v = s.Text(r, f);
            if (!ValidDate(v)) Refuse(s.defs[f].name, "'" + std::string(v) + "' is not a date yyyy-mm-dd");
            out.append(v.data(), 4).append(v.data() + 5, 2).append(v.data() + 8, 2);
            return;
        }
        break;
    case DataType::DateTime: break;
    default:
        if (k == CellKind::Text) {
            AppendCheckedText(out, s.Text(r, f), s.defs[f].name, s.defs[f].key);
            return;
        }
        break;
    }
    AppendValue(out, s.Get(r, f), t, s.defs[f].name, s.defs[f].key);
}

// ---- reader --------------------------------------------------------------------

// A packet refused at load: the operator's text, which LoadFromFile completes
// with the file's name.
constexpr const char* kBadPacket = "Nieprawidłowe dane XML: ";
[[noreturn]] void Bad(const std::string& why) { throw DataSetError(kBadPacket + why); }

void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) out.push_back(char(cp));
    else if (cp < 0x800) { out.push_back(char(0xC0 | (cp >> 6))); out.push_back(char(0x80 | (cp & 0x3F))); }
    else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12))); out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18))); out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F))); out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

void Unescape(std::string_view in, std::string& out) {
    out.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '&') continue;
        out.append(in.data() + start, i - start);
        std::size_t semi = in.find(';', i);
        if (semi == std::string_view::npos) Bad("encja bez ';'");
        std::string_view ent = in.substr(i + 1, semi - i - 1);
        if (ent == "amp") out.push_back('&');
        else if (ent == "lt") out.push_back('<');
        else if (ent == "gt") out.push_back('>');
        else if (ent == "quot") out.push_back('"');
        else if (ent == "apos") out.push_back('\'');
        else if (!ent.empty() && ent[0] == '#') {
            unsigned cp = 0;
            std::from_chars_result r;
            if (ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X')) r = std::from_chars(ent.data() + 2, ent.data() + ent.size(), cp, 16);
            else r = std::from_chars(ent.data() + 1, ent.data() + ent.size(), cp, 10);
            if (r.ec != std::errc()) Bad("błędne odwołanie do znaku");
            AppendUtf8(out, cp);
        } else {
            Bad("nieznana encja &" + std::string(ent) + ";");
        }
        i = semi;
        start = semi + 1;
    }
    out.append(in.data() + start, in.size() - start);
}

struct Attr {
    std::string_view name, raw;
};

// A forward scanner over the elements of the packet.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    // Moves to the next tag; fills its name, attributes and kind. False at the end.
    bool NextTag() {
        for (;;) {
            std::size_t lt = s_.find('<', p_);
            if (lt == std::string_view::npos) return false;
            p_ = lt + 1;
            if (p_ >= s_.size()) Bad("dane są niepełne");
            char c = s_[p_];
            if (c == '?') { Skip("?>"); continue; }
            if (c == '!') {
                if (s_.substr(p_, 3) == "!--") Skip("-->"); else Skip(">");
                continue;
            }
            closing = c == '/';
            if (closing) ++p_;
            std::size_t b = p_;
            while (p_ < s_.size() && !IsSpace(s_[p_]) && s_[p_] != '>' && s_[p_] != '/') ++p_;
            name = s_.substr(b, p_ - b);
            attrs.clear();
            selfClosing = false;
            for (;;) {
                while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
                if (p_ >= s_.size()) Bad("niepełny znacznik");
                if (s_[p_] == '>') { ++p_; break; }
                if (s_[p_] == '/') {
                    if (p_ + 1 >= s_.size() || s_[p_ + 1] != '>') Bad("błędne zakończenie znacznika");
                    selfClosing = true;
                    p_ += 2;
                    break;
                }
                std::size_t nb = p_;
                while (p_ < s_.size() && s_[p_] != '=' && !IsSpace(s_[p_])) ++p_;
                std::string_view an = s_.substr(nb, p_ - nb);
                while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
                if (p_ >= s_.size() || s_[p_] != '=') Bad("atrybut bez wartości");
                ++p_;
                while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
                if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) Bad("wartość atrybutu bez cudzysłowu");
                char q = s_[p_++];
                std::size_t ve = s_.find(q, p_);
                if (ve == std::string_view::npos) Bad("niezakończona wartość atrybutu");
                attrs.push_back({an, s_.substr(p_, ve - p_)});
                p_ = ve + 1;
            }
            return true;
        }
    }

    std::string Get(std::string_view n) const {
        for (auto& a : attrs)
            if (qz::os::EqualNoCase(a.name, n)) {
                std::string v;
                Unescape(a.raw, v);
                return v;
            }
        return {};
    }

    // The text after the current tag.
    std::string_view Rest() const { return s_.substr(p_); }

    std::string_view name;
    std::vector<Attr> attrs;
    bool closing = false, selfClosing = false;

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void Skip(const char* end) {
        std::size_t e = s_.find(end, p_);
        if (e == std::string_view::npos) Bad("dane są niepełne");
        p_ = e + std::strlen(end);
    }
    std::string_view s_;
    std::size_t p_ = 0;
};

FieldDefinition ReadFieldDef(const Scanner& sc) {
    FieldDefinition d;
    d.name = sc.Get("attrname");
    if (d.name.empty()) Bad("opis pola (FIELD) bez nazwy");
    std::string t = qz::os::FoldCase(sc.Get("fieldtype"));
    std::string sub = qz::os::FoldCase(sc.Get("SUBTYPE"));
    std::string width = sc.Get("WIDTH");
    if (t == "string" || t == "string.uni") {
        d.type = DataType::String;
        d.size = width.empty() ? 0 : std::atoi(width.c_str());
    } else if (t == "i1" || t == "i2" || t == "ui1" || t == "ui2") {
        d.type = DataType::Short;
    } else if (t == "i4" || t == "ui4" || t == "i8") {
        d.type = sub == "autoinc" ? DataType::AutoInc : DataType::Integer;
    } else if (t == "r8" || t == "r4" || t == "fixed" || t == "fixedfmt") {
        d.type = DataType::Float;
    } else if (t == "boolean") {
        d.type = DataType::Boolean;
    } else if (t == "date") {
        d.type = DataType::Date;
    } else if (t == "datetime" || t == "sqldatetime") {
        d.type = DataType::DateTime;
    } else if (t == "bin.hex") {
        d.type = DataType::Memo;
    } else if (t == "nested") {
        Bad("pole '" + d.name + "': zagnieżdżone zbiory danych nie są obsługiwane");
    } else {
        d.type = DataType::String;
        d.size = width.empty() ? 0 : std::atoi(width.c_str());
    }
    return d;
}

Value ParseValue(std::string_view text, const FieldDefinition& d) {
    switch (d.type) {
    case DataType::Short:
    case DataType::Integer:
    case DataType::AutoInc: {
        std::int64_t v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            Bad("pole '" + d.name + "': '" + std::string(text) + "' nie jest liczbą całkowitą");
        return Value(v);
    }
    case DataType::Float: {
        double v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            Bad("pole '" + d.name + "': '" + std::string(text) + "' nie jest liczbą");
        return Value(v);
    }
    case DataType::Boolean: {
        if (text == "TRUE" || text == "1") return Value(true);
        if (text == "FALSE" || text == "0") return Value(false);
        std::string u = qz::os::UpperCase(text);
        if (u == "TRUE") return Value(true);
        if (u == "FALSE") return Value(false);
        Bad("pole '" + d.name + "': '" + std::string(text) + "' nie jest wartością logiczną");
    }
    case DataType::Date: {
        // "yyyymmdd" -> "yyyy-mm-dd"
        if (text.size() == 8) {
            std::string v(10, '-');
            v.replace(0, 4, text.data(), 4);
            v.replace(5, 2, text.data() + 4, 2);
            v.replace(8, 2, text.data() + 6, 2);
            return Value(std::move(v));
        }
        return Value(std::string(text));
    }
    case DataType::DateTime: {
        // "yyyymmddThh:nn:sszzz"
        if (text.size() >= 17 && text[8] == 'T') {
            std::string s;
            s.reserve(24);
            s.append(text.substr(0, 4)).append("-").append(text.substr(4, 2)).append("-").append(text.substr(6, 2));
            s.append("T").append(text.substr(9, 8));
            std::string_view ms = text.substr(17);
            if (!ms.empty() && ms != "000") s.append(".").append(ms);
            return Value(std::move(s));
        }
        return Value(std::string(text));
    }
    default: return Value(std::string(text));
    }
}

// A packet is refused at load for a value its writer would refuse, naming the
// field: what loads can always be written back.
[[noreturn]] void BadValue(const std::string& field, const std::string& why) {
    throw DataSetError(kBadPacket + std::string("pole '") + field + "': " + why);
}

// A text value as loaded: refused when its writer would refuse it (bytes that are
// not UTF-8, a control character raw or as a character reference, U+FFFE/U+FFFF);
// DEL and C1 characters, which copies written before may hold, become blanks.
Value LoadedText(std::string_view text, const FieldDefinition& d) {
    const qz::os::XmlTextCheck check = qz::os::CheckXmlText(text);
    switch (check.fault) {
    case qz::os::XmlTextFault::None: break;
    case qz::os::XmlTextFault::NotUtf8: BadValue(d.name, "wartość nie jest tekstem UTF-8");
    case qz::os::XmlTextFault::Forbidden:
        if (check.cp < 0x20)
            BadValue(d.name, "wartość zawiera znak sterujący (kod " + std::to_string(unsigned(check.cp)) +
                                 "), którego plik XML nie może zawierać");
        BadValue(d.name, "wartość zawiera znak, którego plik XML nie może zawierać");
    }
    std::string value(text);
    if (check.blankable) qz::os::BlankOutDelAndC1(value);
    // A one-line field holds no tab or line break either: blanks, as the tables keep it.
    if (check.tabOrBreak && d.type != DataType::Memo) qz::os::BlankOutControlCharacters(value);
    return Value(std::move(value));
}

// A date or date-time as loaded: refused unless its writer could write it back.
Value LoadedDate(Value v, const FieldDefinition& d) {
    const std::string& s = std::get<std::string>(v.Raw());
    if (d.type == DataType::Date) {
        if (!ValidDate(s)) BadValue(d.name, "'" + s + "' nie jest datą rrrrmmdd");
        return v;
    }
    const std::size_t tpos = s.find('T');
    if (!ValidDate(std::string_view(s).substr(0, tpos)) ||
        (tpos != std::string::npos && !ValidTime(std::string_view(s).substr(tpos + 1))))
        BadValue(d.name, "'" + s + "' nie jest datą i godziną rrrrmmddThh:nn:ss");
    return v;
}

// The value of an attribute: entities are decoded only when there are any.
Value ParseAttr(std::string_view raw, const FieldDefinition& d, std::string& scratch) {
    std::string_view text = raw;
    if (raw.find('&') != std::string_view::npos) {
        Unescape(raw, scratch);
        text = scratch;
    }
    switch (d.type) {
    case DataType::String:
    case DataType::Memo: return LoadedText(text, d);
    case DataType::Date:
    case DataType::DateTime: return LoadedDate(ParseValue(text, d), d);
    case DataType::Float: {
        Value v = ParseValue(text, d);
        if (!std::isfinite(v.AsDouble())) BadValue(d.name, "wartość nie jest liczbą skończoną");
        return v;
    }
    default: return ParseValue(text, d);
    }
}

}  // namespace

namespace {

// Threads that format or hash a packet of this many rows: one for a small packet,
// else up to four.
unsigned PacketThreads(std::uint32_t rows) {
    const unsigned hw = UsableCores();
    return rows < 20000 || hw < 2 ? 1 : std::min(4u, hw);
}

// Up to n threads running fn; fewer when the system has no more to give.
std::vector<std::thread> StartThreads(unsigned n, const std::function<void()>& fn) {
    std::vector<std::thread> started;
    for (unsigned t = 0; t < n; ++t) {
        try {
            started.emplace_back(fn);
        } catch (const std::system_error&) {
            break;
        }
    }
    return started;
}

// The packet up to its field list: the declaration and a FIELD per stored field
// (whose indexes go into stored, and their attribute openings ' NAME="' into
// attrPrefix when asked).
void AppendPacketFields(const ClientDataSet::Store& s, std::string& out, std::vector<std::size_t>& stored,
                        std::vector<std::string>* attrPrefix) {
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    out.append("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    std::string extra;
    for (std::size_t i = 0; i < s.nf; ++i) {
        const auto& d = s.defs[i];
        if (!IsStored(d)) continue;
        stored.push_back(i);
        out.append("<FIELD attrname=\"");
        AppendEscaped(out, d.name);
        out.append("\" fieldtype=\"");
        out.append(TypeAttrs(d, extra));
        out.append("\"");
        out.append(extra);
        out.append("/>");
        if (attrPrefix) {
            std::string pre = " ";
            AppendEscaped(pre, d.name);
            pre += "=\"";
            attrPrefix->push_back(std::move(pre));
        }
    }
}

// Writes the packet of a store into out; when flush is given, it is called with
// out whenever out has grown past a chunk (and at the end), and is to empty it.
// withChangeLog: rows of the change log carry their RowState (a dataset whose
// changes are still owed to its table); otherwise every row is written plain.
void WritePacket(const ClientDataSet::Store& s, std::string& out, const std::function<void(std::string&)>& flush,
                 bool withChangeLog) {
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    std::vector<std::size_t> stored;
    std::vector<std::string> attrPrefix;  // ' NAME="'
    AppendPacketFields(s, out, stored, &attrPrefix);
    // Rows of the change log carry their state; the others none.
    const bool withLog = withChangeLog && s.changeCount > 0;
    auto statusOf = [&](std::uint32_t r) { return withLog ? UpdateStatus(s.status[r]) : UpdateStatus::Unmodified; };
    if (withLog) {
        // CHANGE_LOG: triples of ROW number (1-based), the number of the row it
        // changes (0 none) and the state, as other readers of the format expect.
        std::string changeLog;
        std::uint64_t n = 0;
        for (std::uint32_t r = 0; r < s.Rows(); ++r) {
            const UpdateStatus st = statusOf(r);
            if (!s.alive[r] && st != UpdateStatus::Deleted) continue;
            std::string entry;
            if (st == UpdateStatus::Modified) {
                n += 2;
                entry = std::to_string(n) + " " + std::to_string(n - 1) + " 8";
            } else {
                ++n;
                if (st == UpdateStatus::Inserted) entry = std::to_string(n) + " 0 4";
                else if (st == UpdateStatus::Deleted) entry = std::to_string(n) + " 0 2";
            }
            if (!entry.empty()) changeLog += (changeLog.empty() ? "" : " ") + entry;
        }
        out.append("</FIELDS><PARAMS CHANGE_LOG=\"").append(changeLog).append("\"/></METADATA><ROWDATA>");
    } else {
        out.append("</FIELDS><PARAMS/></METADATA><ROWDATA>");
    }
    std::vector<DataType> types;
    for (std::size_t i : stored) types.push_back(s.defs[i].type);

    // The rows from `begin` to `end` appended to `to`.
    auto formatRows = [&](std::uint32_t begin, std::uint32_t end, std::string& to) {
        std::vector<Value> values, current;  // one row at a time, reusing the room of its texts
        auto originalOf = [&](std::uint32_t r) -> const Value* {
            if (r < s.original.size() && !s.original[r].empty()) return s.original[r].data();
            s.RowInto(r, values);
            return values.data();
        };
        auto rowOf = [&](std::uint32_t r) -> const Value* {
            s.RowInto(r, current);
            return current.data();
        };
        // changedFrom: only the fields that differ from it (the changed values of a
        // modified row).
        auto writeRow = [&](const Value* row, const Value* changedFrom, const char* state) {
            to.append("<ROW", 4);
            if (state) to.append(" RowState=\"").append(state).append("\"");
            for (std::size_t k = 0; k < stored.size(); ++k) {
                const Value& v = row[stored[k]];
                if (v.IsNull()) continue;
                if (changedFrom && v == changedFrom[stored[k]]) continue;
                to.append(attrPrefix[k]);
                AppendValue(to, v, types[k], s.defs[stored[k]].name, s.defs[stored[k]].key);
                to.push_back('"');
            }
            to.append("/>", 2);
        };
        for (std::uint32_t r = begin; r < end; ++r) {
            const UpdateStatus st = statusOf(r);
            if (!s.alive[r]) {
                if (st == UpdateStatus::Deleted) writeRow(originalOf(r), nullptr, "2");
            } else if (st == UpdateStatus::Modified) {
                writeRow(originalOf(r), nullptr, "1");
                writeRow(rowOf(r), originalOf(r), "8");
            } else if (st == UpdateStatus::Inserted) {
                writeRow(rowOf(r), nullptr, "4");
            } else {
                // A row as it was loaded: straight from its cells.
                to.append("<ROW", 4);
                for (std::size_t k = 0; k < stored.size(); ++k) {
                    if (s.IsNull(r, stored[k])) continue;
                    to.append(attrPrefix[k]);
                    AppendCell(to, s, r, stored[k], types[k]);
                    to.push_back('"');
                }
                to.append("/>", 2);
            }
        }
    };

    // Large packets are formatted by a few threads at once, block by block, and the
    // blocks go out in row order; a value refused in a block is reported as it would
    // be row by row (the first refused row of the first block that has one).
    const std::uint32_t rows = s.Rows();
    const std::uint32_t threads = PacketThreads(rows);
    if (threads == 1) {
        constexpr std::uint32_t kStep = 256;
        for (std::uint32_t r = 0; r < rows; r += kStep) {
            formatRows(r, std::min(rows, r + kStep), out);
            if (flush && out.size() >= kChunk) flush(out);
        }
    } else {
        // About a megabyte of text per block. The formatting threads take blocks in
        // turn, at most `slots` blocks ahead of the one going out, while this thread
        // hands the finished blocks out in row order (writing one while the next are
        // formatted).
        const std::size_t perRow = std::max<std::size_t>(16, 16 + stored.size() * 12);
        const std::uint32_t blockRows = std::uint32_t(std::max<std::size_t>(1024, kChunk / perRow));
        const std::uint32_t blocks = std::uint32_t((std::uint64_t(rows) + blockRows - 1) / blockRows);
        const std::uint32_t slots = threads * 2;
        struct Slot {
            std::string text;
            std::exception_ptr failed;
            std::uint32_t done = UINT32_MAX;  // the block the slot holds, once formatted
        };
        std::vector<Slot> slot(slots);
        std::mutex m;
        std::condition_variable formatted, freed;
        std::uint32_t next = 0;     // the next block to format
        std::uint32_t handed = 0;   // blocks handed out
        bool stop = false;
        auto format = [&](std::uint32_t i) {
            Slot& sl = slot[i % slots];
            sl.text.clear();
            sl.failed = nullptr;
            const std::uint32_t b = i * blockRows;
            try {
                formatRows(b, std::min(rows, b + blockRows), sl.text);
            } catch (...) {
                sl.failed = std::current_exception();
            }
        };
        auto worker = [&] {
            for (;;) {
                std::uint32_t i;
                {
                    std::unique_lock lk(m);
                    freed.wait(lk, [&] { return stop || next >= blocks || next < handed + slots; });
                    if (stop || next >= blocks) return;
                    i = next++;
                }
                format(i);
                {
                    std::lock_guard lk(m);
                    slot[i % slots].done = i;
                }
                formatted.notify_all();
            }
        };
        std::vector<std::thread> helpers = StartThreads(threads, worker);
        auto finish = [&] {
            {
                std::lock_guard lk(m);
                stop = true;
            }
            freed.notify_all();
            for (auto& h : helpers) h.join();
        };
        try {
            for (std::uint32_t i = 0; i < blocks; ++i) {
                Slot& sl = slot[i % slots];
                if (helpers.empty()) {
                    format(i);  // no thread to be had at all: each block on this one
                } else {
                    std::unique_lock lk(m);
                    formatted.wait(lk, [&] { return sl.done == i; });
                }
                if (sl.failed) std::rethrow_exception(sl.failed);
                if (flush) {
                    if (!out.empty()) flush(out);
                    flush(sl.text);
                } else {
                    out.append(sl.text);
                }
                {
                    std::lock_guard lk(m);
                    ++handed;
                }
                freed.notify_all();
            }
        } catch (...) {
            finish();
            throw;
        }
        finish();
    }
    out.append("</ROWDATA></DATAPACKET>");
    if (flush) flush(out);
}

// ---- copies left as they are ---------------------------------------------------
//
// A copy of a dataset without pending changes is written again only when its bytes
// would differ from the file already there: the year's copies run to a hundred
// megabytes and more, and most of them are unchanged at most saves. The file
// carries, in an extended attribute, a fingerprint of the rows it was written from
// beside its size and modification time; while these still describe the file and
// the rows give the same fingerprint, the file holds exactly what would be written.
// Where the file system keeps no such attribute, every save writes the copy.

// Changes whenever the writer formats anything differently, so that a copy from an
// older writer is written again.
constexpr std::string_view kCopyTag = "qzpacket1";
constexpr const char* kCopyAttr = "user.qz.packet";

inline std::uint64_t Mum(std::uint64_t x, std::uint64_t k) {
    const unsigned __int128 m = static_cast<unsigned __int128>(x) * k;
    return static_cast<std::uint64_t>(m >> 64) ^ static_cast<std::uint64_t>(m);
}

// Two multiply-mix lanes, 128 bits: made to tell contents apart, not to resist an
// adversary.
struct ContentHash {
    std::uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
    void Word(std::uint64_t w, std::uint64_t kind) {
        a = Mum(a ^ w, 0xA0761D6478BD642Full ^ kind);
        b = Mum(b ^ (w + (kind + 1) * 0x9E3779B97F4A7C15ull), 0xE7037ED1A0B428DBull);
    }
    void Bytes(std::string_view t) {
        Word(t.size(), 16);
        const char* p = t.data();
        std::size_t n = t.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            Word(w, 17);
        }
        if (n) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, n);
            Word(w, 18);
        }
    }
};

// The fingerprint of the packet a store writes: its field list and every stored
// cell of every row it writes, rows hashed in fixed blocks (by up to four threads)
// combined in row order. None for a packet carrying a change log: such a copy is
// always written.
std::optional<std::array<std::uint64_t, 2>> CopyFingerprint(const ClientDataSet::Store& s, bool withChangeLog) {
    if (withChangeLog && s.changeCount > 0) return std::nullopt;
    std::string head;
    std::vector<std::size_t> stored;
    AppendPacketFields(s, head, stored, nullptr);
    constexpr std::uint32_t kBlock = 8192;
    const std::uint32_t rows = s.Rows();
    const std::uint32_t blocks = (rows + kBlock - 1) / kBlock;
    std::vector<std::array<std::uint64_t, 2>> blockHash(blocks);
    std::atomic<std::uint32_t> next{0};
    auto work = [&] {
        for (std::uint32_t i; (i = next.fetch_add(1)) < blocks;) {
            ContentHash h;
            const std::uint32_t end = std::min(rows, (i + 1) * kBlock);
            for (std::uint32_t r = i * kBlock; r < end; ++r) {
                if (!s.alive[r]) continue;  // a row no packet without a change log writes
                for (std::size_t f : stored) {
                    const CellKind k = s.Kind(r, f);
                    if (k == CellKind::Text) h.Bytes(s.Text(r, f));
                    else h.Word(k == CellKind::Null ? 0 : s.cells[s.At(r, f)], std::uint64_t(k));
                }
            }
            blockHash[i] = {h.a, h.b};
        }
    };
    std::vector<std::thread> helpers = StartThreads(PacketThreads(rows) - 1, work);
    work();  // and the rest on this thread
    for (auto& t : helpers) t.join();
    ContentHash total;
    total.Bytes(kCopyTag);
    total.Bytes(head);
    total.Word(rows, 19);
    for (const auto& [a, b] : blockHash) {
        total.Word(a, 20);
        total.Word(b, 21);
    }
    return std::array<std::uint64_t, 2>{total.a, total.b};
}

// What the attribute of a copy holds: the fingerprint, the file's size and its
// modification time.
std::string CopyStamp(const std::array<std::uint64_t, 2>& fp, const struct stat& st) {
    char b[128];
    std::snprintf(b, sizeof b, "%s %016llx%016llx %lld %lld.%09ld", kCopyTag.data(),
                  static_cast<unsigned long long>(fp[0]), static_cast<unsigned long long>(fp[1]),
                  static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec));
    return b;
}

// True when the file at path was written from rows of this fingerprint and has not
// been touched since.
bool CopyIsCurrent(const std::string& path, const std::array<std::uint64_t, 2>& fp) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char b[128];
    const ssize_t n = ::getxattr(path.c_str(), kCopyAttr, b, sizeof b);
    return n > 0 && std::string_view(b, std::size_t(n)) == CopyStamp(fp, st);
}

// Marks a copy just written (and synced) with the fingerprint of its rows; a file
// system without the attribute leaves it unmarked.
void StampCopy(int fd, const std::array<std::uint64_t, 2>& fp) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    const std::string stamp = CopyStamp(fp, st);
    ::fsetxattr(fd, kCopyAttr, stamp.data(), stamp.size(), 0);
}

}  // namespace

std::string FindFileNoCase(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    if (fs::exists(p, ec)) return path;
    fs::path parent = p.parent_path();
    std::string dir = parent.empty() ? std::string(".") : FindFileNoCase(parent.string());
    std::string name = p.filename().string();
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (qz::os::EqualNoCase(n, name)) return (parent.empty() ? fs::path(n) : fs::path(dir) / n).string();
    }
    return (parent.empty() ? fs::path(name) : fs::path(dir) / name).string();
}

std::string ClientDataSet::SaveToString() {
    CheckActive();
    PostIfEditing();
    const auto& s = *store_;
    std::string out;
    out.reserve(256 + std::size_t(s.Rows()) * (16 + s.nf * 24));
    WritePacket(s, out, nullptr, table_ != nullptr);
    return out;
}

void ClientDataSet::SaveToFile(const std::string& path) { WriteCopy(path, table_ != nullptr); }

void ClientDataSet::SaveMergedToFile(const std::string& path) { WriteCopy(path, false); }

void ClientDataSet::WriteCopy(const std::string& path, bool withChangeLog) {
    CheckActive();
    PostIfEditing();
    // Write under a temporary name and rename, so that a failure never leaves a
    // half-written copy in place of the last good one. The packet goes out in
    // chunks of about a megabyte as it is formatted.
    // A read-only copy (shipped or archived data) is never replaced.
    const std::string existing = FindFileNoCase(path);
    if (::faccessat(AT_FDCWD, existing.c_str(), F_OK, AT_EACCESS) == 0 && ::faccessat(AT_FDCWD, existing.c_str(), W_OK, AT_EACCESS) != 0)
        throw DataSetError("Cannot write file \"" + path + "\": the file is read-only");
    // A copy that already holds exactly these rows stays as it is.
    const auto fingerprint = CopyFingerprint(*store_, withChangeLog);
    if (fingerprint && CopyIsCurrent(path, *fingerprint)) return;
    // A name that is a symbolic link stays one: the file it leads to takes the copy.
    // The new file is made beside that file, with its mode, owner and group.
    std::string target;
    if (!qz::os::FileBehindName(path, &target))
        throw DataSetError("Cannot write file \"" + path + "\": " + std::strerror(errno));
    const std::string tmp = target + ".tmp";
    ::unlink(tmp.c_str());
    const int fd = qz::os::CreateSideFile(tmp, existing);
    std::unique_ptr<FILE, int (*)(FILE*)> f(fd < 0 ? nullptr : ::fdopen(fd, "wb"), &std::fclose);
    if (!f) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
        }
        throw DataSetError("Cannot create file \"" + path + "\"");
    }
    std::setvbuf(f.get(), nullptr, _IONBF, 0);  // chunks are written whole: no second buffer
    bool ok = true;
    std::string chunk;
    chunk.reserve((std::size_t(1) << 20) + 4096);
    off_t written = 0;
    try {
        WritePacket(*store_, chunk, [&](std::string& out) {
            if (ok && !out.empty()) {
                ok = std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
#ifdef __linux__
                // The disk starts writing what is written while the rest is being
                // formatted, so that the sync below has little left to wait for.
                if (ok) ::sync_file_range(::fileno(f.get()), written, off_t(out.size()), SYNC_FILE_RANGE_WRITE);
#endif
                written += off_t(out.size());
            }
            out.clear();
        }, withChangeLog);
    } catch (...) {
        f.reset();
        std::remove(tmp.c_str());
        throw;
    }
    // On the disk before it takes the old copy's place.
    std::string why;
    if (ok && !qz::os::SyncFile(::fileno(f.get()), tmp)) ok = false;
    if (!ok) why = std::strerror(errno);
    if (ok && fingerprint) StampCopy(::fileno(f.get()), *fingerprint);
    if (std::fclose(f.release()) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        std::remove(tmp.c_str());
        throw DataSetError("Cannot write file \"" + path + "\": " + why);
    }
    // An existing copy named in another letter case is replaced, not kept beside.
    if (const std::string other = FindFileNoCase(path); other != path) std::remove(other.c_str());
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        why = std::strerror(errno);
        std::remove(tmp.c_str());
        throw DataSetError("Cannot write file \"" + path + "\": " + why);
    }
    // The new name lasts only once the folder is on the disk too.
    if (!qz::os::SyncFolderOf(target)) throw DataSetError("Cannot write file \"" + path + "\": " + std::strerror(errno));
}

void ClientDataSet::LoadFromFile(const std::string& path) {
    std::string real = FindFileNoCase(path);
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(real.c_str(), "rb"), &std::fclose);
    if (!f) throw DataSetError("Cannot open file \"" + path + "\"");
    std::fseek(f.get(), 0, SEEK_END);
    long size = std::ftell(f.get());
    std::fseek(f.get(), 0, SEEK_SET);
    if (size < 0) throw DataSetError("Cannot read file \"" + path + "\"");
    // The whole file in one block (not zero-filled first), read at once.
    const std::size_t n = std::size_t(size);
    BigAllocator<char> alloc;
    std::unique_ptr<char, std::function<void(char*)>> data(n ? alloc.allocate(n) : nullptr,
                                                           [n](char* p) { if (p) BigAllocator<char>().deallocate(p, n); });
    if (n && std::fread(data.get(), 1, n, f.get()) != n) throw DataSetError("Cannot read file \"" + path + "\"");
    f.reset();
    try {
        LoadFromString(std::string_view(data.get(), n));
    } catch (const DataSetError& e) {
        // A refused packet is told with the file it came from.
        const std::string what = e.what();
        const std::string prefix = kBadPacket;
        if (what.compare(0, prefix.size(), prefix) != 0) throw;
        throw DataSetError("Nieprawidłowy plik danych XML " + path + ":\r" + what.substr(prefix.size()));
    }
}

void ClientDataSet::LoadFromString(std::string_view xml) {
    if (xml.size() >= 3 && std::memcmp(xml.data(), "\xEF\xBB\xBF", 3) == 0) xml.remove_prefix(3);
    Scanner sc(xml);
    if (!sc.NextTag() || sc.name != "DATAPACKET") Bad("brak znacznika DATAPACKET");
    std::vector<FieldDefinition> defs;
    // METADATA
    bool inRows = false;
    int depthInField = 0;
    while (sc.NextTag()) {
        if (sc.name == "FIELD" && !sc.closing) {
            if (depthInField == 0) defs.push_back(ReadFieldDef(sc));
            if (!sc.selfClosing) ++depthInField;
        } else if (sc.name == "FIELD" && sc.closing) {
            --depthInField;
        } else if (sc.name == "ROWDATA" && !sc.closing) {
            inRows = !sc.selfClosing;
            break;
        } else if (sc.name == "DATAPACKET" && sc.closing) {
            break;
        }
    }
    if (defs.empty()) Bad("brak opisu pól");

    // Fields: the packet's, keeping the Field objects (and handlers) declared in code
    // under the same names; calculated fields declared in code follow.
    PostIfEditing();
    Cursor::ReplaceStoredFields(*this, defs);

    auto s = std::make_shared<Store>();
    s->Reset(Cursor::Definitions(*this));
    const std::size_t npacket = defs.size();
    const std::size_t nf = s->nf;
    std::string text;
    std::vector<Value> rowValues;
    std::int64_t prevState = -1;
    std::vector<std::pair<std::uint32_t, std::vector<Value>>> modified;  // row, its original values
    if (inRows) {
        // Room for every row at once: "<ROW" opens each of them.
        std::string_view rest = sc.Rest();
        std::size_t expected = 0;
        for (std::size_t p = rest.find("<ROW"); p != std::string_view::npos; p = rest.find("<ROW", p + 4)) ++expected;
        s->Reserve(expected);
        while (sc.NextTag()) {
            if (sc.name == "ROWDATA" && sc.closing) break;
            if (sc.name != "ROW" || sc.closing) continue;
            // The row's values, then the row at the end of the store.
            rowValues.assign(nf, Value());
            Value* row = rowValues.data();
            std::int64_t rowState = 0;
            std::size_t hint = 0;
            for (const auto& a : sc.attrs) {
                // Attributes normally come in field order: try the next field first.
                if (a.name == "RowState") {
                    std::from_chars(a.raw.data(), a.raw.data() + a.raw.size(), rowState);
                    continue;
                }
                std::size_t fi = npacket;
                if (hint < npacket && a.name == defs[hint].name) {
                    fi = hint;
                } else {
                    for (std::size_t k = hint; k < npacket && fi == npacket; ++k)
                        if (a.name == defs[k].name) fi = k;
                    for (std::size_t k = 0; k < hint && fi == npacket; ++k)
                        if (a.name == defs[k].name) fi = k;
                    for (std::size_t k = 0; k < npacket && fi == npacket; ++k)
                        if (qz::os::EqualNoCase(a.name, defs[k].name)) fi = k;
                    if (fi == npacket) continue;  // an attribute we do not know
                }
                hint = fi + 1;
                row[fi] = ParseAttr(a.raw, defs[fi], text);
            }
            // RowState: 2 deleted, 1 original of a modified row, 8 its changed
            // values (laid over the original), 4 inserted. They go back into the
            // change log.
            if ((rowState & 8) && !(rowState & 4) && prevState == 1 && s->Rows() > 0) {
                const std::uint32_t target = s->Rows() - 1;
                modified.push_back({target, s->RowValues(target)});
                for (std::size_t k = 0; k < npacket; ++k)
                    if (!row[k].IsNull()) s->Set(target, k, row[k]);
                prevState = rowState;
                continue;
            }
            prevState = rowState;
            const std::uint32_t added = s->AddRow(rowValues);
            const bool deleted = rowState & 2;
            s->alive[added] = deleted ? 0 : 1;
            s->status[added] = std::uint8_t(deleted ? UpdateStatus::Deleted
                                            : (rowState & 4) ? UpdateStatus::Inserted : UpdateStatus::Unmodified);
        }
    }
    s->original.resize(s->Rows());
    for (auto& [r, values] : modified) {
        if (s->status[r] != std::uint8_t(UpdateStatus::Unmodified)) continue;
        bool same = true;
        for (std::size_t f = 0; f < nf && same; ++f) same = s->Same(r, f, values[f]);
        if (same) continue;  // nothing changed
        s->original[r] = std::move(values);
        s->status[r] = std::uint8_t(UpdateStatus::Modified);
    }
    for (std::uint32_t r = 0; r < s->Rows(); ++r)
        if (s->status[r] != std::uint8_t(UpdateStatus::Unmodified)) {
            s->log.push_back(r);
            ++s->changeCount;
        }
    Cursor::OpenOnStore(*this, std::move(s), false);
}

}  // namespace qz::data
