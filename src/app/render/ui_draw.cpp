/*
 * Draws ImGui's finished draw lists with two GL programs that share a vertex shader: one samples a
 * texture, the other outputs the vertex colour alone. The constructor builds the programs and one
 * vertex layout; each draw then refills the same two buffers list by list and splits every command
 * into runs that suit one program or the other. The GL context must be current from construction
 * to destruction, and ImGui must have rendered its frame before draw is called.
 */
#include "app/render/ui_draw.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <imgui.h>

#include "app/render/gl_api.h"

namespace colony::render {
namespace {

constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

constexpr const char* kTexturedFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = v_color * texture(u_texture, v_uv); }
)";

// For triangles whose corners all sit on the font atlas's white pixel: sampling would only
// multiply the colour by one, so the lookup is left out.
constexpr const char* kFlatFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// Compiles the shared vertex shader afresh with the given fragment shader and links the two. The
// name is used only in the messages of the std::runtime_error thrown on failure.
GLuint build_program(const char* fragment, const char* name) {
  auto compile = [&](GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    set_shader_source(shader, source);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      std::array<char, 2048> log{};
      glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
      glDeleteShader(shader);
      throw std::runtime_error(std::string("UI: the ") + name + " shader does not compile: " + log.data());
    }
    return shader;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // GL only marks an attached shader for deletion, so these go when the program does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(program);
    throw std::runtime_error(std::string("UI: the ") + name + " shaders do not link");
  }
  return program;
}

}  // namespace

// The vertex array is bound before the index buffer because it records that binding, and the
// vertex buffer before the attribute pointers because each pointer captures the buffer bound at
// that moment.
UiDraw::UiDraw() {
  textured_ = build_program(kTexturedFragment, "textured");
  flat_ = build_program(kFlatFragment, "flat");
  textured_projection_ = glGetUniformLocation(textured_, "u_projection");
  textured_sampler_ = glGetUniformLocation(textured_, "u_texture");
  flat_projection_ = glGetUniformLocation(flat_, "u_projection");
  glGenVertexArrays(1, &vertex_array_);
  glGenBuffers(1, &vertex_buffer_);
  glGenBuffers(1, &index_buffer_);
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  // The colour is four packed bytes; GL_TRUE scales them so that 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  glBindVertexArray(0);
  check_gl("creating the UI's drawing");
}

UiDraw::~UiDraw() {
  glDeleteBuffers(1, &index_buffer_);
  glDeleteBuffers(1, &vertex_buffer_);
  glDeleteVertexArrays(1, &vertex_array_);
  glDeleteProgram(flat_);
  glDeleteProgram(textured_);
}

// Leaves culling, depth test and stencil test off, as well as blending and scissoring, so whatever
// is drawn next must enable what it needs.
void UiDraw::draw(glm::ivec2 framebuffer) {
  const ImDrawData* data = ImGui::GetDrawData();
  // Returns before touching any GL state when there is nothing to draw or the framebuffer has no
  // area.
  if (!data || data->CmdListsCount == 0 || framebuffer.x <= 0 || framebuffer.y <= 0) return;
  glViewport(0, 0, framebuffer.x, framebuffer.y);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own source factor of one, so an opaque target stays opaque: alpha 0.5 over 1
  // gives 0.5 + 0.5 = 1, where the colour's factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);

  // ImGui's points, top left origin, to clip space.
  const float left = data->DisplayPos.x, right = data->DisplayPos.x + data->DisplaySize.x;
  const float top = data->DisplayPos.y, bottom = data->DisplayPos.y + data->DisplaySize.y;
  // Stored column by column, with y flipped. For an 800x600 display at the origin, x 0 and 800 map
  // to -1 and 1, and y 0 and 600 to 1 and -1.
  const std::array<float, 16> projection{2 / (right - left),
                                         0,
                                         0,
                                         0,
                                         0,
                                         2 / (top - bottom),
                                         0,
                                         0,
                                         0,
                                         0,
                                         -1,
                                         0,
                                         (right + left) / (left - right),
                                         (top + bottom) / (bottom - top),
                                         0,
                                         1};
  glUseProgram(flat_);
  glUniformMatrix4fv(flat_projection_, 1, GL_FALSE, projection.data());
  glUseProgram(textured_);
  glUniformMatrix4fv(textured_projection_, 1, GL_FALSE, projection.data());
  glUniform1i(textured_sampler_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);  // not part of the vertex array's state
  // Tracks the program in use, so that the loop switches only when the kind of run changes; the
  // textured one was bound last above.
  GLuint program = textured_;

  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  const ImVec2 scale = data->FramebufferScale;
  // The index width is a build setting of ImGui, so the GL type follows it.
  constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size) * GLsizeiptr(sizeof(ImDrawVert)),
                 list->VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->IdxBuffer.Size) * GLsizeiptr(sizeof(ImDrawIdx)),
                 list->IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) continue;  // none are used
      // Clip rectangles are in ImGui's points; subtracting the display origin and scaling gives
      // framebuffer pixels. At scale 2 and origin 0, x from 10 to 60 becomes 20 to 120.
      const ImVec2 clip_min((cmd.ClipRect.x - data->DisplayPos.x) * scale.x,
                            (cmd.ClipRect.y - data->DisplayPos.y) * scale.y);
      const ImVec2 clip_max((cmd.ClipRect.z - data->DisplayPos.x) * scale.x,
                            (cmd.ClipRect.w - data->DisplayPos.y) * scale.y);
      // An empty rectangle shows nothing, and a negative width or height would be a GL error in
      // glScissor.
      if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) continue;
      // GL measures the scissor from the bottom edge: in a framebuffer 600 high, a clip from y 100
      // to 150 starts at 450 and is 50 high.
      glScissor(GLint(clip_min.x), GLint(float(framebuffer.y) - clip_max.y), GLsizei(clip_max.x - clip_min.x),
                GLsizei(clip_max.y - clip_min.y));
      glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<std::intptr_t>(cmd.GetTexID())));
      // Runs of triangles that are all flat or all textured, in their drawing order.
      const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vertices = list->VtxBuffer.Data + cmd.VtxOffset;
      // Tells whether the triangle starting at index i has all three corners exactly on the white
      // pixel. Exact comparison works because ImGui copies that same coordinate into its
      // untextured shapes.
      auto flat = [&](unsigned int i) {
        for (unsigned int k = i; k < i + 3; ++k) {
          const ImVec2 uv = vertices[indices[k]].uv;
          if (uv.x != white.x || uv.y != white.y) return false;
        }
        return true;
      };
      // Only neighbouring triangles are merged, since blending depends on order. Twelve indices
      // holding flat, flat, textured, flat give three draws: 0 to 6, 6 to 9 and 9 to 12.
      unsigned int start = 0;
      while (start < cmd.ElemCount) {
        const bool run_flat = flat(start);
        unsigned int end = start + 3;
        while (end < cmd.ElemCount && flat(end) == run_flat) end += 3;
        const GLuint wanted = run_flat ? flat_ : textured_;
        if (wanted != program) glUseProgram(program = wanted);
        // The indices count from the command's own first vertex, so the base vertex is added by
        // GL; the pointer argument is a byte offset into the bound index buffer.
        glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(end - start), kIndexType,
                                 reinterpret_cast<void*>((cmd.IdxOffset + start) * sizeof(ImDrawIdx)),
                                 GLint(cmd.VtxOffset));
        start = end;
      }
    }
  }
  // A scissor left on would also clip later draws and clears to the last command's rectangle.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  check_gl("the UI");
}

}  // namespace colony::render
