/*
 * Bakes the sprite atlas and inspects its texels directly. One test compares an atlas filled in
 * steps with one baked in a single call. The other cuts each cell into a mask of inside and
 * outside texels, then checks that the shape keeps off the border, has a sensible size and differs
 * from the other shapes.
 */
#include "platform/render/sprites.h"

#include <gtest/gtest.h>

namespace th::gfx {
namespace {

// Texels of one sprite cell that are inside the shape.
std::vector<bool> mask(const SpriteAtlas& atlas, int index) {
    // The cell's top left corner comes from the same UV lookup that gives the sprite its texture
    // coordinates, scaled back to texels.
    const Vec4 uv = spriteUv(atlas, index);
    const int x0 = static_cast<int>(uv.x * static_cast<float>(atlas.width));
    const int y0 = static_cast<int>(uv.y * static_cast<float>(atlas.height));
    std::vector<bool> out;
    // Rows go in one after another, so texel (x, y) of the cell ends up at y * cell + x.
    for (int y = 0; y < atlas.cell; ++y) {
        for (int x = 0; x < atlas.cell; ++x) {
            out.push_back(atlas.texels[static_cast<size_t>((y0 + y) * atlas.width + x0 + x)] > 128);
        }
    }
    return out;
}

// Baked a few at a time into an empty atlas, the sprites are those baked at once; steps past the
// end draw nothing.
TEST(Sprites, ABakeInStepsMakesTheSameAtlas) {
    const SpriteAtlas whole = bakeSpriteAtlas(32);
    SpriteAtlas stepped = emptySpriteAtlas(32);
    ASSERT_EQ(stepped.texels.size(), whole.texels.size());
    // Runs past the count on purpose: with 18 sprites, first goes 0, 3, ... 21, and the calls at
    // 18 and 21 have nothing left to bake.
    for (size_t first = 0; first < spriteCount() + 5; first += 3) bakeSprites(stepped, first, 3);
    EXPECT_TRUE(stepped.texels == whole.texels);
}

TEST(Sprites, EveryNamedSpriteIsADistinctShapeInsideItsCell) {
    const SpriteAtlas atlas = bakeSpriteAtlas(64);
    ASSERT_EQ(atlas.texels.size(), static_cast<size_t>(atlas.width * atlas.height));
    for (const char* name :
         {"ring", "diamond", "star", "heart", "lock", "chest", "magnet", "snowflake", "coin",
          "clock", "check", "cross", "pause", "play", "gear", "arrow", "hand", "chevron"}) {
        EXPECT_GE(spriteIndex(name), 0) << name;
    }
    EXPECT_EQ(spriteIndex("no such sprite"), -1);
    EXPECT_EQ(spriteIndex(""), -1);

    std::vector<std::vector<bool>> masks;
    const int cell = atlas.cell;
    for (size_t i = 0; i < spriteNames().size(); ++i) {
        SCOPED_TRACE(spriteNames()[i]);
        masks.push_back(mask(atlas, static_cast<int>(i)));
        const std::vector<bool>& m = masks.back();
        int inside = 0, onBorder = 0;
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                const bool in = m[static_cast<size_t>(y * cell + x)];
                inside += in ? 1 : 0;
                if (x == 0 || y == 0 || x == cell - 1 || y == cell - 1) onBorder += in ? 1 : 0;
            }
        }
        // Shapes keep off the cell's edge so that filtering never mixes in a neighbour.
        EXPECT_EQ(onBorder, 0);
        // Rejects blank and solid cells: for a cell of 64, between 410 and 3685 of its 4096 texels
        // must be inside.
        EXPECT_GT(inside, cell * cell / 10);
        EXPECT_LT(inside, cell * cell * 9 / 10);
    }
    for (size_t a = 0; a < masks.size(); ++a) {
        for (size_t b = a + 1; b < masks.size(); ++b) {
            int differ = 0;
            for (size_t i = 0; i < masks[a].size(); ++i)
                differ += masks[a][i] != masks[b][i] ? 1 : 0;
            // More than a twentieth of the cell must differ, which is at least 205 texels for a
            // cell of 64.
            EXPECT_GT(differ, cell * cell / 20) << spriteNames()[a] << " vs " << spriteNames()[b];
        }
    }
}

}  // namespace
}  // namespace th::gfx
