#include "foundation/FRounding.h"

#include "foundation/FErrors.h"

#include <QString>

#include <cmath>

namespace pelorn {

namespace {

using Ext = long double;

// 10^k for k = 0..20, each exact in the 64-bit mantissa of the extended type
// (5^20 < 2^64), so scaling by them is exact or correctly rounded.
constexpr Ext kPow10[21] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
};

// 1 - 10^-k for k = 1..19 (index 0 unused).
constexpr Ext kNearOne[20] = {
    0.0L,          1.0L - 1e-1L,  1.0L - 1e-2L,  1.0L - 1e-3L,  1.0L - 1e-4L,  1.0L - 1e-5L,  1.0L - 1e-6L,
    1.0L - 1e-7L,  1.0L - 1e-8L,  1.0L - 1e-9L,  1.0L - 1e-10L, 1.0L - 1e-11L, 1.0L - 1e-12L, 1.0L - 1e-13L,
    1.0L - 1e-14L, 1.0L - 1e-15L, 1.0L - 1e-16L, 1.0L - 1e-17L, 1.0L - 1e-18L, 1.0L - 1e-19L,
};

void checkOrder(int Order, const char* routine)
{
    if (Order < -20 || Order > 20)
        throw ERangeError(QStringLiteral("%1, chybná hodnota Order").arg(QString::fromLatin1(routine)));
}

// X expressed in units of 10^Order, and back. Both directions use the same
// power of ten; a negative order multiplies by an exact power, a positive one
// divides by it, so neither introduces a rounding error of its own beyond the
// one correctly rounded operation.
Ext toUnits(Ext X, int Order) { return Order <= 0 ? X * kPow10[-Order] : X / kPow10[Order]; }
Ext fromUnits(Ext N, int Order) { return Order <= 0 ? N / kPow10[-Order] : N * kPow10[Order]; }

// Digits of the integer part of |I| (0 for 0).
int decimalExponent(Ext I)
{
    I = std::fabs(I);
    if (I < 1.0L)
        return 0;
    int e = 1;
    while (e <= 20 && I >= kPow10[e])
        ++e;
    if (e > 20)
        e = int(std::floor(std::log10(I))) + 1;
    return e;
}

Ext truncExt(Ext X)
{
    Ext I = std::trunc(X);
    const int e = decimalExponent(I);
    const int k = std::max(1, std::min(19 - e, 19) - 4);
    if (std::fabs(X - I) >= kNearOne[k])
        I += X >= 0 ? 1.0L : -1.0L;
    return I;
}

Ext roundToWholeExt(Ext X) { return X > 0 ? truncExt(X + 0.5L) : truncExt(X - 0.5L); }

}  // namespace

int SignOf(double X) { return X >= 0 ? 1 : -1; }

double TruncEx(double X) { return double(truncExt(X)); }

double RoundToWhole(double X) { return double(roundToWholeExt(X)); }

double RoundToWholeEven(double X)
{
    const Ext t = truncExt(X);
    const int e = decimalExponent(t);
    const int k = std::max(1, std::min(19 - e, 19) - 4);
    if (std::fabs(std::fabs(Ext(X) - t) - 0.5L) < 1.0L - kNearOne[k])
        return double(std::fmod(t, 2.0L) == 0 ? t : t + (X >= 0 ? 1.0L : -1.0L));
    return double(roundToWholeExt(X));
}

double RoundEx(int Order, double X)
{
    checkOrder(Order, "RoundEx");
    if (Order == RoundHalves) {
        // Halves of the unit: the hundredths decide (0-24 down, 25-74 to the
        // half, 75-99 up); digits beyond the hundredths never keep an amount
        // unrounded.
        const int s = SignOf(X);
        const Ext hundredths = truncExt(std::fabs(Ext(X)) * 100.0L);
        const Ext whole = std::trunc(hundredths / 100.0L);
        const Ext h = hundredths - whole * 100.0L;
        Ext result = whole;
        if (h >= 75)
            result = whole + 1.0L;
        else if (h >= 25)
            result = whole + 0.5L;
        return double(s * result);
    }
    return double(fromUnits(roundToWholeExt(toUnits(X, Order)), Order));
}

double RoundDownEx(int Order, double X)
{
    checkOrder(Order, "RoundDownEx");
    return double(fromUnits(truncExt(toUnits(X, Order)), Order));
}

double RoundUpEx(int Order, double X)
{
    checkOrder(Order, "RoundUpEx");
    if (X == 0)
        return 0.0;
    const int s = X >= 0 ? 1 : -1;
    const Ext a = std::fabs(Ext(X));
    const Ext n = truncExt(toUnits(a, Order));
    const Ext d = fromUnits(n, Order);
    const int e = decimalExponent(std::trunc(d));
    const int k = std::max(-20, std::min(19 - e, 20) - 4);
    const Ext tolerance = k >= 0 ? 1.0L / kPow10[std::min(k, 20)] : kPow10[std::min(-k, 20)];
    if (std::fabs(d - a) < tolerance)
        return double(s * d);
    return double(s * fromUnits(n + 1.0L, Order));
}

}  // namespace pelorn
