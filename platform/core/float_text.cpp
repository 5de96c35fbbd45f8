#include "platform/core/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace th {

#if defined(__cpp_lib_to_chars)

std::string shortestText(float f) {
    if (std::isnan(f)) return std::signbit(f) ? "-nan" : "nan";
    // The library's own where it has the float overload: the search below costs ten of its calls
    // to printf and strtof for each number, and the driver writes thousands of numbers a second.
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, f).ptr);
}

#else

namespace {

// The decimal `digits` * 10^`exponent`.
struct Decimal {
    std::int64_t digits = 0;
    int exponent = 0;
};

Decimal trimmed(Decimal d) {
    while (d.digits != 0 && d.digits % 10 == 0) {
        d.digits /= 10;
        ++d.exponent;
    }
    return d;
}

// printf's correctly rounded `precision` significant digits of `f`.
Decimal nearest(float f, int precision) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(f));
    Decimal d;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.') d.digits = d.digits * 10 + (*p - '0');
    d.exponent = std::atoi(p + 1) - (precision - 1);
    return d;
}

std::string text(Decimal d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%llde%d", static_cast<long long>(d.digits), d.exponent);
    return buf;
}

// Read as a float, not through a double, which would round twice.
bool readsBack(Decimal d, float f) {
    return std::strtof(text(d).c_str(), nullptr) == f;
}

// The fewest significant digits that read back as `f` (positive, finite, not zero), and of
// those the decimal nearest to it. Where f is a power of two its lower neighbour lies closer
// than its upper one, so the nearest decimal of a length may miss while the next one up reads
// back: that one is tried too.
Decimal shortestDecimal(float f) {
    for (int precision = 1;; ++precision) {
        const Decimal near = nearest(f, precision);
        if (readsBack(near, f)) return trimmed(near);
        Decimal other = near;
        other.digits += std::strtod(text(near).c_str(), nullptr) < f ? 1 : -1;
        if (readsBack(other, f)) return trimmed(other);
    }
}

}  // namespace

std::string shortestText(float f) {
    if (std::isnan(f)) return std::signbit(f) ? "-nan" : "nan";
    std::string sign = std::signbit(f) ? "-" : "";
    if (std::isinf(f)) return sign + "inf";
    if (f == 0.0f) return sign + "0";

    const Decimal d = shortestDecimal(std::fabs(f));
    const std::string digits = std::to_string(d.digits);
    const int n = static_cast<int>(digits.size());
    const int sciExponent = d.exponent + n - 1;

    std::string sci = digits.substr(0, 1);
    if (n > 1) sci += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", sciExponent < 0 ? '-' : '+', std::abs(sciExponent));
    sci += exp;

    std::string fixed;
    if (d.exponent >= 0) {
        // An integral value is written exactly, as printf's %.0f would.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::fabs(f)));
        fixed = buf;
    } else if (sciExponent >= 0) {
        fixed = digits.substr(0, sciExponent + 1) + "." + digits.substr(sciExponent + 1);
    } else {
        fixed = "0." + std::string(-sciExponent - 1, '0') + digits;
    }
    return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

#endif

double shortestValue(float f) {
    if (!std::isfinite(f)) return f;
    return std::strtod(shortestText(f).c_str(), nullptr);
}

}  // namespace th
