#pragma once
// The two ways RoundAmount (SharedProcedures.h) rounds. The text way writes the
// scaled amount with five decimals (every digit of its double) and reads its whole
// part back; the arithmetic way reaches the same whole part from the double itself
// and is what RoundAmount uses. Both give the result as the double nearest to the
// rounded amount, exact in grosze at every size the program accepts.

namespace qz::core {

// The rounding through the text, as RoundAmount is defined.
double RoundAmountByText(int n, double x);

// The rounding by arithmetic alone: true with the result in `out`, exactly the
// text way's; false (out untouched) only for an amount that is not finite.
bool RoundAmountByArithmetic(int n, double x, double& out);

}  // namespace qz::core
