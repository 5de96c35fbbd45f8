#include "platform/render/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

// The reader's own distances, as the reference for the atlas's faster ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace th::gfx {
namespace {

// Malformed input costs one U+FFFD per byte, not per sequence, and decoding goes on at the next
// byte: E2 82 followed by z gives two replacements and then the z itself.
TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        const char* text;
        std::u32string expected;
    };
    // The literal with FF is split before the b because a hex escape takes in every hex digit
    // after it, and b is one.
    const Case cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA7\xC4\x9F\xC4\xB1\xC4\xB0\xC3\xB6\xC5\x9F\xC3\xBC", U"çğıİöşü"},
        {"\xE2\x82\xAC!", U"€!"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a\xFF"
         "b",
         U"a\uFFFDb"},                                      // not a lead byte
        {"\xC3", U"\uFFFD"},                                // cut short at the end
        {"\xE2\x82z", U"\uFFFD\uFFFDz"},                    // cut short before another character
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.text), c.expected) << c.text;
}

class FontTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        font_ = new Font;
        ASSERT_TRUE(font_->load(TENHEAP_FONT_FILE));
    }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }

    // Bounds of all the quads of `text` laid out at size 1.
    static std::pair<Vec2, Vec2> ink(std::string_view text, TextAlign align = TextAlign::Left,
                                     TextVAlign valign = TextVAlign::Baseline) {
        // The bounds start inside out so that the first quad sets both corners. Text without quads
        // would return them unchanged, so callers pass visible characters.
        Vec2 lo(1e9f), hi(-1e9f);
        for (const GlyphQuad& q : font_->layout(text, 1.0f, align, valign)) {
            lo = glm::min(lo, q.min);
            hi = glm::max(hi, q.max);
        }
        return {lo, hi};
    }

    static Font* font_;
};

Font* FontTest::font_ = nullptr;

TEST_F(FontTest, LoadFailsForMissingFile) {
    Font f;
    EXPECT_FALSE(f.load("/nonexistent/font.ttf"));
    EXPECT_FALSE(f.loaded());
    EXPECT_TRUE(f.layout("abc", 10.0f, TextAlign::Left, TextVAlign::Baseline).empty());
}

// Baked a few glyphs at a time (steps that do not divide the glyphs, or stop half-way and leave
// the rest to finish()), the font is the one load() makes; a file that cannot be read gives none.
TEST_F(FontTest, ABakeInStepsMakesTheFontThatLoadMakes) {
    for (const size_t glyphs : {size_t{7}, size_t{50}, size_t{1000}}) {
        for (const bool finishEarly : {false, true}) {
            FontBake bake;
            ASSERT_TRUE(bake.begin(TENHEAP_FONT_FILE));
            int steps = 0;
            while (!bake.step(glyphs) && !(finishEarly && steps == 1)) ++steps;
            const Font font = bake.finish();
            ASSERT_TRUE(font.loaded()) << glyphs;
            EXPECT_EQ(font.atlasHeight(), font_->atlasHeight()) << glyphs;
            EXPECT_TRUE(font.atlas() == font_->atlas()) << glyphs << " glyphs a step";
            const std::string text = "Seviye 12: ĞÜŞİÖÇ, ten!";
            const auto a = font.layout(text, 20.0f, TextAlign::Center, TextVAlign::Middle);
            const auto b = font_->layout(text, 20.0f, TextAlign::Center, TextVAlign::Middle);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].min, b[i].min);
                EXPECT_EQ(a[i].uvTopLeft, b[i].uvTopLeft);
            }
        }
    }
    FontBake missing;
    EXPECT_FALSE(missing.begin("/nonexistent/font.ttf"));
    EXPECT_TRUE(missing.step(10));
    EXPECT_FALSE(missing.finish().loaded());
}

