// Small OpenGL helpers shared by the renderer's passes. Every call needs a current context.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <string>

namespace th::gfx {

// A linked program of the two stages, or 0 with the compiler's or linker's words in `error`.
GLuint link(const char* vertex, const char* fragment, std::string& error);

// A buffer offset in the form glVertexAttribPointer takes it.
const void* byteOffset(size_t bytes);

// Enables attribute `index` as `components` floats at `offset` in records of `stride` bytes of
// the bound array buffer.
void setFloatAttribute(GLuint index, int components, size_t stride, size_t offset);

}  // namespace th::gfx
