#include "app/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/render/camera_matrices.h"
#include "app/render/creature_model.h"
#include "app/render/gl_api.h"
#include "app/render/mesh_data.h"

namespace colony::render {
namespace {

constexpr int kShadowMapSize = 1024;
constexpr float kShadowRadius = 40;       // half the side of the square the shadow map covers
constexpr float kShadowCentreAhead = 25;  // how far ahead of the camera that square is centred
constexpr float kBarBorder = 0.04f;
constexpr std::array kMeshKinds{MeshKind::Box, MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder,
                                MeshKind::Plane};
// Radius of the sphere around each unit mesh, in kMeshKinds order.
constexpr std::array kMeshRadius{0.867f, 0.5f, 1.0f, 1.119f, 7.072f};
constexpr std::array kDetails{MeshDetail::Low, MeshDetail::Medium, MeshDetail::High};
// On-screen radius in pixels (main pass) or shadow-map texels (shadow pass) from which a
// round mesh is drawn at medium and at high detail.
constexpr float kMediumFromPixels = 12, kHighFromPixels = 60;
constexpr float kMediumFromTexels = 6, kHighFromTexels = 24;
constexpr float kSmallestCasterTexels = 0.75f;

// Per-instance attributes; the normal matrix is worked out once here, not per vertex.
struct Instance {
  glm::mat4 model;
  glm::vec4 color;
  glm::mat3 normal;
};
static_assert(sizeof(Instance) == sizeof(float) * 29);

struct FlatVertex {
  glm::vec3 position;
  glm::vec4 color;
};

constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in mat4 i_model;
layout(location = 6) in vec4 i_color;
layout(location = 7) in mat3 i_normal;
uniform mat4 u_view_projection;
uniform mat4 u_light_view_projection;
uniform float u_shadow_normal_offset;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec4 v_light_clip;
void main() {
  vec4 world = i_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = i_normal * a_normal;
  v_color = i_color;
  // Looking the shadow up a little off the surface keeps lit faces free of acne.
  vec3 lookup = world.xyz + normalize(v_normal) * u_shadow_normal_offset;
  v_light_clip = u_light_view_projection * vec4(lookup, 1.0);
  gl_Position = u_view_projection * world;
}
)";

constexpr const char* kLitFragment = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec4 v_light_clip;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_camera;
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;
out vec4 o_color;

float lit_fraction(float facing) {
  vec3 p = v_light_clip.xyz / v_light_clip.w * 0.5 + 0.5;
  if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
  float bias = 0.0002 + 0.0006 * (1.0 - facing);
  // Four filtered taps on a rotated grid: soft edges at a third of the cost of a 3x3 kernel.
  float sum = texture(u_shadow_map, vec3(p.xy + vec2(-0.4, -1.2) * u_shadow_texel, p.z - bias));
  sum += texture(u_shadow_map, vec3(p.xy + vec2(1.2, -0.4) * u_shadow_texel, p.z - bias));
  sum += texture(u_shadow_map, vec3(p.xy + vec2(0.4, 1.2) * u_shadow_texel, p.z - bias));
  sum += texture(u_shadow_map, vec3(p.xy + vec2(-1.2, 0.4) * u_shadow_texel, p.z - bias));
  // Fade out toward the map's edge rather than stop at a line.
  vec2 edge = abs(p.xy - 0.5) * 2.0;
  return mix(sum * 0.25, 1.0, smoothstep(0.8, 1.0, max(edge.x, edge.y)));
}

void main() {
  // Faded (something the camera looks through): a screen-door pattern keeps the
  // opaque pass and its depth order.
  if (v_color.a < 0.999 && v_color.a <= fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))))
    discard;
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  float facing = max(dot(n, u_to_light), 0.0);
  float light = facing > 0.0 ? facing * lit_fraction(facing) : 0.0;
  vec3 to_eye = normalize(u_camera - v_world);
  float shine = pow(max(dot(n, normalize(u_to_light + to_eye)), 0.0), 32.0) * 0.12 * light;
  // Sky above, ground bounce below: a little shape even in full shadow.
  vec3 ambient = u_ambient * (0.8 + 0.2 * n.y);
  vec3 color = v_color.rgb * (ambient + u_light_color * light) + u_light_color * shine;
  float fog = clamp((distance(v_world, u_camera) - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 1e-3), 0.0, 1.0);
  o_color = vec4(mix(color, u_fog_color, fog), v_color.a);
}
)";

constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 2) in mat4 i_model;
uniform mat4 u_light_view_projection;
void main() { gl_Position = u_light_view_projection * i_model * vec4(a_position, 1.0); }
)";

constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 v_ndc;
void main() {
  v_ndc = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(v_ndc, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
)";

constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 v_ndc;
uniform mat4 u_inverse_view_rotation_projection;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_to_light;
uniform vec3 u_light_color;
out vec4 o_color;
void main() {
  vec4 p = u_inverse_view_rotation_projection * vec4(v_ndc, 1.0, 1.0);
  vec3 direction = normalize(p.xyz / p.w);
  float up = clamp(direction.y, 0.0, 1.0);
  vec3 color = mix(u_horizon, u_top, pow(up, 0.7));
  float sun = max(dot(direction, u_to_light), 0.0);
  color += u_light_color * (pow(sun, 600.0) * 0.6 + pow(sun, 24.0) * 0.08);
  o_color = vec4(color, 1.0);
}
)";

constexpr const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_view_projection;
out vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

constexpr const char* kFlatFragment = R"(#version 330 core
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

GLuint compile_shader(GLenum stage, const char* source, const char* name) {
  const GLuint shader = glCreateShader(stage);
  set_shader_source(shader, source);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::array<char, 4096> log{};
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    throw std::runtime_error(std::string("renderer: the ") + name +
                             (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                             " shader does not compile: " + log.data());
  }
  return shader;
}

class Program {
 public:
  void build(const char* vertex, const char* fragment, const char* name) {
    const GLuint vs = compile_shader(GL_VERTEX_SHADER, vertex, name);
    const GLuint fs = compile_shader(GL_FRAGMENT_SHADER, fragment, name);
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
      std::array<char, 4096> log{};
      glGetProgramInfoLog(id_, GLsizei(log.size()), nullptr, log.data());
      throw std::runtime_error(std::string("renderer: the ") + name + " shaders do not link: " + log.data());
    }
  }
  void release() {
    if (id_) glDeleteProgram(id_);
    id_ = 0;
  }
  void use() const { glUseProgram(id_); }
  GLint at(const char* uniform) const { return glGetUniformLocation(id_, uniform); }

 private:
  GLuint id_ = 0;
};

struct GpuMesh {
  GLuint vertex_array = 0, vertex_buffer = 0, index_buffer = 0, instance_buffer = 0;
  GLsizei index_count = 0;
  GLsizei instance_count = 0;

  void create(const MeshData& data) {
    glGenVertexArrays(1, &vertex_array);
    glGenBuffers(1, &vertex_buffer);
    glGenBuffers(1, &index_buffer);
    glGenBuffers(1, &instance_buffer);
    glBindVertexArray(vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    auto instance_attribute = [](GLuint location, GLint components, std::size_t offset) {
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(offset));
      glVertexAttribDivisor(location, 1);
    };
    for (GLuint column = 0; column < 4; ++column)
      instance_attribute(2 + column, 4, offsetof(Instance, model) + column * sizeof(glm::vec4));
    instance_attribute(6, 4, offsetof(Instance, color));
    for (GLuint column = 0; column < 3; ++column)
      instance_attribute(7 + column, 3, offsetof(Instance, normal) + column * sizeof(glm::vec3));
    glBindVertexArray(0);
    index_count = GLsizei(data.indices.size());
  }

  void upload(const std::vector<Instance>& instances) {
    instance_count = GLsizei(instances.size());
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    // Orphan the old store so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data());
  }

  void draw() const {
    if (instance_count == 0 || index_count == 0) return;
    glBindVertexArray(vertex_array);
    glDrawElementsInstanced(GL_TRIANGLES, index_count, GL_UNSIGNED_INT, nullptr, instance_count);
  }