// Every glyph's texels are the TrueType reader's signed distances to the bit: those that the
// atlas computes sooner pass over lines and curves too far away to matter, never a near one.
TEST_F(FontTest, TheAtlasHoldsTheReadersDistancesForEveryGlyph) {
    std::ifstream in(TENHEAP_FONT_FILE, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), {});
    stbtt_fontinfo info{};
    ASSERT_TRUE(stbtt_InitFont(&info, file.data(), 0));
    const float texelsPerEm = font_->texelsPerEm();
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, texelsPerEm);
    // The atlas's encoding: 15 a texel, the edge moved 1.6 texels out, 8 texels of room.
    const auto onEdge = static_cast<unsigned char>(128.0f + 1.6f * kSdfUnitsPerTexel);
    const int w = font_->atlasWidth(), h = font_->atlasHeight();
    const std::vector<uint8_t>& atlas = font_->atlas();
    int checked = 0;
    for (char32_t c : std::u32string(U"!#%&0123456789?@ABGQRSWagjkqswxyzçĞıİöŞü{}~€…")) {
        SCOPED_TRACE(static_cast<int>(c));
        std::string text;
        if (c < 0x80) {
            text = static_cast<char>(c);
        } else {  // UTF-8 of a character under U+10000
            if (c < 0x800) {
                text += static_cast<char>(0xC0 | (c >> 6));
            } else {
                text += static_cast<char>(0xE0 | (c >> 12));
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
        const auto quads = font_->layout(text, 1.0f, TextAlign::Left, TextVAlign::Baseline);
        ASSERT_EQ(quads.size(), 1u);
        int rw = 0, rh = 0, xoff = 0, yoff = 0;
        unsigned char* ref = stbtt_GetGlyphSDF(&info, scale, stbtt_FindGlyphIndex(&info, c), 8,
                                               onEdge, kSdfUnitsPerTexel, &rw, &rh, &xoff, &yoff);
        ASSERT_NE(ref, nullptr);
        const int x0 = static_cast<int>(std::lround(quads[0].uvTopLeft.x * w));
        const int y0 = static_cast<int>(std::lround(quads[0].uvTopLeft.y * h));
        EXPECT_EQ(static_cast<int>(std::lround(quads[0].uvBottomRight.x * w)) - x0, rw);
        EXPECT_EQ(static_cast<int>(std::lround(quads[0].uvBottomRight.y * h)) - y0, rh);
        int differ = 0;
        for (int y = 0; y < rh; ++y) {
            for (int x = 0; x < rw; ++x) {
                differ += atlas[static_cast<size_t>((y0 + y) * w + x0 + x)] != ref[y * rw + x];
            }
        }
        EXPECT_EQ(differ, 0) << "of " << rw * rh << " texels";
        stbtt_FreeSDF(ref, nullptr);
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

TEST_F(FontTest, HasEveryAsciiAndTurkishLetter) {
    // Starts after the space (32) and stops before the delete character (127).
    for (char32_t c = 33; c < 127; ++c) EXPECT_TRUE(font_->hasGlyph(c)) << static_cast<int>(c);
    // Iterating over the bare literal would also visit its terminating zero; the string leaves it
    // out.
    for (char32_t c : std::u32string(U"çÇğĞıİöÖşŞüÜ"))
        EXPECT_TRUE(font_->hasGlyph(c)) << static_cast<int>(c);
    // One quad per visible character; spaces take room but draw nothing.
    EXPECT_EQ(font_->layout("Çığ düşü", 20.0f, TextAlign::Left, TextVAlign::Baseline).size(), 7u);
}

TEST_F(FontTest, TurkishLettersShowTheirMarks) {
    // Cedillas hang below the base letter, breves, dots and umlauts stand above it, and the
    // dotless i is shorter than i.
    struct Case {
        const char* marked;
        const char* base;
        bool below;
    };
    const Case cases[] = {{"ç", "c", true},  {"Ç", "C", true},  {"ş", "s", true},
                          {"Ş", "S", true},  {"ğ", "g", false}, {"Ğ", "G", false},
                          {"ö", "o", false}, {"Ö", "O", false}, {"ü", "u", false},
                          {"Ü", "U", false}, {"İ", "I", false}, {"i", "ı", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        const auto [markedLo, markedHi] = ink(c.marked);
        const auto [baseLo, baseHi] = ink(c.base);
        // y grows upward, so a mark below lowers the minimum and one above raises the maximum. The
        // 0.1 is a tenth of the font size, as the bounds are taken at size 1.
        if (c.below) {
            EXPECT_LT(markedLo.y, baseLo.y - 0.1f);
        } else {
            EXPECT_GT(markedHi.y, baseHi.y + 0.1f);
        }
    }
}

TEST_F(FontTest, AlignsAboutTheAnchor) {
    const float width = font_->measure("Level 12", 1.0f).x;
    ASSERT_GT(width, 3.0f);
    const auto [leftLo, leftHi] = ink("Level 12", TextAlign::Left);
    const auto [centerLo, centerHi] = ink("Level 12", TextAlign::Center);
    const auto [rightLo, rightHi] = ink("Level 12", TextAlign::Right);
    EXPECT_NEAR(leftLo.x, 0.0f, 0.15f);
    // The sum of the two edges is twice the centre, so this allows the text to sit 0.075 off the
    // anchor.
    EXPECT_NEAR(centerLo.x + centerHi.x, 0.0f, 0.15f);
    EXPECT_NEAR(rightHi.x, 0.0f, 0.15f);
    EXPECT_NEAR(leftHi.x - leftLo.x, rightHi.x - rightLo.x, 1e-4f);
    // Middle centres capitals and digits on the anchor, one line or several.
    const auto [midLo, midHi] = ink("H10", TextAlign::Left, TextVAlign::Middle);
    EXPECT_NEAR(midLo.y + midHi.y, 0.0f, 0.03f);
    const auto [oneLo, oneHi] = ink("H", TextAlign::Left, TextVAlign::Middle);
    const auto [twoLo, twoHi] = ink("H\nH", TextAlign::Left, TextVAlign::Middle);
    EXPECT_NEAR(twoLo.y + twoHi.y, 0.0f, 0.03f);
    // From the foot of the lower H to the top of the upper one is one line step plus the height of
    // a single H.
    EXPECT_NEAR(twoHi.y - twoLo.y, font_->lineHeight(1.0f) + (oneHi.y - oneLo.y), 0.01f);
}

TEST_F(FontTest, MeasuresScalesAndWraps) {
    const Vec2 one = font_->measure("Seviye 3", 32.0f);
    const Vec2 two = font_->measure("Seviye 3", 64.0f);
    EXPECT_NEAR(two.x, one.x * 2.0f, 1e-3f);
    EXPECT_NEAR(two.y, one.y * 2.0f, 1e-3f);
    EXPECT_NEAR(font_->measure("a\nb\nc", 10.0f).y, 3.0f * font_->lineHeight(10.0f), 1e-3f);

    const std::string text = "tap two pieces that add up to ten";
    // The extra unit keeps rounding from pushing "pieces" to the next line. The three lines
    // expected below are "tap two pieces", "that add up to" and "ten".
    const float wrap = font_->measure("tap two pieces", 30.0f).x + 1.0f;
    const Vec2 wrapped = font_->measure(text, 30.0f, wrap);
    EXPECT_LE(wrapped.x, wrap);
    EXPECT_NEAR(wrapped.y, 3.0f * font_->lineHeight(30.0f), 1e-3f);
    // A word longer than the width stays whole on its own line.
    EXPECT_NEAR(font_->measure("unbreakable", 30.0f, 10.0f).y, font_->lineHeight(30.0f), 1e-3f);
}

TEST_F(FontTest, DrawsUnknownCharactersAsAReplacement) {
    // Well-formed UTF-8 for U+6F22, so the replacement has to come from the layout and not from
    // the decoder.
    const auto quads = font_->layout("\xE6\xBC\xA2", 16.0f, TextAlign::Left, TextVAlign::Baseline);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_GT(quads[0].max.x - quads[0].min.x, 1.0f);
}

}  // namespace
}  // namespace th::gfx
