#pragma once
// The limits of the year's settings, one set for both programs and every road a
// value takes into the settings tables: typed in a settings form, carried into a
// new year, or kept when an older table is brought to the current layout.
//  - a VAT rate (STVAT22, STVAT07, STVAT05, STVAT03): 0 to 99 %, the range both
//    programs hold;
//  - a rate of the income-tax scale (PROC1..PROC3): 0 to 100 %; the CIT rate STCIT:
//    not negative (the settings form makes one above 99 the standard 19 %);
//  - an amount of the scale (PROG1, PROG2, ULGAPOD12X): not negative and below the
//    amount limit every table holds (10^13 zł);
//  - each of them at most two decimals.
// Other fields have no limit here.
#include <optional>
#include <string>

#include "platform/db/Value.h"

namespace qz::shared {

inline constexpr double kHighestVatRate = 99;

bool IsVatRateField(const std::string& field);

// Why `value` may not be held by `field` ("" when it may): the sentence a form
// says when it refuses the value typed.
std::string SettingsValueRefusal(const std::string& field, double value);

// A value met in `table` on a carry or an upgrade that `field` may not hold: the
// message that names the field and the value, says it is not carried and what the
// field holds `instead` (null: nothing); nothing when the value may be held (a
// null is held as it is).
std::optional<std::string> ValueNotCarried(const std::string& table, const std::string& field,
                                           const qz::db::Value& value, const qz::db::Value& instead);

}  // namespace qz::shared
