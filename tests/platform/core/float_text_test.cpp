/*
 * Checks that floats are written in the fewest digits that read back as the same float. A table of
 * fixed values holds on any platform. Where the standard library can format floats itself, a large
 * sample of values, built from bit patterns, powers and plain decimals, is also formatted both
 * ways and the texts are compared.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/float_text.h"

namespace th {
namespace {

// The shorter of plain and exponent notation wins, and a tie goes to plain: 100000 becomes 1e+05
// (5 characters against 6), while 0.001 stays, since 1e-03 is just as long.
TEST(FloatText, WritesTheShortestFormOfKnownValues) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {-0.0f, "-0"},
        {0.0f, "0"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {100000.0f, "1e+05"},
        {123456.0f, "123456"},
        {0.00001f, "1e-05"},
        {0.0001f, "1e-04"},
        {0.001f, "0.001"},
        {1.0e10f, "1e+10"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
        {1.17549435e-38f, "1.1754944e-38"},
        {1.0e-45f, "1e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortestText(c.value), c.text) << c.text;
    // Widening 0.1f directly would give about 0.10000000149; the value expected is the double that
    // the text 0.1 stands for.
    EXPECT_EQ(shortestValue(0.1f), 0.1);
    EXPECT_EQ(shortestValue(-3.0f), -3.0);
}

#if defined(__cpp_lib_to_chars)
// The standard library's float overload is the reference where it exists.
float fromBits(std::uint32_t bits) {
    // Copying the bytes is the defined way to reinterpret bits; a pointer cast would break the
    // aliasing rules.
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// to_chars writes no terminating zero, so the string ends at the pointer it returns.
std::string reference(float f) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, f).ptr);
}

// The stride's counter has 64 bits because a 32-bit one could not pass 0xffffffff and the loop
// would not end.
std::vector<float> sampleFloats() {
    std::vector<float> out;
    // A stride through every bit pattern: subnormals, normals of every exponent, both signs.
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 16411)
        out.push_back(fromBits(static_cast<std::uint32_t>(bits)));
    // The stride steps over the smallest subnormals, so these are added one by one.
    for (std::uint32_t bits = 1; bits < 2000; ++bits) out.push_back(fromBits(bits));
    const float kMax = std::numeric_limits<float>::max();
    for (float f : {kMax, std::nextafter(kMax, 0.0f), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min(), -0.0f})
        out.push_back(f);
    // Powers of ten and of two, with their neighbours on both sides.
    for (int e = -45; e <= 38; ++e) {
        const float p = std::strtof(("1e" + std::to_string(e)).c_str(), nullptr);
        for (float f : {p, std::nextafter(p, 0.0f), std::nextafter(p, kMax)}) out.push_back(f);
    }
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        for (float f : {p, std::nextafter(p, 0.0f), std::nextafter(p, kMax)}) out.push_back(f);
    }
    // Whole numbers and thousandths cover the range where plain and exponent notation compete.
    for (int i = -1000; i <= 70000; ++i) out.push_back(static_cast<float>(i));
    for (int i = 1; i <= 30000; ++i) out.push_back(static_cast<float>(i) / 1000.0f);
    return out;
}

TEST(FloatText, MatchesStdToChars) {
    int mismatches = 0;
    for (float f : sampleFloats()) {
        // The stride also yields NaN patterns with the sign bit set, whose text may differ between
        // libraries; the table covers the plain NaN.
        if (std::isnan(f)) continue;
        const std::string want = reference(f);
        const std::string got = shortestText(f);
        // Mismatches past the twentieth are still counted but not printed, so a broken formatter
        // doesn't flood the output.
        if (got != want && ++mismatches <= 20) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            ADD_FAILURE() << "bits 0x" << std::hex << bits << ": " << got << " instead of " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}
#endif

}  // namespace
}  // namespace th
