#pragma once
// Lays down, while it lives, data written before the store rule existed (texts
// holding control characters, amounts of 10^13 zł and more, quantities of five
// decimals), for the tests of the readers and writers that still meet such data.
#include "platform/db/Table.h"

namespace qz::test {

struct DataFromBefore {
    DataFromBefore() { qz::db::Table::SuspendStoreRuleForTests(true); }
    ~DataFromBefore() { qz::db::Table::SuspendStoreRuleForTests(false); }
    DataFromBefore(const DataFromBefore&) = delete;
    DataFromBefore& operator=(const DataFromBefore&) = delete;
};

}  // namespace qz::test
