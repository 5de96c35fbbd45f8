/*
 * Builds linked GL programs from bare shader sources and describes float vertex attributes. link
 * passes each stage through compile, which puts the current context's dialect prefix and the
 * caller's defines in front of the source. Any failed step deletes the GL objects made so far,
 * puts the driver's log in `error` and returns 0, so a caller has a single value to test.
 */
#include "platform/render/gl_program.h"

#include <array>

namespace th::gfx {

namespace {

GLuint compile(GLenum type, const char* source, const std::string& defines, std::string& error) {
    const GLuint s = glCreateShader(type);
    // GLSL wants #version ahead of everything but blanks and comments, so the prefix leads; the
    // defines follow it so that the source can test them.
    const std::array<const char*, 3> parts = {glslPrefix(currentDialect()), defines.c_str(),
                                              source};
    glShaderSource(s, static_cast<GLsizei>(parts.size()), parts.data(), nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 4096> log{};
        glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("shader compile failed: ") + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

const char* glslPrefix(GlslDialect dialect) {
    if (dialect == GlslDialect::Core330) return "#version 330 core\n";
    // ES has no default precision for floats in fragment shaders nor for shadow samplers, and
    // lowp samplers would cut the glyph distances short.
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
}

GlslDialect currentDialect() {
#ifdef __EMSCRIPTEN__
    return GlslDialect::Es300;
#else
    return epoxy_is_desktop_gl() ? GlslDialect::Core330 : GlslDialect::Es300;
#endif
}

GLuint link(const char* vertex, const char* fragment, std::string& error,
            const std::string& defines) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, defines, error);
    // Skipped when the vertex stage fails, so `error` keeps that stage's log and fs == 0 stands
    // for either failure.
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, defines, error) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked here and goes away with the program, so the failure path
    // below has just the program to delete.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 4096> log{};
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("shader link failed: ") + log.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

const void* byteOffset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

void setFloatAttribute(GLuint index, int components, size_t stride, size_t offset) {
    glEnableVertexAttribArray(index);
    // This records the array buffer bound now in the bound vertex array object, so both must be
    // bound before the call.
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          byteOffset(offset));
}

}  // namespace th::gfx
