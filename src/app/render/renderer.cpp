#include "app/render/renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>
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

constexpr int kShadowMapSize = 1280;
// Shadows reach this far from the camera, fading out over the last fifth.
constexpr float kShadowDistance = 50;
constexpr float kShadowFadeFrom = 0.8f;
// The shadow map covers what is seen within that distance; its sides come in steps of this
// ratio from the smallest, so the texel size changes rarely as the view moves.
constexpr float kSmallestShadowSide = 8;
constexpr float kShadowSideStep = 1.1f;
// Depth bias in world units, for a surface facing the light and for one edge on to it.
constexpr float kShadowBias = 0.032f, kShadowSlopeBias = 0.096f;
// A face turned toward the light at least this much (degrees short of edge on) cannot hide
// anything above the ground from it.
constexpr float kLitFaceMarginDegrees = 2;
constexpr float kBarBorder = 0.04f;
constexpr std::array kMeshKinds{MeshKind::Box, MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder,
                                MeshKind::Plane};
// Radius of the sphere around each unit mesh, in kMeshKinds order.
constexpr std::array kMeshRadius{0.867f, 0.5f, 1.0f, 1.119f, 7.072f};
constexpr std::array kDetails{MeshDetail::Dot, MeshDetail::Tiny, MeshDetail::Low, MeshDetail::Medium, MeshDetail::High};
// On-screen radius of a round mesh's cross-section in pixels (main pass) or shadow-map
// texels (shadow pass) from which it is drawn at tiny, low, medium and high detail: the
// segments around it are what makes its outline round, each level's outline within about
// a pixel of a circle's (half a texel in the map, whose edges are sharper) up to the next.
// Under a pixel nothing shows its shape.
constexpr std::array kDetailFromPixels{1.0f, 12.0f, 28.0f, 52.0f};
constexpr std::array kDetailFromTexels{1.0f, 6.0f, 14.0f, 28.0f};
constexpr float kSmallestCasterTexels = 0.75f;
// A ground tile is drawn at the coarsest level whose surface lies within this many pixels
// of the full one on screen.
constexpr float kGroundErrorPixels = 0.5f;
// A software rasteriser on fewer cores than this draws the world at kSoftwareRenderScale.
constexpr unsigned kSoftwareFullScaleCores = 8;
constexpr float kSoftwareRenderScale = 0.5f;
// Below this alpha a surface is faded: drawn through a screen door.
constexpr float kOpaque = 0.999f;
// The world goes to the driver in parts of about this many triangles: a software
// rasteriser starts on a part once it is handed over, while the next is prepared; it
// would otherwise start on the frame only when it is presented.
constexpr long kTrianglesPerFlush = 3000;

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
uniform mat4 u_shadow_lookup;  // world to shadow-map texture coordinates and depth
uniform float u_shadow_normal_offset;
out vec3 v_world;
out vec3 v_normal;
// One colour per instance: flat, so nothing is interpolated for it.
flat out vec4 v_color;
#ifndef UNSHADOWED
out vec3 v_shadow;
#endif
void main() {
#ifdef GROUND
  // A ground's vertices are in the world already: no instance transform to fetch or apply.
  vec4 world = vec4(a_position, 1.0);
  v_normal = a_normal;
#else
  vec4 world = i_model * vec4(a_position, 1.0);
  v_normal = i_normal * a_normal;
#endif
  v_world = world.xyz;
  v_color = i_color;
#ifndef UNSHADOWED
  // Looking the shadow up a little off the surface keeps lit faces free of acne.
  vec3 lookup = world.xyz + normalize(v_normal) * u_shadow_normal_offset;
  // The light's projection is orthographic: no divide, and exact when interpolated.
  v_shadow = (u_shadow_lookup * vec4(lookup, 1.0)).xyz;
#endif
  gl_Position = u_view_projection * world;
}
)";

// Every instruction here runs for every pixel of every lit surface, so the work is kept to
// what shows: no divides, powers by squaring, one distance for the shadow fade and the fog.
constexpr const char* kLitFragment = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
flat in vec4 v_color;
#ifndef UNSHADOWED
in vec3 v_shadow;
#endif
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;
uniform vec2 u_shadow_bias;  // depth bias facing the light, and added edge on
uniform vec2 u_shadow_fade;  // distance from the camera where shadows start to fade, 1 / fade length
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_camera;
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;  // distance where fog starts, 1 / distance to full fog
out vec4 o_color;

float lit_fraction(float facing, float eye_distance) {
#ifdef UNSHADOWED
  return 1.0;
#else
  vec3 p = v_shadow;
  if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
  p.z -= u_shadow_bias.x + u_shadow_bias.y * (1.0 - facing);
  // Two filtered taps half a texel either side: soft edges for two lookups, the dearest
  // work in this shader.
  float sum = 0.5 * (texture(u_shadow_map, p + vec3(-0.5 * u_shadow_texel, -0.5 * u_shadow_texel, 0.0)) +
                     texture(u_shadow_map, p + vec3(0.5 * u_shadow_texel, 0.5 * u_shadow_texel, 0.0)));
  // Fade out with distance rather than stop at a line.
  float fade = clamp((eye_distance - u_shadow_fade.x) * u_shadow_fade.y, 0.0, 1.0);
  return mix(sum, 1.0, fade * fade * (3.0 - 2.0 * fade));
#endif
}

