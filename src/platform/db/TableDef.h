#pragma once
// Declarations of table layouts: the field types of the system's tables and
// their primary and secondary indexes. A table file is created from one.
#include <cstdint>
#include <string>
#include <vector>

namespace qz::db {

// A n: text cut to n characters on write; I: 32-bit integer; S: 16-bit integer;
// N: 64-bit real; +: auto-increment integer; L: logical; M: memo text;
// D: date, kept as "yyyy-mm-dd" text.
enum class FieldType { Alpha, Integer, Short, Number, AutoInc, Logical, Memo, Date };

// What an N field holds, for the rule every stored row keeps (platform/db/StoreRule.h).
enum class NumberKind : std::uint8_t {
    Plain,     // a rate, a percentage, a count, a work figure: any finite number
    Amount,    // money of one entry, line or document: below 10^13 zł once rounded to the grosz
    Quantity,  // a quantity of goods: at most `decimals` decimals, 15 significant digits
    Price,     // money per unit: as an amount, with at most `decimals` decimals when given
    Total,     // a running total (turnovers, balances, stock received and issued): any finite number
};

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Alpha;
    int size = 0;  // width of an A field; 0 elsewhere
    // N fields only.
    NumberKind kind = NumberKind::Plain;
    int decimals = -1;       // most decimals a quantity or a price holds; -1: no limit
    std::string timesField;  // a price: the quantity field whose product with it is the line's value, an amount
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

// The fields a key of the table holds (its primary key and its unique indexes),
// each once: a text of such a field is never cut to its width.
std::vector<std::string> KeyFields(const TableDef& def);

// Short constructors so that layouts read like the system's own field lists.
inline FieldDef Field(std::string n, FieldType type, int size = 0, NumberKind kind = NumberKind::Plain,
                      int decimals = -1, std::string timesField = {}) {
    return {std::move(n), type, size, kind, decimals, std::move(timesField)};
}
inline FieldDef A(std::string n, int size) { return Field(std::move(n), FieldType::Alpha, size); }
inline FieldDef I(std::string n) { return Field(std::move(n), FieldType::Integer); }
inline FieldDef S(std::string n) { return Field(std::move(n), FieldType::Short); }
inline FieldDef N(std::string n) { return Field(std::move(n), FieldType::Number); }
// N fields of the other kinds.
inline FieldDef NAmount(std::string n) { return Field(std::move(n), FieldType::Number, 0, NumberKind::Amount); }
inline FieldDef NTotal(std::string n) { return Field(std::move(n), FieldType::Number, 0, NumberKind::Total); }
inline FieldDef NQuantity(std::string n, int decimals) {
    return Field(std::move(n), FieldType::Number, 0, NumberKind::Quantity, decimals);
}
// `quantityField`: the line's quantity, when quantity times price is the line's value.
inline FieldDef NPrice(std::string n, int decimals = -1, std::string quantityField = {}) {
    return Field(std::move(n), FieldType::Number, 0, NumberKind::Price, decimals, std::move(quantityField));
}
inline FieldDef AutoInc(std::string n) { return Field(std::move(n), FieldType::AutoInc); }
inline FieldDef L(std::string n) { return Field(std::move(n), FieldType::Logical); }
inline FieldDef M(std::string n) { return Field(std::move(n), FieldType::Memo); }
inline FieldDef D(std::string n) { return Field(std::move(n), FieldType::Date); }

}  // namespace qz::db
