/*
 * Renders into renderbuffers instead of a window and brings the pixels back as RGBA bytes, top row
 * first, which can then be encoded as a PNG. A target must be created before drawing; with samples
 * above zero it also holds a single-sample framebuffer into which colour is resolved before
 * reading. Reading and creating put the caller's framebuffer binding back, while binding and
 * blitting leave their own in place. The GL calls need a current context.
 */
#include "platform/render/offscreen.h"

#include "platform/render/gl.h"

#include <algorithm>

#include "platform/core/output_file.h"

// The only definition of the PNG writer; static so that no other library can clash with it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace th::gfx {

namespace {

// Leaves the new renderbuffer bound; create() clears that binding once its attachments are made.
GLuint makeRenderbuffer(GLenum format, int width, int height, int samples) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
    return rb;
}

}  // namespace

OffscreenTarget::~OffscreenTarget() {
    destroy();
}

// Can be called again to resize, since the old objects go first. That happens before the binding
// is queried, because deleting a bound framebuffer resets the binding to 0 and a name saved
// earlier would be stale. On failure the target ends up empty, with size 0.
bool OffscreenTarget::create(int width, int height, int samples) {
    destroy();
    if (width <= 0 || height <= 0) return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    width_ = width;
    height_ = height;
    color_ = makeRenderbuffer(GL_RGBA8, width, height, samples);
    depth_ = makeRenderbuffer(GL_DEPTH24_STENCIL8, width, height, samples);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 0) {
        // glReadPixels cannot read a multisampled framebuffer, so readPixels() needs this copy. It
        // has no depth because only colour is resolved.
        resolveColor_ = makeRenderbuffer(GL_RGBA8, width, height, 0);
        glGenFramebuffers(1, &resolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolveColor_);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!ok) destroy();
    return ok;
}

// Zeroed names make a repeated call harmless, and a target that was never created makes no GL call
// here.
void OffscreenTarget::destroy() {
    for (unsigned* fb : {&fbo_, &resolveFbo_}) {
        if (*fb) glDeleteFramebuffers(1, fb);
        *fb = 0;
    }
    for (unsigned* rb : {&color_, &depth_, &resolveColor_}) {
        if (*rb) glDeleteRenderbuffers(1, rb);
        *rb = 0;
    }
    width_ = height_ = 0;
}

void OffscreenTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
}

std::vector<uint8_t> OffscreenTarget::readPixels() const {
    if (!fbo_) return {};
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (resolveFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        // Resolving samples requires source and destination rectangles of the same size.
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    }
    std::vector<uint8_t> pixels = gfx::readPixels(0, 0, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return pixels;
}

// Copies colour at the same size into the lower left corner of the destination, which stays bound
// for both reading and drawing.
void OffscreenTarget::blitTo(unsigned framebuffer) const {
    if (!fbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(row * static_cast<size_t>(height));
    // Rows must be tightly packed to fit the buffer: with an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL returns the bottom row first.
    for (size_t top = 0, bottom = static_cast<size_t>(height) - 1; top < bottom; ++top, --bottom) {
        // With five rows, 0 swaps with 4 and 1 with 3, and row 2 stays put.
        std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(top * row),
                         pixels.begin() + static_cast<ptrdiff_t>((top + 1) * row),
                         pixels.begin() + static_cast<ptrdiff_t>(bottom * row));
    }
    return pixels;
}

// Expects tightly packed rows, top first, as readPixels() returns them; a 2 x 2 image needs at
// least 16 bytes. The error text is set only on failure, and the pointer may be null.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error) {
    std::string why;
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        why = "no image to write";
    } else {
        // Encoded in memory first: the encoder's own writes go unchecked.
        std::string png;
        // The encoder may hand over its output in several pieces, so each is appended.
        const auto append = [](void* to, void* data, int size) {
            static_cast<std::string*>(to)->append(static_cast<const char*>(data),
                                                  static_cast<size_t>(size));
        };
        if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4))
            why = "the PNG could not be encoded";
        else if (writeOutputFile(path, png, why))
            return true;
    }
    if (error) *error = why;
    return false;
}

}  // namespace th::gfx
