#pragma once
// The one rule of a field of złote and grosze: it holds whole grosze at most.
#include <string>
#include <string_view>

namespace qz::os {

// True when an amount holds two decimals at most (up to the spacing of doubles
// around it). Every field of złote and grosze refuses a typed amount that does
// not, since the screen shows two decimals and would hide the rest.
bool WithinGrosze(double amount);
// The refusal of a typed amount of more than two decimals, quoting the text as typed.
std::string FractionOfGroszText(std::string_view typed);

}  // namespace qz::os
