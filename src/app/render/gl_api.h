#pragma once

// OpenGL 3.3 core entry points for this folder's .cpp files only; Mesa's libraries export
// them directly, so no loader is needed.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

namespace colony::render {

// Logs any pending GL errors with the place they were found (debug builds only).
#ifndef NDEBUG
void check_gl(const char* where);
#else
inline void check_gl(const char*) {}
#endif

}  // namespace colony::render
