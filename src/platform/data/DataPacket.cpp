// The XML data packet: writer and reader.
//
// Written as one line: the XML declaration, DATAPACKET Version="2.0", METADATA with
// FIELDS/FIELD and an empty PARAMS, then ROWDATA with one ROW per record carrying
// one attribute per non-null stored field. The reader is a small forward scanner
// (no DOM): it accepts whitespace between elements, PARAMS with attributes, FIELD
// elements with children, and RowState on rows.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Internal.h"
#include "platform/os/Text.h"

namespace qz::data {

namespace {

void AppendEscaped(std::string& out, const std::string& s) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char* rep = nullptr;
        switch (s[i]) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = "&quot;"; break;
        case '\r': rep = "&#013;"; break;
        case '\n': rep = "&#010;"; break;
        case '\t': rep = "&#009;"; break;
        default: continue;
        }
        out.append(s, start, i - start);
        out.append(rep);
        start = i + 1;
    }
    out.append(s, start, std::string::npos);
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

void AppendValue(std::string& out, const Value& v, DataType t) {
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
        auto r = std::to_chars(buf, buf + sizeof buf, v.AsDouble());
        out.append(buf, r.ptr);
        return;
    }
    case DataType::Boolean: out.append(v.AsBool() ? "TRUE" : "FALSE"); return;
    case DataType::Date: {
        // "yyyy-mm-dd" -> "yyyymmdd"
        if (v.IsText()) {
            for (char ch : std::get<std::string>(v.Raw()))
                if (ch != '-') out.push_back(ch);
        }
        return;
    }
    case DataType::DateTime: {
        // "yyyy-mm-ddThh:nn:ss[.zzz]" -> "yyyymmddThh:nn:sszzz"
        std::string s = v.AsString();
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
        if (v.IsText()) AppendEscaped(out, std::get<std::string>(v.Raw()));
        else AppendEscaped(out, v.AsString());
        return;
    }
}

// ---- reader --------------------------------------------------------------------

[[noreturn]] void Bad(const std::string& why) { throw DataSetError("Invalid XML data packet: " + why); }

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
        if (semi == std::string_view::npos) Bad("entity without ';'");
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
            if (r.ec != std::errc()) Bad("bad character reference");
            AppendUtf8(out, cp);
        } else {
            Bad("unknown entity &" + std::string(ent) + ";");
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
            if (p_ >= s_.size()) Bad("truncated");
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
                if (p_ >= s_.size()) Bad("truncated tag");
                if (s_[p_] == '>') { ++p_; break; }
                if (s_[p_] == '/') {
                    if (p_ + 1 >= s_.size() || s_[p_ + 1] != '>') Bad("bad tag end");
                    selfClosing = true;
                    p_ += 2;
                    break;
                }
                std::size_t nb = p_;
                while (p_ < s_.size() && s_[p_] != '=' && !IsSpace(s_[p_])) ++p_;
                std::string_view an = s_.substr(nb, p_ - nb);
                while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
                if (p_ >= s_.size() || s_[p_] != '=') Bad("attribute without value");
                ++p_;
                while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
                if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) Bad("unquoted attribute");
                char q = s_[p_++];
                std::size_t ve = s_.find(q, p_);
                if (ve == std::string_view::npos) Bad("unterminated attribute");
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

    std::string_view name;
    std::vector<Attr> attrs;
    bool closing = false, selfClosing = false;

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void Skip(const char* end) {
        std::size_t e = s_.find(end, p_);
        if (e == std::string_view::npos) Bad("truncated");
        p_ = e + std::strlen(end);
    }
    std::string_view s_;
    std::size_t p_ = 0;
};

FieldDefinition ReadFieldDef(const Scanner& sc) {
    FieldDefinition d;
    d.name = sc.Get("attrname");
    if (d.name.empty()) Bad("FIELD without attrname");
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
        Bad("nested datasets are not supported (field " + d.name + ")");
    } else {
        d.type = DataType::String;
        d.size = width.empty() ? 0 : std::atoi(width.c_str());
    }
    return d;
}

