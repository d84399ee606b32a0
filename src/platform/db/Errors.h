#pragma once
// Errors of the table layer. what() is the engine's own text (SQLite's message,
// e.g. "UNIQUE constraint failed: Rejestrqz.DOWOD"), or for the checks this layer
// makes itself (a value out of an integer field's range, a missing file, an
// unknown field) a short text of our own naming the table and the field. Callers
// put what() into their messages as the system did with the engine's text.
#include <stdexcept>
#include <string>

namespace qz::db {

class DbError : public std::runtime_error {
public:
    // `code` is SQLite's extended result code, or 0 for errors raised by this layer.
    explicit DbError(const std::string& text, int code = 0) : std::runtime_error(text), code_(code) {}
    int Code() const { return code_; }
    // The engine refused a row for a constraint of the table (a unique key, a
    // check): the row's values, not the table's state, are at fault.
    bool ConstraintRefused() const { return (code_ & 0xff) == 19; }  // SQLITE_CONSTRAINT

private:
    int code_ = 0;
};

// A row refused by the rule every stored row keeps (platform/db/StoreRule.h):
// what() is the operator's Polish text naming the table file and the field. It
// refuses the whole write it belongs to, not only its row.
class StoreRuleError : public DbError {
public:
    explicit StoreRuleError(const std::string& text) : DbError(text) {}
};

}  // namespace qz::db
