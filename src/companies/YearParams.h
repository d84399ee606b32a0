#pragma once
// The year parameters Paramqz.db of a year folder and the income-tax scale
// Skalapodqz.db of the parameter folder, as the year preparation gives them.
#include <optional>
#include <string>
#include <vector>

#include "companies/YearPrepSupport.h"

namespace qz::companies {

// The parameter row of a year that has nothing to start from: the VAT rates in
// force (22/7/6/3 up to 2010, 23/8/7/5 from 2011), the standard accounts and a
// fiscal year starting on January 1.
FieldValues DefaultYearParams(int year, const std::string& yearText);

// The scale row the preparation adds for a year: the three rates always, the
// bracket bounds and the yearly reducing amount only for 2007 to BuildYear.
struct TaxScaleRow {
    double proc1 = 0, proc2 = 0, proc3 = 0;
    std::optional<double> prog1, prog2, reducingAmount;
};
TaxScaleRow TaxScaleFor(int year);

// Gives the scale file of the parameter folder the kinds of its number fields
// (the thresholds and the yearly reduction are amounts), when a file made before
// lacks them, before anything writes it. A file that cannot take them (read-only,
// held elsewhere) is left as it is. A rate or an amount of it that the settings
// may not hold is replaced by the year's scale (or emptied) and named in one of
// the messages returned, for the caller to show.
std::vector<std::string> EnsureTaxScaleKinds(const std::string& paramFolder);

// "-mm-dd" of an opening-balance date ("2018-07-01" gives "-07-01"); "-01-01"
// when the date has no such part.
std::string MonthDayPart(const std::string& dataBO);

}  // namespace qz::companies