Value ParseValue(const std::string& text, const FieldDefinition& d) {
    switch (d.type) {
    case DataType::Short:
    case DataType::Integer:
    case DataType::AutoInc: {
        std::int64_t v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size()) Bad("'" + text + "' in integer field " + d.name);
        return Value(v);
    }
    case DataType::Float: {
        double v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size()) Bad("'" + text + "' in number field " + d.name);
        return Value(v);
    }
    case DataType::Boolean: {
        std::string u = qz::os::UpperCase(text);
        if (u == "TRUE" || u == "1") return Value(true);
        if (u == "FALSE" || u == "0") return Value(false);
        Bad("'" + text + "' in logical field " + d.name);
    }
    case DataType::Date: {
        if (text.size() == 8) return Value(text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2));
        return Value(text);
    }
    case DataType::DateTime: {
        // "yyyymmddThh:nn:sszzz"
        if (text.size() >= 17 && text[8] == 'T') {
            std::string s = text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2) + "T" + text.substr(9, 8);
            std::string ms = text.substr(17);
            if (!ms.empty() && ms != "000") s += "." + ms;
            return Value(s);
        }
        return Value(text);
    }
    default: return Value(text);
    }
}

}  // namespace

std::string ClientDataSet::SaveToString() {
    CheckActive();
    PostIfEditing();
    const auto& s = *store_;
    std::string out;
    out.reserve(256 + std::size_t(s.Rows()) * (16 + s.nf * 16));
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    out.append("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    std::string extra;
    std::vector<std::size_t> stored;
    std::vector<std::string> attrPrefix;  // ' NAME="'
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
        std::string pre = " ";
        AppendEscaped(pre, d.name);
        pre += "=\"";
        attrPrefix.push_back(std::move(pre));
    }
    out.append("</FIELDS><PARAMS/></METADATA><ROWDATA>");
    for (std::uint32_t r = 0; r < s.Rows(); ++r) {
        if (!s.alive[r]) continue;
        const Value* row = s.Row(r);
        out.append("<ROW");
        for (std::size_t k = 0; k < stored.size(); ++k) {
            const Value& v = row[stored[k]];
            if (v.IsNull()) continue;
            out.append(attrPrefix[k]);
            AppendValue(out, v, s.defs[stored[k]].type);
            out.push_back('"');
        }
        out.append("/>");
    }
    out.append("</ROWDATA></DATAPACKET>");
    return out;
}

void ClientDataSet::SaveToFile(const std::string& path) {
    std::string data = SaveToString();
    // Write under a temporary name and rename, so that a failure never leaves a
    // half-written copy in place of the last good one.
    std::string tmp = path + ".tmp";
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(tmp.c_str(), "wb"), &std::fclose);
    if (!f) throw DataSetError("Cannot create file \"" + path + "\"");
    bool ok = std::fwrite(data.data(), 1, data.size(), f.get()) == data.size();
    ok = (std::fclose(f.release()) == 0) && ok;
    if (!ok) {
        std::remove(tmp.c_str());
        throw DataSetError("Cannot write file \"" + path + "\"");
    }
    // An existing copy named in another letter case is replaced, not kept beside.
    std::string existing = FindFileNoCase(path);
    if (existing != path) std::remove(existing.c_str());
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw DataSetError("Cannot write file \"" + path + "\"");
    }
}

void ClientDataSet::LoadFromFile(const std::string& path) {
    std::string real = FindFileNoCase(path);
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(real.c_str(), "rb"), &std::fclose);
    if (!f) throw DataSetError("Cannot open file \"" + path + "\"");
    std::string data;
    std::fseek(f.get(), 0, SEEK_END);
    long size = std::ftell(f.get());
    std::fseek(f.get(), 0, SEEK_SET);
    if (size > 0) {
        data.resize(std::size_t(size));
        if (std::fread(data.data(), 1, data.size(), f.get()) != data.size())
            throw DataSetError("Cannot read file \"" + path + "\"");
    }
    LoadFromString(data);
}

