// Reading back a screenshot the game wrote, for the tests that look at what was drawn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "platform/core/math.h"

namespace th::test {

using Rgb = glm::vec3;  // 0..255

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    static std::optional<Png> load(const std::filesystem::path& file) {
        int w = 0, h = 0, n = 0;
        uint8_t* data = stbi_load(file.c_str(), &w, &h, &n, 4);
        if (!data) return std::nullopt;
        Png p{w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * h * 4)};
        stbi_image_free(data);
        return p;
    }
    // (x, y) from the bottom-left, as screen points are.
    Rgb at(Vec2 p) const {
        const int x = std::clamp(static_cast<int>(p.x), 0, width - 1);
        const int y = std::clamp(height - 1 - static_cast<int>(p.y), 0, height - 1);
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

}  // namespace th::test
