// The one OpenGL include of the renderer and the window: desktop OpenGL 3.3 core through epoxy,
// or OpenGL ES 3.00 (WebGL2) when built with emscripten.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