void ClientDataSet::LoadFromString(std::string_view xml) {
    if (xml.size() >= 3 && std::memcmp(xml.data(), "\xEF\xBB\xBF", 3) == 0) xml.remove_prefix(3);
    Scanner sc(xml);
    if (!sc.NextTag() || sc.name != "DATAPACKET") Bad("no DATAPACKET");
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
    if (defs.empty()) Bad("no fields");

    // Fields: the packet's, keeping the Field objects (and handlers) declared in code
    // under the same names; calculated fields declared in code follow.
    PostIfEditing();
    std::vector<std::unique_ptr<Field>> old = std::move(fields_);
    fields_.clear();
    for (auto& d : defs) {
        std::unique_ptr<Field> fld;
        for (auto& o : old)
            if (o && !o->Calculated() && qz::os::EqualNoCase(o->FieldName(), d.name)) { fld = std::move(o); break; }
        if (fld) {
            d.displayLabel = fld->def_.displayLabel;
            d.readOnly = fld->def_.readOnly;
            fld->def_ = d;
        } else {
            fld.reset(new Field(this, d, 0));
        }
        fields_.push_back(std::move(fld));
    }
    for (auto& o : old)
        if (o && o->Calculated()) fields_.push_back(std::move(o));
    std::vector<FieldDefinition> all;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->index_ = int(i);
        all.push_back(fields_[i]->def_);
    }

    auto s = std::make_shared<Store>();
    s->Reset(all);
    const std::size_t npacket = defs.size();
    std::string text;
    std::vector<Value> row;
    std::int64_t prevState = -1;
    if (inRows) {
        while (sc.NextTag()) {
            if (sc.name == "ROWDATA" && sc.closing) break;
            if (sc.name != "ROW" || sc.closing) continue;
            row.assign(s->nf, Value());
            std::int64_t rowState = 0;
            std::size_t hint = 0;
            for (const auto& a : sc.attrs) {
                if (a.name == "RowState") {
                    std::from_chars(a.raw.data(), a.raw.data() + a.raw.size(), rowState);
                    continue;
                }
                // Attributes normally come in field order: try the next field first.
                std::size_t fi = npacket;
                for (std::size_t k = hint; k < npacket && fi == npacket; ++k)
                    if (a.name == defs[k].name) fi = k;
                for (std::size_t k = 0; k < hint && fi == npacket; ++k)
                    if (a.name == defs[k].name) fi = k;
                for (std::size_t k = 0; k < npacket && fi == npacket; ++k)
                    if (qz::os::EqualNoCase(a.name, defs[k].name)) fi = k;
                if (fi == npacket) continue;  // an attribute we do not know
                hint = fi + 1;
                Unescape(a.raw, text);
                row[fi] = ParseValue(text, defs[fi]);
            }
            // RowState: 2 deleted (dropped), 1 original of a modified row, 8 its
            // changed values (laid over the original), 4 inserted.
            if (rowState & 2) { prevState = rowState; continue; }
            if ((rowState & 8) && !(rowState & 4) && prevState == 1 && s->Rows() > 0) {
                Value* target = s->Row(s->Rows() - 1);
                for (std::size_t k = 0; k < npacket; ++k)
                    if (!row[k].IsNull()) target[k] = std::move(row[k]);
                prevState = rowState;
                continue;
            }
            prevState = rowState;
            s->AddRow(std::move(row));
        }
    }
    state_ = DataSetState::Inactive;
    InstallStore(std::move(s));
    state_ = DataSetState::Browse;
    if (OnCalcFields)
        for (std::uint32_t r = 0; r < store_->Rows(); ++r) Calc(store_->Row(r), r);
    First();
    Notify(DataEvent::DataSetChanged);
    for (auto* d : details_) d->MasterMoved();
}

}  // namespace qz::data
