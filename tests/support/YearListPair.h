#pragma once
// The pair a company's year list (Lataksqz.db of the bookkeeping, Lataks_m.db of
// the warehouse, in the company's WSPOLNY folder) names as a year's last
// document: Ostdow and Ostdata of the year's row.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/db/Table.h"

namespace qz::test {

struct YearListPair {
    std::string number, date;
    bool operator==(const YearListPair&) const = default;
};
inline void PrintTo(const YearListPair& p, std::ostream* os) { *os << p.number << " / " << p.date; }

// "?" for both when the list has no row of the year.
inline YearListPair ReadYearListPair(const std::string& commonFolder, const char* list, int year) {
    qz::db::Table years;
    years.Open(commonFolder, list);
    if (!years.FindKey({qz::db::Value(year)})) return {"?", "?"};
    return {years.FieldByName("Ostdow").AsString(), years.FieldByName("Ostdata").AsString()};
}

// The pair written into the year's row, as a close writes it.
inline void WriteYearListPair(const std::string& commonFolder, const char* list, int year, const YearListPair& p) {
    qz::db::Table years;
    years.Open(commonFolder, list);
    ASSERT_TRUE(years.FindKey({qz::db::Value(year)}));
    years.Edit();
    years.SetField("Ostdow", qz::db::Value(p.number));
    years.SetField("Ostdata", qz::db::Value(p.date));
    years.Post();
}

}  // namespace qz::test
