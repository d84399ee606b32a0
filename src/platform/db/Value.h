#pragma once
// A field value as the tables and the working copies carry it: null, an integer,
// a real number, a text (UTF-8) or a logical. Null is kept apart from 0 and "".
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qz::db {

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(std::int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(bool v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsInt() const { return std::holds_alternative<std::int64_t>(v_); }
    bool IsDouble() const { return std::holds_alternative<double>(v_); }
    bool IsText() const { return std::holds_alternative<std::string>(v_); }
    bool IsBool() const { return std::holds_alternative<bool>(v_); }

    // Conversions as a field's AsInteger/AsFloat/AsString/AsBoolean: null gives 0, 0.0, "", false.
    std::int64_t AsInt() const;
    double AsDouble() const;
    std::string AsString() const;
    bool AsBool() const;

    bool operator==(const Value& o) const { return v_ == o.v_; }

    const auto& Raw() const { return v_; }

    // Makes the value the text s, reusing the room of a text it already holds.
    void AssignText(std::string_view s) {
        if (auto* t = std::get_if<std::string>(&v_)) t->assign(s.data(), s.size());
        else v_ = std::string(s);
    }

private:
    std::variant<std::monostate, std::int64_t, double, std::string, bool> v_;
};

}  // namespace qz::db