  void release() {
    glDeleteBuffers(1, &instance_buffer);
    glDeleteBuffers(1, &index_buffer);
    glDeleteBuffers(1, &vertex_buffer);
    glDeleteVertexArrays(1, &vertex_array);
    *this = {};
  }
};

Instance make_instance(const glm::mat4& model, glm::vec4 color) {
  return {model, color, glm::inverseTranspose(glm::mat3(model))};
}

std::uint64_t hash_bytes(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

std::uint64_t hash_height_field(const HeightField& field) {
  std::uint64_t hash = 14695981039346656037ull;
  hash = hash_bytes(hash, &field.origin, sizeof(field.origin));
  hash = hash_bytes(hash, &field.cell, sizeof(field.cell));
  hash = hash_bytes(hash, &field.columns, sizeof(field.columns));
  hash = hash_bytes(hash, &field.rows, sizeof(field.rows));
  return hash_bytes(hash, field.heights.data(), field.heights.size() * sizeof(float));
}

glm::vec3 normalized_or(glm::vec3 v, glm::vec3 fallback) {
  const float length = glm::length(v);
  return length > 1e-5f ? v / length : fallback;
}

// Light-space matrix for a square of the world around what the camera looks at, moved in
// whole shadow-map texels so that shadow edges do not crawl as the camera moves.
glm::mat4 shadow_matrix(const Camera& camera, glm::vec3 light_direction) {
  const glm::vec3 forward = glm::normalize(camera.rotation) * glm::vec3(0, 0, 1);
  glm::vec3 ahead = forward;
  ahead.y = 0;
  ahead = normalized_or(ahead, glm::vec3(0));
  const glm::vec3 centre = camera.position + ahead * kShadowCentreAhead;
  const glm::vec3 up = std::abs(light_direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 view = glm::lookAtLH(centre - light_direction * (kShadowRadius * 2), centre, up);
  glm::mat4 matrix =
      glm::orthoLH_NO(-kShadowRadius, kShadowRadius, -kShadowRadius, kShadowRadius, 0.0f, kShadowRadius * 4) * view;
  const glm::vec2 origin = glm::vec2(matrix * glm::vec4(0, 0, 0, 1)) * (kShadowMapSize * 0.5f);
  const glm::vec2 snap = (glm::round(origin) - origin) * (2.0f / kShadowMapSize);
  matrix[3][0] += snap.x;
  matrix[3][1] += snap.y;
  return matrix;
}

bool has_details(MeshKind kind) { return kind != MeshKind::Box && kind != MeshKind::Plane; }

std::size_t detail_for(MeshKind kind, float size, float medium_from, float high_from) {
  if (!has_details(kind) || size >= high_from) return std::size_t(MeshDetail::High);
  return std::size_t(size >= medium_from ? MeshDetail::Medium : MeshDetail::Low);
}

struct Frustum {
  std::array<glm::vec4, 6> planes;
  explicit Frustum(const glm::mat4& m) {
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]), row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]), row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (glm::vec4& plane : planes) plane /= glm::length(glm::vec3(plane));
  }
  bool touches(glm::vec3 centre, float radius) const {
    for (const glm::vec4& plane : planes)
      if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius) return false;
    return true;
  }
};

// What one frame's draw needs to place and size things.
struct View {
  glm::vec3 camera;
  Frustum frustum;
  float focal_pixels;  // on-screen size of one unit at distance one
  glm::mat4 light_matrix;
};

}  // namespace

struct Renderer::Impl {
  using PerMesh = std::array<std::array<std::vector<Instance>, kDetails.size()>, kMeshKinds.size()>;

  Program lit, shadow, sky, flat;
  std::array<std::array<GpuMesh, kDetails.size()>, kMeshKinds.size()> unit_meshes;
  PerMesh seen, casting;  // instances for the main pass and for the shadow pass
  std::vector<MeshInstance> creature_parts;

  struct CachedField {
    GpuMesh mesh;
    bool valid = false;
    std::uint64_t last_frame = 0;
  };
  std::unordered_map<std::uint64_t, CachedField> fields;
  std::vector<GpuMesh*> fields_this_frame;
  std::uint64_t frame_number = 0;

