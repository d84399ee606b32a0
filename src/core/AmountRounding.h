#pragma once
// The two ways RoundAmount (SharedProcedures.h) rounds. The text way writes the
// scaled amount with fifteen significant digits and five decimals and reads its
// whole part back; the arithmetic way reaches the same whole part from the double
// itself and is what RoundAmount uses, falling back on the text way only where the
// amount lies too close to a rounding edge to tell without the digits.

namespace qz::core {

// The rounding through the text, as RoundAmount is defined.
double RoundAmountByText(int n, double x);

// The rounding by arithmetic alone: true with the result in `out`, exactly the
// text way's; false (out untouched) for an amount within a few units of the last
// place of a rounding edge, beyond 10^15 units, or not finite.
bool RoundAmountByArithmetic(int n, double x, double& out);

}  // namespace qz::core
