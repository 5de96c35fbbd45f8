// Built-in UI sprites: shapes drawn procedurally as signed distances into one atlas, with the
// font atlas's encoding (see font.h), so that they stay sharp at any size. "", "rounded" and
// "circle" are drawn by the renderer directly and have no atlas cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace th::gfx {

struct SpriteAtlas {
    int width = 0, height = 0;
    int cell = 0;                 // texels per sprite cell side
    std::vector<uint8_t> texels;  // one byte per texel, rows top to bottom
};

// Atlas sprites in index order.
const std::vector<std::string>& spriteNames();
// Index in spriteNames(), or -1.
int spriteIndex(std::string_view name);
SpriteAtlas bakeSpriteAtlas(int cell = 128);
// The same in steps, for a host that spreads its start over frames: the atlas with no sprite in
// it yet, then the sprites [first, first + count) drawn into it.
SpriteAtlas emptySpriteAtlas(int cell = 128);
size_t spriteCount();
void bakeSprites(SpriteAtlas& atlas, size_t first, size_t count);
// The sprite's cell as (u0, v0, u1, v1), v0 at the top.
Vec4 spriteUv(const SpriteAtlas& atlas, int index);

}  // namespace th::gfx