void main() {
#ifdef SCREEN_DOOR
  // Faded (something the camera looks through): a screen-door pattern keeps the
  // opaque pass and its depth order. Only faded things are drawn with this: a shader that
  // can discard is depth-tested after it runs, not before.
  if (v_color.a < 0.999 && v_color.a <= fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))))
    discard;
#endif
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  float facing = max(dot(n, u_to_light), 0.0);
  vec3 to_eye = u_camera - v_world;
  float eye_distance = length(to_eye);
  float light = facing * lit_fraction(facing, eye_distance);
  float shine = max(dot(n, normalize(u_to_light + to_eye / max(eye_distance, 1e-4))), 0.0);
  shine *= shine;  // to the 32nd power
  shine *= shine;
  shine *= shine;
  shine *= shine;
  shine *= shine * 0.12 * light;
  // Sky above, ground bounce below: a little shape even in full shadow.
  vec3 ambient = u_ambient * (0.8 + 0.2 * n.y);
  vec3 color = v_color.rgb * (ambient + u_light_color * light) + u_light_color * shine;
  float fog = clamp((eye_distance - u_fog_range.x) * u_fog_range.y, 0.0, 1.0);
  o_color = vec4(mix(color, u_fog_color, fog), v_color.a);
}
)";

constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 2) in mat4 i_model;
uniform mat4 u_light_view_projection;
void main() {
#ifdef GROUND
  gl_Position = u_light_view_projection * vec4(a_position, 1.0);
#else
  gl_Position = u_light_view_projection * i_model * vec4(a_position, 1.0);
#endif
}
)";

constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

constexpr const char* kSkyVertex = R"(#version 330 core
uniform mat4 u_inverse_view_rotation_projection;
out vec4 v_ray;
void main() {
  vec2 ndc = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  // Linear across the screen, so worked out at the corners rather than at every pixel.
  v_ray = u_inverse_view_rotation_projection * vec4(ndc, 1.0, 1.0);
  gl_Position = vec4(ndc, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
)";

constexpr const char* kSkyFragment = R"(#version 330 core
in vec4 v_ray;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_to_light;
uniform vec3 u_light_color;
out vec4 o_color;
void main() {
  vec3 direction = normalize(v_ray.xyz / v_ray.w);
  float up = clamp(direction.y, 0.0, 1.0);
  vec3 color = mix(u_horizon, u_top, pow(up, 0.7));
  // The sun's disc (to the 600th power) and glow (the 24th), by squaring.
  float sun = max(dot(direction, u_to_light), 0.0);
  float p8 = sun * sun;
  p8 *= p8;
  p8 *= p8;
  float p16 = p8 * p8;
  float p64 = p16 * p16;
  p64 *= p64;
  float p512 = p64 * p64;
  p512 *= p512;
  p512 *= p512;
  color += u_light_color * (p512 * p64 * p16 * p8 * 0.6 + p16 * p8 * 0.08);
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
    locations_.clear();
  }
  void use() const { glUseProgram(id_); }
  // Looked up once per name: the names are the literals below.
  GLint at(const char* uniform) {
    for (const auto& [name, location] : locations_)
      if (name == uniform) return location;
    const GLint location = glGetUniformLocation(id_, uniform);
    locations_.emplace_back(uniform, location);
    return location;
  }

 private:
  GLuint id_ = 0;
  std::vector<std::pair<const char*, GLint>> locations_;
};

struct DrawCounts {
  Renderer::Stats stats;
  long unflushed = 0;  // world triangles since the last flush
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

  void draw(DrawCounts& counts, bool shadow) const { draw_range(0, index_count, counts, shadow); }

  void draw_range(GLsizei first_index, GLsizei count, DrawCounts& counts, bool shadow) const {
    if (instance_count == 0 || count == 0) return;
    const long triangles = long(count / 3) * instance_count;
    Renderer::Stats& stats = counts.stats;
    if (shadow) {
      stats.shadow_draws += 1;
      stats.shadow_triangles += triangles;
    } else {
      stats.world_draws += 1;
      stats.world_triangles += triangles;
      // The shadow map goes over whole when the world's pass begins.
      counts.unflushed += triangles;
    }
    glBindVertexArray(vertex_array);
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(std::size_t(first_index) * sizeof(std::uint32_t)), instance_count);
    if (counts.unflushed >= kTrianglesPerFlush) {
      glFlush();
      counts.unflushed = 0;
      stats.flushes += 1;
    }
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

// Software rasterisers, by their GL_RENDERER strings.
bool software_rasteriser(std::string_view gl_renderer) {
  for (std::string_view software : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
    if (gl_renderer.find(software) != std::string_view::npos) return true;
  return false;
}

// Waits until GL has done everything sent before `fence` by asking again and again: a
// software rasteriser's own wait sleeps, and its thread is woken late. Left to the
// driver after a while, in case the work is long.
void poll_until_done(GLsync fence) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  while (glClientWaitSync(fence, 0, 0) == GL_TIMEOUT_EXPIRED) {
    if (std::chrono::steady_clock::now() > give_up) {
      glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
      break;
    }
  }
  glDeleteSync(fence);
}

// An axis-aligned box, empty until something is added.
struct Bounds {
  glm::vec3 low{std::numeric_limits<float>::max()}, high{-std::numeric_limits<float>::max()};
  bool empty() const { return low.x > high.x || low.y > high.y || low.z > high.z; }
  void add(glm::vec3 p) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  void add(glm::vec3 centre, float radius) {
    add(centre - radius);
    add(centre + radius);
  }
  Bounds clipped(const Bounds& other) const {
    Bounds out;
    out.low = glm::max(low, other.low);
    out.high = glm::min(high, other.high);
    return out;
  }
};

// The eight corners of a world box, each put through `to`.
std::array<glm::vec3, 8> box_corners(glm::vec3 low, glm::vec3 high, const glm::mat4& to) {
  std::array<glm::vec3, 8> corners;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const glm::vec3 p(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z);
    corners[i] = glm::vec3(to * glm::vec4(p, 1));
  }
  return corners;
}

