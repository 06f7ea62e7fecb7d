#pragma once

namespace pelorn {

// Rounding of amounts, quantities and rates. Order is the decimal exponent of
// the rounding unit 10^Order (-2 hundredths, 0 whole units, 2 hundreds), valid
// from -20 to 20; Order -5 rounds to halves of the unit. The routines work in
// 80-bit extended precision and treat a binary value lying a hair from a
// decimal boundary (1.005 is held as 1.00499999...) as its decimal form, so
// that RoundEx(-2, 1.005) is 1.01.

// The rounding order that selects halves of the unit.
inline constexpr int RoundHalves = -5;

// X rounded to a multiple of 10^Order, halves away from zero; Order -5: to
// halves of the unit (x.25 and x.75 go away from zero). ERangeError "RoundEx,
// chybná hodnota Order" for an Order outside -20..20.
double RoundEx(int Order, double X);
// X rounded away from zero to a multiple of 10^Order. ERangeError "RoundUpEx,
// chybná hodnota Order" for an Order outside -20..20.
double RoundUpEx(int Order, double X);
// X truncated toward zero to a multiple of 10^Order. ERangeError "RoundDownEx,
// chybná hodnota Order" for an Order outside -20..20.
double RoundDownEx(int Order, double X);
// X rounded to a whole number, halves away from zero.
double RoundToWhole(double X);
// X rounded to a whole number, halves to the even neighbour (100.5 gives
// 100, 101.5 gives 102); a binary value a hair from a half counts as the half.
double RoundToWholeEven(double X);
// X truncated toward zero, a fraction short of 1 by less than the 15th
// significant digit counting as 1.
double TruncEx(double X);
// +1 when X >= 0, -1 otherwise.
int SignOf(double X);

}  // namespace pelorn
