/*
 * Catches a frame in an offscreen texture and draws it back into a target through an edge filter.
 * After one init, a frame calls begin, draws the scene and calls finish, which reads the texture
 * and the size that begin left. The texture, depth buffer and framebuffer are kept from frame to
 * frame and made again when the size changes. A GL name of 0 stands for not made, and the checks
 * in begin, destroyTarget and release go by that.
 */
#include "platform/render/edge_pass.h"

namespace th::gfx {

namespace {

// A triangle that covers the viewport, made from the vertex index alone.
const char* const kEdgeVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Four diagonal neighbours give the edge's direction from their brightness; where the contrast is
// low the pixel is kept, else two or four samples along the edge are averaged, the wider only
// when it stays within the neighbours' brightness (else it would bleed across a thin line).
const char* const kEdgeFragment = R"(
uniform sampler2D uScene;
uniform vec2 uTexel;
in vec2 vUv;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
// Unfiltered fetches for the pixel and its neighbours: a software rasteriser filters slowly.
vec3 at(ivec2 p) { return texelFetch(uScene, p, 0).rgb; }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec3 m = at(p);
    float lm = luma(m);
    float nw = luma(at(p + ivec2(-1, -1)));
    float ne = luma(at(p + ivec2(1, -1)));
    float sw = luma(at(p + ivec2(-1, 1)));
    float se = luma(at(p + ivec2(1, 1)));
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.04, hi * 0.125)) {
        fragColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, vUv - dir * (1.0 / 6.0)).rgb +
                    texture(uScene, vUv + dir * (1.0 / 6.0)).rgb);
    vec3 b = 0.5 * a + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb +
                               texture(uScene, vUv + dir * 0.5).rgb);
    float lb = luma(b);
    fragColor = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
)";

}  // namespace

bool EdgePass::init(std::string& error) {
    program_ = link(kEdgeVertex, kEdgeFragment, error);
    if (!program_) return false;
    scene_ = glGetUniformLocation(program_, "uScene");
    texel_ = glGetUniformLocation(program_, "uTexel");
    // The vertex shader works from the vertex index alone, so this array holds no attributes; a
    // core profile still refuses to draw without one bound.
    glGenVertexArrays(1, &vao_);
    return true;
}

// Deletes whichever names are set, so it also clears a half-built target. With the size back at 0
// the next begin builds anew, since it accepts positive sizes only.
void EdgePass::destroyTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
    width_ = height_ = 0;
}

void EdgePass::release() {
    destroyTarget();
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    program_ = vao_ = 0;
}

bool EdgePass::begin(int width, int height) {
    if (!program_ || width <= 0 || height <= 0) return false;
    if (width != width_ || height != height_) {
        destroyTarget();
        glGenTextures(1, &color_);
        glBindTexture(GL_TEXTURE_2D, color_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        // The filter samples between texels along an edge, hence linear. The texture has no
        // mipmaps, and the default minifying filter would leave it incomplete. Clamping keeps
        // samples at the border from wrapping round to the opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        // width_ and height_ are still 0 here, so a later begin tries again instead of binding a
        // broken framebuffer.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            destroyTarget();
            return false;
        }
        width_ = width;
        height_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
    return true;
}

void EdgePass::finish(GLuint target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    // The shader fetches texels by window coordinates, so picture and target match pixel for pixel
    // from the corner.
    glViewport(0, 0, width_, height_);
    // Depth testing could reject the triangle and blending would mix it with the target's old
    // pixels. Both are still off on return.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_);
    glUniform1i(scene_, 0);
    // One texel in texture coordinates: 800 x 400 gives 0.00125 and 0.0025. The shader limits the
    // direction to 8 texels an axis and samples at half of it, so at most 4 texels away.
    glUniform2f(texel_, 1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_));
    glBindVertexArray(vao_);
    // Indices 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), which enclose the whole
    // viewport.
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace th::gfx