// Turns the world so the light travels along +z; fixed for a given light, so a shadow
// map fitted in it can be moved in whole texels as the view moves.
glm::mat4 light_view(glm::vec3 light_direction) {
  const glm::vec3 up = std::abs(light_direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  return glm::lookAtLH(glm::vec3(0), light_direction, up);
}

// The smallest step of kShadowSideStep from kSmallestShadowSide that holds `extent`.
float shadow_side(float extent) {
  if (extent <= kSmallestShadowSide) return kSmallestShadowSide;
  const float steps = std::ceil(std::log(extent / kSmallestShadowSide) / std::log(kShadowSideStep));
  return kSmallestShadowSide * std::pow(kShadowSideStep, steps);
}

// Where the shadow map lies in light space: a rectangle across the light over what is seen
// within the shadow distance, and the depths from the first caster to the last receiver.
struct ShadowFit {
  bool active = false;  // false: nothing seen is near enough to take a shadow
  glm::vec2 centre{0}, side{kSmallestShadowSide};
  float near = 0, far = 1;

  glm::vec2 texel() const { return side / float(kShadowMapSize); }
  glm::mat4 matrix(const glm::mat4& view) const {
    const glm::vec2 half = side * 0.5f;
    return glm::orthoLH_NO(centre.x - half.x, centre.x + half.x, centre.y - half.y, centre.y + half.y, near, far) *
           view;
  }
  bool covers(glm::vec2 p, float radius) const {
    return std::abs(p.x - centre.x) <= side.x * 0.5f + radius && std::abs(p.y - centre.y) <= side.y * 0.5f + radius;
  }
};

// Fits the map around the receivers, clipped to the part of the view within reach.
ShadowFit fit_shadow(const Bounds& receivers, const Bounds& slice) {
  ShadowFit fit;
  const Bounds area = receivers.clipped(slice);
  if (receivers.empty() || area.empty()) return fit;
  fit.active = true;
  for (int axis = 0; axis < 2; ++axis) {
    const float extent = area.high[axis] - area.low[axis];
    fit.side[axis] = shadow_side(extent * 1.02f + 4 * extent / float(kShadowMapSize));
    // In whole texels, so shadow edges do not crawl as the camera moves.
    const float texel = fit.side[axis] / float(kShadowMapSize);
    fit.centre[axis] = std::round((area.low[axis] + area.high[axis]) * 0.5f / texel) * texel;
  }
  fit.near = area.low.z;
  fit.far = area.high.z;
  return fit;
}

bool has_details(MeshKind kind) { return kind != MeshKind::Box && kind != MeshKind::Plane; }

std::size_t detail_for(MeshKind kind, float size, const std::array<float, kDetails.size() - 1>& from) {
  if (!has_details(kind)) return std::size_t(MeshDetail::High);
  std::size_t detail = 0;
  while (detail < from.size() && size >= from[detail]) ++detail;
  return detail;
}

// The radius around a round mesh's axis (y for capsules and cylinders, the largest for a
// sphere), in world units; a thin leg is low detail however long it is.
float round_radius(const MeshInstance& mesh) {
  const float x = glm::length(glm::vec3(mesh.model[0])), z = glm::length(glm::vec3(mesh.model[2]));
  if (mesh.kind == MeshKind::Sphere) return 0.5f * std::max({x, glm::length(glm::vec3(mesh.model[1])), z});
  return 0.5f * std::max(x, z);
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
  bool touches(glm::vec3 low, glm::vec3 high) const {
    for (const glm::vec4& plane : planes) {
      const glm::vec3 farthest(plane.x > 0 ? high.x : low.x, plane.y > 0 ? high.y : low.y,
                               plane.z > 0 ? high.z : low.z);
      if (glm::dot(glm::vec3(plane), farthest) + plane.w < 0) return false;
    }
    return true;
  }
};

// What one frame's draw needs to place and size things.
struct View {
  glm::vec3 camera;
  Frustum frustum;
  Frustum shadowed;    // the part of the view within the shadow distance
  float focal_pixels;  // on-screen size of one unit at distance one
  glm::mat4 light_view;
  glm::vec3 to_light;
  Bounds shadowed_in_light;  // the bounds of that part, in light space
};

}  // namespace

