#pragma once

// OpenGL entry points for this folder's .cpp files only. The renderer is written for
// OpenGL 3.3 core; the web build runs it on WebGL 2 (OpenGL ES 3.0), and the few
// differences between the two stay behind COLONY_GL_ES in this header and gl_api.cpp.
#ifdef __EMSCRIPTEN__
#define COLONY_GL_ES 1
#include <GLES3/gl3.h>
#else
// Mesa's libraries export the core entry points directly, so no loader is needed.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif

namespace colony::render {

// The version line of the shading language this context takes, for the UI layer.
#ifdef COLONY_GL_ES
inline constexpr const char* kGlslVersion = "#version 300 es";
#else
inline constexpr const char* kGlslVersion = "#version 330 core";
#endif

// The pixel type named when a GL_DEPTH_COMPONENT24 texture is made: OpenGL ES takes
// only the one that matches the format.
#ifdef COLONY_GL_ES
inline constexpr GLenum kDepth24Type = GL_UNSIGNED_INT;
#else
inline constexpr GLenum kDepth24Type = GL_FLOAT;
#endif

// glShaderSource for a shader written as "#version 330 core": on OpenGL ES its first
// line becomes GLSL ES 3.00 with the precisions that core profile leaves implicit.
void set_shader_source(GLuint shader, const char* source);

#ifdef COLONY_GL_ES
// OpenGL ES 3.0 has only the plural form.
inline void glDrawBuffer(GLenum buffer) { glDrawBuffers(1, &buffer); }
// Nor base vertices. The UI's only caller passes ImGui's vertex offsets, which stay 0
// on ES: ImGui's OpenGL ES 3 back end does not take on RendererHasVtxOffset.
inline void glDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint) {
  glDrawElements(mode, count, type, indices);
}
#endif

// Logs any pending GL errors with the place they were found (debug builds only).
#ifndef NDEBUG
void check_gl(const char* where);
#else
inline void check_gl(const char*) {}
#endif

}  // namespace colony::render
