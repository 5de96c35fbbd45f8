// Rendering without a visible window (screenshots, tests) and saving what was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace th::gfx {

// A framebuffer of its own, optionally multisampled. Needs a current OpenGL context for every
// call, the destructor included.
class OffscreenTarget {
  public:
    OffscreenTarget() = default;
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool create(int width, int height, int samples = 0);
    void destroy();
    void bind() const;  // the next draws go here
    // RGBA rows top to bottom, after resolving multisampling.
    std::vector<uint8_t> readPixels() const;
    // Copies the picture, resolving multisampling, into `framebuffer` (0: the window's) of the
    // same size, and leaves that bound.
    void blitTo(unsigned framebuffer) const;

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_ = 0, height_ = 0;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0;  // only when multisampled
};

// Reads the bound read framebuffer: RGBA rows top to bottom.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);

// `rgba` holds rows top to bottom, width * 4 bytes each. The file is replaced whole or left as it
// was (writeOutputFile); on failure `error`, when given, says why.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error = nullptr);

}  // namespace th::gfx
