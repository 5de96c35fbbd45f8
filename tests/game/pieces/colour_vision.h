// Colour as players with the three kinds of dichromacy see it, and the CIEDE2000 difference
// between two colours, for tests that read screenshots.
#pragma once

#include <array>
#include <cmath>

namespace th::test {

// Gamma-encoded channels: they must go through toLinear before light is mixed or weighted.
struct Rgb {
    double r = 0, g = 0, b = 0;  // sRGB, 0..1
};
struct Lab {
    double L = 0, a = 0, b = 0;
};

enum class Vision { Normal, Protanopia, Deuteranopia, Tritanopia };

// A straight line near black and a power curve above it. 0.04045 / 12.92 is about 0.0031308, the
// switch point in toSrgb, so the two functions undo each other within 0..1.
inline double toLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
inline double toSrgb(double c) {
    // The matrices below have negative entries, so results can leave the range: pure blue under
    // protanopia gives red -0.204868, which becomes 0.
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// The full-severity dichromat matrices on linear RGB (Machado, Oliveira and Fernandes, 2009).
inline Rgb simulate(Rgb c, Vision v) {
    using M = std::array<double, 9>;
    // Stored row by row, one row per output channel. Each row sums to about 1, so greys stay grey.
    static const M kProtan = {0.152286, 1.052583,  -0.204868, 0.114503, 0.786281,
                              0.099216, -0.003882, -0.048116, 1.051998};
    static const M kDeutan = {0.367322, 0.860646,  -0.227968, 0.280085, 0.672501,
                              0.047413, -0.011820, 0.042940,  0.968881};
    static const M kTritan = {1.255528, -0.076749, -0.178779, -0.078411, 0.930809,
                              0.147602, 0.004733,  0.691367,  0.303900};
    // Returned before any conversion, so normal vision keeps the exact input.
    if (v == Vision::Normal) return c;
    const M& m = v == Vision::Protanopia ? kProtan : v == Vision::Deuteranopia ? kDeutan : kTritan;
    const double r = toLinear(c.r), g = toLinear(c.g), b = toLinear(c.b);
    return {toSrgb(m[0] * r + m[1] * g + m[2] * b), toSrgb(m[3] * r + m[4] * g + m[5] * b),
            toSrgb(m[6] * r + m[7] * g + m[8] * b)};
}

// sRGB to CIELAB under D65.
inline Lab toLab(Rgb c) {
    const double r = toLinear(c.r), g = toLinear(c.g), b = toLinear(c.b);
    // Dividing by the white point brings white to x = y = z = 1 (within rounding), hence L = 100
    // and a and b near 0.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) {
        // Both branches meet at the threshold: the cube root of 216/24389 is 6/29, and the line
        // gives (8 + 16) / 116, the same.
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// CIEDE2000 (Sharma, Wu and Dalal's formulation), kL = kC = kH = 1.
inline double deltaE2000(Lab p, Lab q) {
    constexpr double kPi = 3.14159265358979323846;
    auto deg = [](double rad) { return rad * 180.0 / kPi; };
    auto rad = [](double d) { return d * kPi / 180.0; };
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double cp1 = std::hypot(a1, p.b), cp2 = std::hypot(a2, q.b);
    auto hue = [&](double b, double a) {
        // Grey has no hue; the 0 is a filler that the chroma product checks below keep out of the
        // difference.
        if (a == 0 && b == 0) return 0.0;
        const double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dL = q.L - p.L, dC = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from 350 to 10 degrees, -340 becomes 20.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(rad(dh / 2));
    const double lMean = (p.L + q.L) / 2, cMean = (cp1 + cp2) / 2;
    // If either colour is grey the sum stays unhalved, which leaves the other colour's hue. For
    // 350 and 10 degrees the mean is (360 - 360) / 2 = 0, not 180.
    double hMean = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::fabs(h1 - h2) <= 180)
            hMean /= 2;
        else
            hMean = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hMean - 30)) + 0.24 * std::cos(rad(2 * hMean)) +
                     0.32 * std::cos(rad(3 * hMean + 6)) - 0.20 * std::cos(rad(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cMeanP7 = std::pow(cMean, 7);
    const double rc = 2 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sc = 1 + 0.045 * cMean, sh = 1 + 0.015 * cMean * t;
    // Links chroma and hue differences around hue 275, where dTheta peaks at 30 degrees; far from
    // it the term fades to 0.
    const double rt = -std::sin(rad(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dC / sc) * (dH / sh));
}

}  // namespace th::test