struct Renderer::Impl {
  using PerMesh = std::array<std::array<std::vector<Instance>, kDetails.size()>, kMeshKinds.size()>;

  // lit_unshadowed: the same light without the shadow lookups, for ground no shadow can reach;
  // lit_faded: with the screen door, for what the camera looks through.
  // ground_*: the same for height fields, whose vertices are in world space.
  Program lit, lit_unshadowed, lit_faded, shadow, ground_lit, ground_unshadowed, ground_faded, ground_shadow, sky, flat;
  std::array<std::array<GpuMesh, kDetails.size()>, kMeshKinds.size()> unit_meshes;
  PerMesh seen, seen_faded, casting;  // instances for the main pass and for the shadow pass
  std::vector<MeshInstance> creature_parts;

  // A mesh of the frame with where it is, for sorting into the passes.
  struct Item {
    const MeshInstance* mesh;
    glm::vec3 centre, in_light;
    float radius, round, distance;  // round: round_radius
    bool seen;
  };
  std::vector<Item> items;

  struct CachedField {
    GpuMesh mesh;
    std::vector<HeightFieldTile> tiles;
    int tile_columns = 0;
    std::vector<int> wanted, levels;  // this frame's level of each tile, before and after its neighbours
    bool valid = false;
    std::uint64_t last_frame = 0;
  };
  std::unordered_map<std::uint64_t, CachedField> fields;
  // Runs of tiles next to each other in a field's index buffer, drawn as one.
  struct Run {
    const GpuMesh* mesh;
    GLsizei first, count;
  };
  std::vector<Run> field_runs_seen, field_runs_unshadowed, field_runs_faded, field_runs_casting;
  struct TileInLight {
    const CachedField* field;
    const HeightFieldTile* tile;
    Bounds in_light;
    int level;
  };
  std::vector<TileInLight> field_casters, field_seen;
  // What casters cover across the light, and how near to it they come.
  struct Footprint {
    glm::vec2 low, high;
    float near;
  };
  std::vector<Footprint> footprints;
  std::uint64_t frame_number = 0;
  ShadowFit fit;
  DrawCounts counts;

  GLuint shadow_framebuffer = 0, shadow_texture = 0;
  // The world at a render scale below 1: drawn here, then scaled up into the window.
  float render_scale = 1;
  GLuint scaled_framebuffer = 0, scaled_color = 0, scaled_depth = 0;
  glm::ivec2 scaled_size{0};
  GLuint target_framebuffer = 0;  // where the world is drawn this frame
  GLuint empty_vertex_array = 0;
  // The lit pass samples the shadow map, so a software rasteriser finishes the map first;
  // the renderer then waits for it itself (poll_until_done). Not on WebGL, whose fences
  // are signalled only between frames; a GPU needs no wait at all.
  bool poll_for_shadow_map = false;
  GLuint flat_vertex_array = 0, flat_buffer = 0;
  std::vector<FlatVertex> flat_vertices;

  Impl() {
    // The variants: the same sources with a definition after the version line.
    auto with = [](const char* source, std::initializer_list<const char*> names) {
      const std::string version = "#version 330 core\n";
      std::string out = version;
      for (const char* name : names) out += std::string("#define ") + name + " 1\n";
      return out + (source + version.size());
    };
    auto build_lit = [&](Program& program, std::initializer_list<const char*> names, const char* name) {
      program.build(with(kLitVertex, names).c_str(), with(kLitFragment, names).c_str(), name);
    };
    build_lit(lit, {}, "lit");
    build_lit(lit_unshadowed, {"UNSHADOWED"}, "unshadowed lit");
    build_lit(lit_faded, {"SCREEN_DOOR"}, "faded lit");
    build_lit(ground_lit, {"GROUND"}, "ground lit");
    build_lit(ground_unshadowed, {"GROUND", "UNSHADOWED"}, "unshadowed ground lit");
    build_lit(ground_faded, {"GROUND", "SCREEN_DOOR"}, "faded ground lit");
    shadow.build(kShadowVertex, kShadowFragment, "shadow");
    ground_shadow.build(with(kShadowVertex, {"GROUND"}).c_str(), kShadowFragment, "ground shadow");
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

#ifndef COLONY_GL_ES
    const auto* renderer_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    poll_for_shadow_map = renderer_name && software_rasteriser(renderer_name);
#endif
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
    release_scaled();
    glDeleteFramebuffers(1, &shadow_framebuffer);
    glDeleteTextures(1, &shadow_texture);
    glDeleteVertexArrays(1, &empty_vertex_array);
    glDeleteVertexArrays(1, &flat_vertex_array);
    glDeleteBuffers(1, &flat_buffer);
    for (Program* program :
         {&lit, &lit_unshadowed, &lit_faded, &shadow, &ground_lit, &ground_unshadowed, &ground_faded, &ground_shadow})
      program->release();
    sky.release();
    flat.release();
  }

  void release_scaled() {
    if (scaled_framebuffer) glDeleteFramebuffers(1, &scaled_framebuffer);
    if (scaled_color) glDeleteRenderbuffers(1, &scaled_color);
    if (scaled_depth) glDeleteRenderbuffers(1, &scaled_depth);
    scaled_framebuffer = scaled_color = scaled_depth = 0;
    scaled_size = glm::ivec2(0);
  }

