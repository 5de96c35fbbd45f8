// Small OpenGL helpers shared by the renderer's passes. Every call needs a current context.
#pragma once

#include <cstddef>
#include <string>

#include "platform/render/gl.h"

namespace th::gfx {

// Shader sources are written once without a #version line, in the subset that GLSL 3.30 core
// and GLSL ES 3.00 share; the prefix of the dialect goes in front when they are compiled.
enum class GlslDialect { Core330, Es300 };
const char* glslPrefix(GlslDialect dialect);
// Of the current context: ES 3.00 in a browser or on an OpenGL ES context, 3.30 core otherwise.
GlslDialect currentDialect();

// A linked program of the two stages, compiled for the current context with `defines` (lines of
// #define) after the dialect's prefix, or 0 with the compiler's or linker's words in `error`.
GLuint link(const char* vertex, const char* fragment, std::string& error,
            const std::string& defines = "");

// A buffer offset in the form glVertexAttribPointer takes it.
const void* byteOffset(size_t bytes);

// Enables attribute `index` as `components` floats at `offset` in records of `stride` bytes of
// the bound array buffer.
void setFloatAttribute(GLuint index, int components, size_t stride, size_t offset);

}  // namespace th::gfx
