/*
 * Turns whichever alternative the variant holds into the type the caller asks for. Each conversion
 * tests the alternatives one by one, and null matches none of them, so it drops to the last
 * return.
 */
#include "platform/db/Value.h"
#include "platform/os/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qz::db {

std::int64_t Value::AsInt() const {
    if (auto p = std::get_if<std::int64_t>(&v_)) return *p;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (auto p = std::get_if<double>(&v_)) return static_cast<std::int64_t>(std::llround(*p));
    if (auto p = std::get_if<bool>(&v_)) return *p ? 1 : 0;
    // Text is cut, not rounded: "2.7" gives 2 though the real 2.7 gives 3; text without leading
    // digits gives 0.
    if (auto p = std::get_if<std::string>(&v_)) return std::strtoll(p->c_str(), nullptr, 10);
    return 0;
}

double Value::AsDouble() const {
    if (auto p = std::get_if<double>(&v_)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*p);
    if (auto p = std::get_if<bool>(&v_)) return *p ? 1.0 : 0.0;
    if (auto p = std::get_if<std::string>(&v_)) return qz::os::ReadNumber(*p).value_or(0.0);
    return 0.0;
}

std::string Value::AsString() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v_)) return std::to_string(*p);
    if (auto p = std::get_if<bool>(&v_)) return *p ? "True" : "False";
    if (auto p = std::get_if<double>(&v_)) {
        // Shortest text that reads back to the same double.
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, *p);
        // to_chars writes no closing zero, so r.ptr marks the end.
        return std::string(buf, r.ptr);
    }
    return {};
}

bool Value::AsBool() const {
    if (auto p = std::get_if<bool>(&v_)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v_)) return *p != 0;
    if (auto p = std::get_if<double>(&v_)) return *p != 0.0;
    // Only these exact spellings count as true; the text "1" gives false.
    if (auto p = std::get_if<std::string>(&v_)) return *p == "True" || *p == "TRUE" || *p == "true" || *p == "T";
    return false;
}

}  // namespace qz::db