  // The framebuffer for the world at `size`, made again when the size changes.
  void use_scaled(glm::ivec2 size) {
    if (size != scaled_size) {
      release_scaled();
      glGenRenderbuffers(1, &scaled_color);
      glBindRenderbuffer(GL_RENDERBUFFER, scaled_color);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
      glGenRenderbuffers(1, &scaled_depth);
      glBindRenderbuffer(GL_RENDERBUFFER, scaled_depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      glGenFramebuffers(1, &scaled_framebuffer);
      glBindFramebuffer(GL_FRAMEBUFFER, scaled_framebuffer);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaled_color);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaled_depth);
      const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (status != GL_FRAMEBUFFER_COMPLETE) {
        release_scaled();
        throw std::runtime_error("renderer: the framebuffer for the scaled world is incomplete (status " +
                                 std::to_string(status) + ")");
      }
      scaled_size = size;
    }
    target_framebuffer = scaled_framebuffer;
  }

  // Sorts every mesh and ground tile into the passes that can see it, at a detail that
  // suits its size there, and fits the shadow map to what is seen.
  void gather(const RenderFrame& frame, const View& view) {
    for (PerMesh* lists : {&seen, &seen_faded, &casting})
      for (auto& details : *lists)
        for (auto& list : details) list.clear();
    Bounds receivers;
    items.clear();
    creature_parts.clear();
    for (const Creature& creature : frame.creatures) append_creature_parts(creature, creature_parts);
    auto consider = [&](const MeshInstance& mesh) {
      const auto kind = std::size_t(mesh.kind);
      if (kind >= kMeshKinds.size()) return;
      const glm::vec3 centre(mesh.model[3]);
      const float scale = std::max({glm::length(glm::vec3(mesh.model[0])), glm::length(glm::vec3(mesh.model[1])),
                                    glm::length(glm::vec3(mesh.model[2]))});
      const float radius = kMeshRadius[kind] * scale;
      const glm::vec3 in_light(view.light_view * glm::vec4(centre, 1));
      if (view.shadowed.touches(centre, radius)) receivers.add(in_light, radius);
      items.push_back({&mesh, centre, in_light, radius, round_radius(mesh), glm::distance(centre, view.camera),
                       view.frustum.touches(centre, radius)});
    };
    for (const MeshInstance& mesh : frame.meshes) consider(mesh);
    for (const MeshInstance& part : creature_parts) consider(part);

    ++frame_number;
    field_runs_seen.clear();
    field_runs_unshadowed.clear();
    field_runs_faded.clear();
    field_runs_casting.clear();
    field_casters.clear();
    field_seen.clear();
    footprints.clear();
    // A ground hides things above it from the light only with faces turned away from it.
    const float light_tilt = std::acos(std::clamp(view.to_light.y, -1.0f, 1.0f));
    const float lit_limit = glm::radians(90 - kLitFaceMarginDegrees);
    for (std::size_t i = 0; i < frame.heightfields.size(); ++i) {
      const HeightField& field = frame.heightfields[i];
      CachedField& cached = fields[hash_height_field(field)];
      if (cached.last_frame == 0) {
        MeshData data;
        std::string error;
        cached.valid = make_height_field_mesh(field, data, &error, &cached.tiles);
        if (cached.valid) {
          cached.mesh.create(data);
          for (const HeightFieldTile& tile : cached.tiles)
            cached.tile_columns = std::max(cached.tile_columns, tile.column + 1);
        } else {
          // Logged once while the same field keeps coming: it is cached as invalid.
          spdlog::error("renderer: height field {} is not drawn: {}", i, error);
        }
      }
      cached.last_frame = frame_number;
      if (!cached.valid) continue;
      cached.mesh.upload({make_instance(glm::mat4(1), field.color)});
      choose_levels(cached, view);
      for (std::size_t t = 0; t < cached.tiles.size(); ++t) {
        const HeightFieldTile& tile = cached.tiles[t];
        const int level = cached.levels[t];
        const bool seen_here = view.frustum.touches(tile.low, tile.high);
        const bool shadowed = view.shadowed.touches(tile.low, tile.high);
        const bool can_cast = std::acos(std::clamp(tile.least_up, -1.0f, 1.0f)) + light_tilt >= lit_limit;
        if (!seen_here && !shadowed && !can_cast) continue;
        Bounds in_light;
        for (const glm::vec3& corner : box_corners(tile.low, tile.high, view.light_view)) in_light.add(corner);
        // Ground beyond the shadow distance is drawn without shadows, as is ground no
        // caster covers (decided below).
        if (seen_here) {
          if (field.color.a < kOpaque)
            add_run(field_runs_faded, cached.mesh, tile, level);
          else if (shadowed)
            field_seen.push_back({&cached, &tile, in_light, level});
          else
            add_run(field_runs_unshadowed, cached.mesh, tile, level);
        }
        // Only the part within the shadow distance: a tile can be larger than that part.
        if (const Bounds part = in_light.clipped(view.shadowed_in_light); shadowed && !part.empty()) {
          receivers.add(part.low);
          receivers.add(part.high);
        }
        if (can_cast) field_casters.push_back({&cached, &tile, in_light, 0});
      }
    }
    for (auto it = fields.begin(); it != fields.end();) {
      if (it->second.last_frame != frame_number) {
        it->second.mesh.release();
        it = fields.erase(it);
      } else {
        ++it;
      }
    }

    fit = fit_shadow(receivers, view.shadowed_in_light);
    const float texel = std::max(fit.texel().x, fit.texel().y);
    // Casters: across the light over the map, and no farther along it than the last receiver.
    if (fit.active) {
      fit.near = std::min(fit.near, fit.far);
      for (const Item& item : items) {
        if (item.radius / texel < kSmallestCasterTexels || !fit.covers(glm::vec2(item.in_light), item.radius) ||
            item.in_light.z - item.radius > fit.far)
          continue;
        fit.near = std::min(fit.near, item.in_light.z - item.radius);
        footprints.push_back({glm::vec2(item.in_light) - item.radius, glm::vec2(item.in_light) + item.radius,
                              item.in_light.z - item.radius});
      }
      for (const TileInLight& caster : field_casters) {
        const glm::vec2 middle = glm::vec2(caster.in_light.low + caster.in_light.high) * 0.5f;
        const glm::vec2 half = glm::vec2(caster.in_light.high - caster.in_light.low) * 0.5f;
        if (std::abs(middle.x - fit.centre.x) > fit.side.x * 0.5f + half.x ||
            std::abs(middle.y - fit.centre.y) > fit.side.y * 0.5f + half.y || caster.in_light.low.z > fit.far)
          continue;
        fit.near = std::min(fit.near, caster.in_light.low.z);
        add_run(field_runs_casting, caster.field->mesh, *caster.tile, caster.level);
        footprints.push_back({glm::vec2(caster.in_light.low), glm::vec2(caster.in_light.high), caster.in_light.low.z});
      }
      // A little room at both ends, so nothing lies on a clipping plane.
      fit.near -= 1;
      fit.far += 1;
    }

    // A tile can be in shadow only where a caster nearer the light covers it; the margin
    // holds the lookup's offset off the surface and the filter's reach.
    const float margin = 4 * texel;
    for (const TileInLight& seen_tile : field_seen) {
      const Bounds& b = seen_tile.in_light;
      bool covered = false;
      for (const Footprint& f : footprints) {
        if (f.near < b.high.z && f.low.x - margin < b.high.x && f.high.x + margin > b.low.x &&
            f.low.y - margin < b.high.y && f.high.y + margin > b.low.y) {
          covered = true;
          break;
        }
      }
      add_run(covered ? field_runs_seen : field_runs_unshadowed, seen_tile.field->mesh, *seen_tile.tile,
              seen_tile.level);
    }

    // Nearest first in each list: hidden fragments fail the depth test before shading.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.distance < b.distance; });
    for (const Item& item : items) {
      const bool casts = fit.active && item.radius / texel >= kSmallestCasterTexels &&
                         fit.covers(glm::vec2(item.in_light), item.radius) && item.in_light.z - item.radius <= fit.far;
      if (!item.seen && !casts) continue;
      const MeshInstance& mesh = *item.mesh;
      const auto kind = std::size_t(mesh.kind);
      const Instance instance = make_instance(mesh.model, mesh.color);
      if (item.seen) {
        const float pixels = item.round / std::max(item.distance, 1e-3f) * view.focal_pixels;
        PerMesh& lists = mesh.color.a < kOpaque ? seen_faded : seen;
        lists[kind][detail_for(mesh.kind, pixels, kDetailFromPixels)].push_back(instance);
      }
      if (casts) casting[kind][detail_for(mesh.kind, item.round / texel, kDetailFromTexels)].push_back(instance);
    }
  }

  static void add_run(std::vector<Run>& runs, const GpuMesh& mesh, const HeightFieldTile& tile, int level) {
    const auto first = GLsizei(tile.level_first[std::size_t(level)]);
    const auto count = GLsizei(tile.level_count[std::size_t(level)]);
    if (!runs.empty() && runs.back().mesh == &mesh && runs.back().first + runs.back().count == first) {
      runs.back().count += count;
      return;
    }
    runs.push_back({&mesh, first, count});
  }

  // Each tile's level of detail this frame: the coarsest that stays within
  // kGroundErrorPixels of the full surface at its distance, full detail where shadows can
  // fall on an uneven one (the map holds the full surface, and a coarser one would shade
  // itself), and at most one level from its neighbours, whose gaps only that closes.
  static void choose_levels(CachedField& field, const View& view) {
    const std::size_t count = field.tiles.size();
    field.wanted.assign(count, 0);
    for (std::size_t t = 0; t < count; ++t) {
      const HeightFieldTile& tile = field.tiles[t];
      const float distance = glm::distance(view.camera, glm::clamp(view.camera, tile.low, tile.high));
      const bool shadowed = view.shadowed.touches(tile.low, tile.high);
      for (int level = tile.levels - 1; level > 0; --level) {
        const float error = tile.level_error[std::size_t(level)];
        if (error * view.focal_pixels <= kGroundErrorPixels * distance && !(shadowed && error > 0)) {
          field.wanted[t] = level;
          break;
        }
      }
    }
    // A tile coarser than a neighbour's level plus one steps down, until none is: each
    // pass settles at least one more level, so it ends within as many passes.
    field.levels = field.wanted;
    const int columns = field.tile_columns;
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t t = 0; t < count; ++t) {
        const int c = field.tiles[t].column, r = field.tiles[t].row;
        auto finer_neighbour = [&](int dc, int dr) {
          const int nc = c + dc, nr = r + dr;
          if (nc < 0 || nc >= columns || nr < 0) return;
          const std::size_t n = std::size_t(nr) * std::size_t(columns) + std::size_t(nc);
          if (n < count && field.levels[t] > field.levels[n] + 1) {
            field.levels[t] = field.levels[n] + 1;
            changed = true;
          }
        };
        finer_neighbour(-1, 0);
        finer_neighbour(1, 0);
        finer_neighbour(0, -1);
        finer_neighbour(0, 1);
      }
    }
  }

  void draw_meshes(const PerMesh& lists, bool planes) {
    for (std::size_t k = 0; k < kMeshKinds.size(); ++k) {
      if ((kMeshKinds[k] == MeshKind::Plane) != planes) continue;
      for (std::size_t d = 0; d < kDetails.size(); ++d) {
        if (lists[k][d].empty()) continue;
        unit_meshes[k][d].upload(lists[k][d]);
        unit_meshes[k][d].draw(counts, &lists == &casting);
      }
    }
  }

  void draw_runs(const std::vector<Run>& runs) {
    for (const Run& run : runs) run.mesh->draw_range(run.first, run.count, counts, &runs == &field_runs_casting);
  }

  void draw_shadow_map(const glm::mat4& light_matrix) {
    if (!fit.active) return;
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    shadow.use();
    glUniformMatrix4fv(shadow.at("u_light_view_projection"), 1, GL_FALSE, glm::value_ptr(light_matrix));
    // The faces toward the light keep small things' contact shadows. A closed mesh's other
    // faces lie behind those from the light, so they would change nothing in the map; a
    // plane is one-sided and casts with both sides.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    draw_meshes(casting, false);
    glDisable(GL_CULL_FACE);
    draw_meshes(casting, true);
    // A ray toward the light from above the ground first meets the ground on a face turned
    // away from the light: only those faces need to be in the map, and a gentle ground has
    // none (gather leaves its tiles out).
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    ground_shadow.use();
    glUniformMatrix4fv(ground_shadow.at("u_light_view_projection"), 1, GL_FALSE, glm::value_ptr(light_matrix));
    draw_runs(field_runs_casting);
    glCullFace(GL_BACK);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer);
    if (poll_for_shadow_map) {
      const GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      glFlush();
      poll_until_done(done);
    }
    check_gl("the shadow pass");
  }

  void draw_sky(const RenderFrame& frame, glm::ivec2 window, glm::vec3 to_light, glm::vec3 light_color) {
    const float aspect = float(window.x) / float(window.y);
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
                float shadow_distance, glm::vec3 to_light, glm::vec3 light_color) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Outward faces turn clockwise on screen in a left-handed frame.
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    for (Program* program : {&lit_unshadowed, &lit_faded, &ground_lit, &ground_unshadowed, &ground_faded, &lit})
      set_lit_uniforms(*program, frame, view_projection, light_matrix, shadow_distance, to_light, light_color);
    draw_meshes(seen, false);
    draw_meshes(seen, true);
    ground_lit.use();
    draw_runs(field_runs_seen);
    ground_unshadowed.use();
    draw_runs(field_runs_unshadowed);
    lit_faded.use();
    draw_meshes(seen_faded, false);
    draw_meshes(seen_faded, true);
    ground_faded.use();
    draw_runs(field_runs_faded);
    check_gl("the lit pass");
  }

  void set_lit_uniforms(Program& program, const RenderFrame& frame, const glm::mat4& view_projection,
                        const glm::mat4& light_matrix, float shadow_distance, glm::vec3 to_light,
                        glm::vec3 light_color) {
    program.use();
    glUniform1i(program.at("u_shadow_map"), 0);
    glUniform1f(program.at("u_shadow_texel"), 1.0f / kShadowMapSize);
    glUniform1f(program.at("u_shadow_normal_offset"), 1.5f * std::max(fit.texel().x, fit.texel().y));
    const float depth_range = std::max(fit.far - fit.near, 1e-3f);
    glUniform2f(program.at("u_shadow_bias"), kShadowBias / depth_range, kShadowSlopeBias / depth_range);
    // With no map this frame, everything is lit.
    if (fit.active)
      glUniform2f(program.at("u_shadow_fade"), shadow_distance * kShadowFadeFrom,
                  1 / std::max(shadow_distance * (1 - kShadowFadeFrom), 1e-3f));
    else
      glUniform2f(program.at("u_shadow_fade"), -2, 1);
    glUniformMatrix4fv(program.at("u_view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
    // Clip space [-1, 1] to texture coordinates and depth [0, 1].
    const glm::mat4 lookup = glm::translate(glm::mat4(1), glm::vec3(0.5f)) * glm::scale(glm::mat4(1), glm::vec3(0.5f));
    glUniformMatrix4fv(program.at("u_shadow_lookup"), 1, GL_FALSE, glm::value_ptr(lookup * light_matrix));
    glUniform3fv(program.at("u_to_light"), 1, glm::value_ptr(to_light));
    glUniform3fv(program.at("u_light_color"), 1, glm::value_ptr(light_color));
    glUniform3fv(program.at("u_ambient"), 1, glm::value_ptr(frame.light.ambient));
    glUniform3fv(program.at("u_camera"), 1, glm::value_ptr(frame.camera.position));
    glUniform3fv(program.at("u_fog_color"), 1, glm::value_ptr(frame.fog.color));
    glUniform2f(program.at("u_fog_range"), frame.fog.start, 1 / std::max(frame.fog.end - frame.fog.start, 1e-3f));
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

void Renderer::draw(const RenderFrame& frame, glm::ivec2 window) {
  if (window.x <= 0 || window.y <= 0) return;
  // The world's own viewport: the window's, or a smaller one scaled up at the end.
  glm::ivec2 viewport = window;
  impl_->target_framebuffer = 0;
  if (impl_->render_scale < 1) {
    viewport = glm::max(glm::ivec2(glm::round(glm::vec2(window) * impl_->render_scale)), glm::ivec2(1));
    if (viewport != window) impl_->use_scaled(viewport);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->target_framebuffer);
  const glm::vec3 light_direction = normalized_or(frame.light.direction, glm::vec3(0, -1, 0));
  const glm::vec3 to_light = -light_direction;
  const glm::vec3 light_color = frame.light.color * frame.light.intensity;
  // The window's shape, whatever the world's pixels are rounded to.
  const glm::mat4 view_projection = render::view_projection(frame.camera, window);
  const float aspect = float(window.x) / float(window.y);

  // The part of the view that takes shadows: no farther than the fog hides everything.
  Camera shadowed = frame.camera;
  shadowed.far = std::min({kShadowDistance, frame.camera.far, std::max(frame.fog.end, frame.camera.near * 2)});
  const glm::mat4 shadowed_view_projection = projection_matrix(shadowed, aspect) * view_matrix(shadowed);
  const float shadow_distance = std::max(shadowed.far, 1e-3f);
  const glm::mat4 to_light_space = light_view(light_direction);
  Bounds shadowed_in_light;
  const glm::mat4 ndc_to_light = to_light_space * glm::inverse(shadowed_view_projection);
  for (const glm::vec3& corner : box_corners(glm::vec3(-1), glm::vec3(1), glm::mat4(1))) {
    const glm::vec4 p = ndc_to_light * glm::vec4(corner, 1);
    shadowed_in_light.add(glm::vec3(p) / p.w);
  }

  const float focal =
      float(viewport.y) * 0.5f / std::tan(glm::radians(std::clamp(frame.camera.fov_degrees, 1.0f, 179.0f)) * 0.5f);
  impl_->counts = {};
  impl_->gather(frame, View{frame.camera.position, Frustum(view_projection), Frustum(shadowed_view_projection), focal,
                            to_light_space, to_light, shadowed_in_light});
  const glm::mat4 light_matrix = impl_->fit.matrix(to_light_space);
  impl_->draw_shadow_map(light_matrix);
  glViewport(0, 0, viewport.x, viewport.y);
  glClearColor(frame.fog.color.r, frame.fog.color.g, frame.fog.color.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Opaque things first, then the sky into what they left: fewer pixels shaded.
  impl_->draw_lit(frame, view_projection, light_matrix, shadow_distance, to_light, light_color);
  impl_->draw_sky(frame, window, to_light, light_color);
  impl_->draw_flat(frame, view_projection);
  // The world's last part starts while the UI is prepared.
  glFlush();
  impl_->counts.stats.flushes += 1;
  glBindVertexArray(0);
  if (impl_->target_framebuffer != 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->target_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, viewport.x, viewport.y, 0, 0, window.x, window.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window.x, window.y);
    check_gl("scaling the world up");
  }
}

void Renderer::set_render_scale(float scale) {
  impl_->render_scale = std::isfinite(scale) ? std::clamp(scale, kSmallestRenderScale, 1.0f) : 1.0f;
  // The buffer for a smaller world goes once nothing needs it.
  if (impl_->render_scale >= 1) impl_->release_scaled();
}

float Renderer::render_scale() const { return impl_->render_scale; }

Renderer::Stats Renderer::stats() const { return impl_->counts.stats; }

float default_render_scale(std::string_view gl_renderer, unsigned cores) {
  return software_rasteriser(gl_renderer) && cores < kSoftwareFullScaleCores ? kSoftwareRenderScale : 1;
}

void Renderer::clear(glm::vec3 color, glm::ivec2 viewport) {
  glViewport(0, 0, std::max(viewport.x, 0), std::max(viewport.y, 0));
  glClearColor(color.r, color.g, color.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::string Renderer::gl_description() const {
  auto text = [](GLenum name) {
    const auto* value = reinterpret_cast<const char*>(glGetString(name));
    return std::string(value ? value : "unknown");
  };
  return text(GL_RENDERER) + " (OpenGL " + text(GL_VERSION) + ")";
}

}  // namespace colony::render