  GLuint shadow_framebuffer = 0, shadow_texture = 0;
  GLuint empty_vertex_array = 0;
  GLuint flat_vertex_array = 0, flat_buffer = 0;
  std::vector<FlatVertex> flat_vertices;

  Impl() {
    lit.build(kLitVertex, kLitFragment, "lit");
    shadow.build(kShadowVertex, kShadowFragment, "shadow");
    sky.build(kSkyVertex, kSkyFragment, "sky");
    flat.build(kFlatVertex, kFlatFragment, "flat");
    for (std::size_t k = 0; k < kMeshKinds.size(); ++k)
      for (std::size_t d = 0; d < kDetails.size(); ++d)
        if (has_details(kMeshKinds[k]) || kDetails[d] == MeshDetail::High)
          unit_meshes[k][d].create(make_unit_mesh(kMeshKinds[k], kDetails[d]));

    glGenTextures(1, &shadow_texture);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 kDepth24Type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("renderer: the shadow-map framebuffer is incomplete (status " + std::to_string(status) +
                               ")");

    glGenVertexArrays(1, &empty_vertex_array);
    glGenVertexArrays(1, &flat_vertex_array);
    glGenBuffers(1, &flat_buffer);
    glBindVertexArray(flat_vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, flat_buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                          reinterpret_cast<void*>(offsetof(FlatVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                          reinterpret_cast<void*>(offsetof(FlatVertex, color)));
    glBindVertexArray(0);
    check_gl("creating the renderer");
  }

  ~Impl() {
    for (auto& details : unit_meshes)
      for (GpuMesh& mesh : details)
        if (mesh.vertex_array) mesh.release();
    for (auto& [key, field] : fields) field.mesh.release();
    glDeleteFramebuffers(1, &shadow_framebuffer);
    glDeleteTextures(1, &shadow_texture);
    glDeleteVertexArrays(1, &empty_vertex_array);
    glDeleteVertexArrays(1, &flat_vertex_array);
    glDeleteBuffers(1, &flat_buffer);
    lit.release();
    shadow.release();
    sky.release();
    flat.release();
  }

  // Sorts every mesh into the passes that can see it, at a detail that suits its size there.
  void gather(const RenderFrame& frame, const View& view) {
    for (PerMesh* lists : {&seen, &casting})
      for (auto& details : *lists)
        for (auto& list : details) list.clear();
    const float texel = 2 * kShadowRadius / kShadowMapSize;
    auto add = [&](const MeshInstance& mesh) {
      const auto kind = std::size_t(mesh.kind);
      if (kind >= kMeshKinds.size()) return;
      const glm::vec3 centre(mesh.model[3]);
      const float scale = std::max({glm::length(glm::vec3(mesh.model[0])), glm::length(glm::vec3(mesh.model[1])),
                                    glm::length(glm::vec3(mesh.model[2]))});
      const float radius = kMeshRadius[kind] * scale;
      const bool visible = view.frustum.touches(centre, radius);
      const glm::vec2 in_light(view.light_matrix * glm::vec4(centre, 1));
      const float light_radius = radius / kShadowRadius;
      const bool casts = radius / texel >= kSmallestCasterTexels && std::abs(in_light.x) <= 1 + light_radius &&
                         std::abs(in_light.y) <= 1 + light_radius;
      if (!visible && !casts) return;
      const Instance instance = make_instance(mesh.model, mesh.color);
      if (visible) {
        const float pixels = radius / std::max(glm::distance(centre, view.camera), 1e-3f) * view.focal_pixels;
        seen[kind][detail_for(mesh.kind, pixels, kMediumFromPixels, kHighFromPixels)].push_back(instance);
      }
      if (casts)
        casting[kind][detail_for(mesh.kind, radius / texel, kMediumFromTexels, kHighFromTexels)].push_back(instance);
    };
    for (const MeshInstance& mesh : frame.meshes) add(mesh);
    creature_parts.clear();
    for (const Creature& creature : frame.creatures) append_creature_parts(creature, creature_parts);
    for (const MeshInstance& part : creature_parts) add(part);

    ++frame_number;
    fields_this_frame.clear();
    for (std::size_t i = 0; i < frame.heightfields.size(); ++i) {
      const HeightField& field = frame.heightfields[i];
      CachedField& cached = fields[hash_height_field(field)];
      if (cached.last_frame == 0) {
        MeshData data;
        std::string error;
        cached.valid = make_height_field_mesh(field, data, &error);
        if (cached.valid) {
          cached.mesh.create(data);
        } else {
          // Logged once while the same field keeps coming: it is cached as invalid.
          spdlog::error("renderer: height field {} is not drawn: {}", i, error);
        }
      }
      cached.last_frame = frame_number;
      if (!cached.valid) continue;
      cached.mesh.upload({make_instance(glm::mat4(1), field.color)});
      fields_this_frame.push_back(&cached.mesh);
    }
    for (auto it = fields.begin(); it != fields.end();) {
      if (it->second.last_frame != frame_number) {
        it->second.mesh.release();
        it = fields.erase(it);
      } else {
        ++it;
      }
    }
  }

  void draw_geometry(const PerMesh& lists) {
    for (std::size_t k = 0; k < kMeshKinds.size(); ++k) {
      for (std::size_t d = 0; d < kDetails.size(); ++d) {
        if (lists[k][d].empty()) continue;
        unit_meshes[k][d].upload(lists[k][d]);
        unit_meshes[k][d].draw();
      }
    }
    for (const GpuMesh* mesh : fields_this_frame) mesh->draw();
  }

  void draw_shadow_map(const glm::mat4& light_matrix) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Planes and height fields are one-sided: both sides must cast.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    shadow.use();
    glUniformMatrix4fv(shadow.at("u_light_view_projection"), 1, GL_FALSE, glm::value_ptr(light_matrix));
    draw_geometry(casting);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    check_gl("the shadow pass");
  }

  void draw_sky(const RenderFrame& frame, glm::ivec2 viewport, glm::vec3 to_light, glm::vec3 light_color) {
    const float aspect = float(viewport.x) / float(viewport.y);
    const glm::mat4 rotation_only = glm::mat4_cast(glm::conjugate(glm::normalize(frame.camera.rotation)));
    const glm::mat4 inverse = glm::inverse(projection_matrix(frame.camera, aspect) * rotation_only);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    sky.use();
    glUniformMatrix4fv(sky.at("u_inverse_view_rotation_projection"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(sky.at("u_top"), 1, glm::value_ptr(frame.sky.top));
    glUniform3fv(sky.at("u_horizon"), 1, glm::value_ptr(frame.sky.horizon));
    glUniform3fv(sky.at("u_to_light"), 1, glm::value_ptr(to_light));
    glUniform3fv(sky.at("u_light_color"), 1, glm::value_ptr(light_color));
    glBindVertexArray(empty_vertex_array);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    check_gl("the sky");
  }

  void draw_lit(const RenderFrame& frame, const glm::mat4& view_projection, const glm::mat4& light_matrix,
                glm::vec3 to_light, glm::vec3 light_color) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Outward faces turn clockwise on screen in a left-handed frame.
    glFrontFace(GL_CW);
    lit.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    glUniform1i(lit.at("u_shadow_map"), 0);
    glUniform1f(lit.at("u_shadow_texel"), 1.0f / kShadowMapSize);
    glUniform1f(lit.at("u_shadow_normal_offset"), 1.5f * 2 * kShadowRadius / kShadowMapSize);
    glUniformMatrix4fv(lit.at("u_view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniformMatrix4fv(lit.at("u_light_view_projection"), 1, GL_FALSE, glm::value_ptr(light_matrix));
    glUniform3fv(lit.at("u_to_light"), 1, glm::value_ptr(to_light));
    glUniform3fv(lit.at("u_light_color"), 1, glm::value_ptr(light_color));
    glUniform3fv(lit.at("u_ambient"), 1, glm::value_ptr(frame.light.ambient));
    glUniform3fv(lit.at("u_camera"), 1, glm::value_ptr(frame.camera.position));
    glUniform3fv(lit.at("u_fog_color"), 1, glm::value_ptr(frame.fog.color));
    glUniform2f(lit.at("u_fog_range"), frame.fog.start, frame.fog.end);
    draw_geometry(seen);
    check_gl("the lit pass");
  }

  void draw_flat(const RenderFrame& frame, const glm::mat4& view_projection) {
    if (frame.bars.empty() && frame.lines.empty()) return;
    const glm::quat rotation = glm::normalize(frame.camera.rotation);
    const glm::vec3 right = rotation * glm::vec3(1, 0, 0), up = rotation * glm::vec3(0, 1, 0);
    flat_vertices.clear();
    auto quad = [&](glm::vec3 centre, glm::vec2 from, glm::vec2 to, glm::vec4 color) {
      const glm::vec3 a = centre + right * from.x + up * from.y, b = centre + right * to.x + up * from.y;
      const glm::vec3 c = centre + right * to.x + up * to.y, d = centre + right * from.x + up * to.y;
      flat_vertices.insert(flat_vertices.end(),
                           {{a, color}, {b, color}, {c, color}, {a, color}, {c, color}, {d, color}});
    };
    for (const WorldBar& bar : frame.bars) {
      const glm::vec2 half(bar.width * 0.5f, bar.height * 0.5f);
      // A bar kept small near the camera keeps a border to match.
      const float border = std::min(kBarBorder, bar.height * 0.3f);
      quad(bar.position, -half - border, half + border, {0.05f, 0.05f, 0.05f, 0.7f * bar.color.a});
      const float fill = std::clamp(bar.fill, 0.0f, 1.0f);
      if (fill > 0) quad(bar.position, -half, {-half.x + bar.width * fill, half.y}, bar.color);
    }
    const auto triangle_count = GLsizei(flat_vertices.size());
    for (const DebugLine& line : frame.lines)
      flat_vertices.insert(flat_vertices.end(), {{line.a, line.color}, {line.b, line.color}});

    glBindVertexArray(flat_vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, flat_buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(flat_vertices.size() * sizeof(FlatVertex)), flat_vertices.data(),
                 GL_STREAM_DRAW);
    flat.use();
    glUniformMatrix4fv(flat.at("u_view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without depth writes a bar's fill lands on its own backing in drawing order.
    glDepthMask(GL_FALSE);
    if (triangle_count > 0) glDrawArrays(GL_TRIANGLES, 0, triangle_count);
    glDepthMask(GL_TRUE);
    if (GLsizei(flat_vertices.size()) > triangle_count)
      glDrawArrays(GL_LINES, triangle_count, GLsizei(flat_vertices.size()) - triangle_count);
    glDisable(GL_BLEND);
    check_gl("bars and lines");
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

void Renderer::draw(const RenderFrame& frame, glm::ivec2 viewport) {
  if (viewport.x <= 0 || viewport.y <= 0) return;
  const glm::vec3 light_direction = normalized_or(frame.light.direction, glm::vec3(0, -1, 0));
  const glm::vec3 to_light = -light_direction;
  const glm::vec3 light_color = frame.light.color * frame.light.intensity;
  const glm::mat4 view_projection = render::view_projection(frame.camera, viewport);
  const glm::mat4 light_matrix = shadow_matrix(frame.camera, light_direction);

  const float focal =
      float(viewport.y) * 0.5f / std::tan(glm::radians(std::clamp(frame.camera.fov_degrees, 1.0f, 179.0f)) * 0.5f);
  impl_->gather(frame, View{frame.camera.position, Frustum(view_projection), focal, light_matrix});
  impl_->draw_shadow_map(light_matrix);
  glViewport(0, 0, viewport.x, viewport.y);
  glClearColor(frame.fog.color.r, frame.fog.color.g, frame.fog.color.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Opaque things first, then the sky into what they left: fewer pixels shaded.
  impl_->draw_lit(frame, view_projection, light_matrix, to_light, light_color);
  impl_->draw_sky(frame, viewport, to_light, light_color);
  impl_->draw_flat(frame, view_projection);
  glBindVertexArray(0);
}

std::string Renderer::gl_description() const {
  auto text = [](GLenum name) {
    const auto* value = reinterpret_cast<const char*>(glGetString(name));
    return std::string(value ? value : "unknown");
  };
  return text(GL_RENDERER) + " (OpenGL " + text(GL_VERSION) + ")";
}

}  // namespace colony::render
