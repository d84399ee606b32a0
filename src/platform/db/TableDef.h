#pragma once
// Declarations of table layouts: the field types of the system's tables and
// their primary and secondary indexes. A table file is created from one.
#include <string>
#include <vector>

namespace qz::db {

// A n: text cut to n characters on write; I: 32-bit integer; S: 16-bit integer;
// N: 64-bit real; +: auto-increment integer; L: logical; M: memo text;
// D: date, kept as "yyyy-mm-dd" text.
enum class FieldType { Alpha, Integer, Short, Number, AutoInc, Logical, Memo, Date };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Alpha;
    int size = 0;  // width of an A field; 0 elsewhere
};

struct IndexDef {
    std::string name;                 // e.g. "LSTDOWX"
    std::vector<std::string> fields;  // one or more fields, in key order
    bool unique = false;
    bool caseInsensitive = false;     // folds ASCII and Polish letters
    bool descending = false;
};

struct TableDef {
    std::string fileName;                 // e.g. "Rejestrqz.db"; the table inside is its base name
    std::vector<FieldDef> fields;
    std::vector<std::string> primaryKey;  // fields of the primary index, may be empty
    std::vector<IndexDef> indexes;        // named secondary indexes

    const FieldDef* FindField(const std::string& name) const;  // regardless of letter case
};

// Short constructors so that layouts read like the system's own field lists.
inline FieldDef A(std::string n, int size) { return {std::move(n), FieldType::Alpha, size}; }
inline FieldDef I(std::string n) { return {std::move(n), FieldType::Integer, 0}; }
inline FieldDef S(std::string n) { return {std::move(n), FieldType::Short, 0}; }
inline FieldDef N(std::string n) { return {std::move(n), FieldType::Number, 0}; }
inline FieldDef AutoInc(std::string n) { return {std::move(n), FieldType::AutoInc, 0}; }
inline FieldDef L(std::string n) { return {std::move(n), FieldType::Logical, 0}; }
inline FieldDef M(std::string n) { return {std::move(n), FieldType::Memo, 0}; }
inline FieldDef D(std::string n) { return {std::move(n), FieldType::Date, 0}; }

}  // namespace qz::db
