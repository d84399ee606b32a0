// Values of a dataset: comparison as an index orders them, conversion to a field's
// type, and the field types of a table's fields.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/data/Internal.h"
#include "platform/os/Text.h"

namespace qz::data {

// Gives the order as -1, 0 or 1. Null sorts before every value and two nulls are equal, which is
// the same rule CompareCells applies to stored cells. Both functions must change together, because
// CompareCells hands mixed kinds of cells over to this one.
int CompareValues(const Value& a, const Value& b, bool noCase) {
    bool an = a.IsNull(), bn = b.IsNull();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (a.IsText() && b.IsText()) {
        const auto& x = std::get<std::string>(a.Raw());
        const auto& y = std::get<std::string>(b.Raw());
        if (noCase) return qz::os::CompareNoCase(x, y);
        int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Two integers are compared as integers before the general number case is tried. As doubles,
    // 9007199254740993 and 9007199254740992 would both become 2^53 and tie.
    if (a.IsInt() && b.IsInt()) {
        auto x = std::get<std::int64_t>(a.Raw()), y = std::get<std::int64_t>(b.Raw());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (IsNumber(a) && IsNumber(b)) {
        double x = a.AsDouble(), y = b.AsDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A text against a number: compare as numbers when the text is one, else as texts.
    std::string x = a.AsString(), y = b.AsString();
    int c = noCase ? qz::os::CompareNoCase(x, y) : x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Splits a semicolon list, trims each name and drops the blank ones, so "A; ;B" gives A and B.
// Order and duplicates are kept.
std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The test is <= so that an empty tail still gets its turn. Without a further semicolon p
    // becomes the list size, start passes it and the loop ends. An empty list makes one turn and
    // adds nothing.
    while (start <= list.size()) {
        std::size_t p = list.find(';', start);
        if (p == std::string::npos) p = list.size();
        std::string part = Trim(std::string_view(list).substr(start, p - start));
        if (!part.empty()) out.push_back(std::move(part));
        start = p + 1;
    }
    return out;
}

// Trims first, because from_chars accepts no leading spaces. It accepts no leading plus sign
// either, so "+5" throws.
static std::int64_t ParseInt(const std::string& s, const FieldDefinition& def) {
    std::string t = Trim(s);
    std::int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Success needs the whole text consumed, not just a valid start. "12.0" stops at the point and
    // is tried again as a double, which gives 12, while "12.5" fails the floor test and throws.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        // "12.0" and the like are accepted when they are whole numbers.
        double d = 0;
        auto r2 = std::from_chars(t.data(), t.data() + t.size(), d);
        if (r2.ec != std::errc() || r2.ptr != t.data() + t.size() || d != std::floor(d))
            throw DataSetError("'" + s + "' is not a valid integer value for field '" + def.name + "'");
        v = static_cast<std::int64_t>(d);
    }
    return v;
}

// Brings a value to the form its field stores, or throws DataSetError naming the field. Null
// passes through for every type, and blank text becomes null for the number and boolean types.
Value ConvertTo(const Value& v, const FieldDefinition& def) {
    if (v.IsNull()) return v;
    switch (def.type) {
    case DataType::String:
    case DataType::Memo:
    case DataType::Date:
    case DataType::DateTime: {
        std::string s = v.IsText() ? std::get<std::string>(v.Raw()) : v.AsString();
        // Only a completely empty date text becomes null here. String and Memo fields keep an
        // empty text as a value distinct from null.
        if ((def.type == DataType::Date || def.type == DataType::DateTime) && s.empty()) return Value();
        // The limit counts characters, not bytes. Text never has more characters than bytes, so
        // the cheap byte test comes first and spares most short texts the count. Fields marked key
        // are not cut, so long values that differ only past the limit stay different.
        if (def.type == DataType::String && def.size > 0 && !def.key && s.size() > std::size_t(def.size) &&
            qz::os::CharCount(s) > std::size_t(def.size))
            s = qz::os::LeftChars(s, def.size);
        return Value(std::move(s));
    }
    case DataType::Short:
    case DataType::Integer:
    case DataType::AutoInc: {
        std::int64_t x;
        if (v.IsText()) {
            const auto& s = std::get<std::string>(v.Raw());
            if (Trim(s).empty()) return Value();
            x = ParseInt(s, def);
        } else {
            x = v.AsInt();
        }
        // Values are held as 64-bit integers whatever the field, so the range of the narrower type
        // is enforced here. A Short takes 32767, but 32768 throws.
        bool bad = def.type == DataType::Short ? (x < -32768 || x > 32767)
                                               : (x < INT32_MIN || x > INT32_MAX);
        if (bad) throw DataSetError(std::to_string(x) + " is not a valid value for field '" + def.name + "'");
        return Value(x);
    }
    case DataType::Float: {
        if (v.IsText()) {
            std::string s = Trim(std::get<std::string>(v.Raw()));
            if (s.empty()) return Value();
            // A comma counts as a decimal point, so "3,5" gives 3.5. Grouped digits are refused:
            // "1,234.5" becomes "1.234.5", parsing stops at the second point and the text throws.
            std::replace(s.begin(), s.end(), ',', '.');
            double d = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size())
                throw DataSetError("'" + s + "' is not a valid floating point value for field '" + def.name + "'");
            return Value(d);
        }
        return Value(v.AsDouble());
    }
    case DataType::Boolean: {
        if (v.IsText()) {
            // Upper case first, so the words below match in any letter case. Other text throws
            // instead of counting as false.
            std::string s = qz::os::UpperCase(Trim(std::get<std::string>(v.Raw())));
            if (s.empty()) return Value();
            if (s == "TRUE" || s == "T" || s == "1" || s == "Y" || s == "TAK") return Value(true);
            if (s == "FALSE" || s == "F" || s == "0" || s == "N" || s == "NIE") return Value(false);
            throw DataSetError("'" + s + "' is not a valid boolean value for field '" + def.name + "'");
        }
        return Value(v.AsBool());
    }
    }
    return v;
}

// Only an Alpha field passes its size on. The other types leave size at the default of
// FieldDefinition, and the key mark is not set here either.
FieldDefinition FromTableField(const qz::db::FieldDef& f) {
    FieldDefinition d;
    d.name = f.name;
    switch (f.type) {
    case qz::db::FieldType::Alpha: d.type = DataType::String; d.size = f.size; break;
    case qz::db::FieldType::Integer: d.type = DataType::Integer; break;
    case qz::db::FieldType::Short: d.type = DataType::Short; break;
    case qz::db::FieldType::Number: d.type = DataType::Float; break;
    case qz::db::FieldType::AutoInc: d.type = DataType::AutoInc; break;
    case qz::db::FieldType::Logical: d.type = DataType::Boolean; break;
    case qz::db::FieldType::Memo: d.type = DataType::Memo; break;
    case qz::db::FieldType::Date: d.type = DataType::Date; break;
    }
    return d;
}

}  // namespace qz::data
