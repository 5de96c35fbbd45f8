/*
 * Draws all debug lines of a frame with one call. init records the vertex layout in a vertex array
 * object, and draw turns each line into two vertices of the same colour, refills the buffer and
 * draws them. draw relies on an init that succeeded, and leaves depth testing and blending as the
 * caller set them.
 */
#include "platform/render/line_pass.h"

#include <cstddef>

#include "platform/render/renderer.h"
#include "platform/render/shaders.h"

namespace th::gfx {

bool LinePass::init(std::string& error) {
    program_ = link(kLineVertex, kLineFragment, error);
    if (!program_) return false;
    matrix_ = glGetUniformLocation(program_, "uMatrix");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    setFloatAttribute(0, 3, sizeof(LineVertex), offsetof(LineVertex, pos));
    setFloatAttribute(1, 4, sizeof(LineVertex), offsetof(LineVertex, color));
    glBindVertexArray(0);
    return true;
}

void LinePass::release() {
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    // Zeroed names make a second release do nothing.
    program_ = vao_ = vbo_ = 0;
}

void LinePass::draw(const RenderList& list, const Mat4& viewProj, RenderStats& stats) {
    if (list.debugLines.empty()) return;
    vertices_.clear();
    for (const DebugLine& l : list.debugLines) {
        vertices_.push_back({l.from, l.color});
        vertices_.push_back({l.to, l.color});
    }
    glUseProgram(program_);
    glUniformMatrix4fv(matrix_, 1, GL_FALSE, &viewProj[0][0]);
    glBindVertexArray(vao_);
    // The array buffer binding is not part of the vertex array object, so the upload has to bind
    // it itself.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(LineVertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices_.size()));
    ++stats.drawCalls;
}

}  // namespace th::gfx
