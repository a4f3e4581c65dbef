/*
 * Describes collider components to two consumers. For physics, describe() copies a live
 * component's fields into a ColliderDesc, and the component holds the id it was registered under,
 * with 0 meaning not registered. For navigation, callbacks set in reflect() turn a scene's JSON
 * fields and a world matrix into world-space triangles, with no component needed. Terrain uses
 * TerrainShape::triangles for both, so the two get the same grid from the same values.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_module.h"
#include "platform/physics/terrain.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"

namespace colony {
namespace {

// The fallback covers a missing key or an array of the wrong length. An element that is not a
// number makes get<float> throw.
Vec3 json_vec3(const Json& fields, const char* key, Vec3 fallback) {
  auto it = fields.find(key);
  if (it == fields.end() || !it->is_array() || it->size() != 3) return fallback;
  return Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
}

void add_box(const Mat4& world, Vec3 center, Vec3 size, NavSource& out) {
  const Vec3 h = size * 0.5f;
  // The output already holds other objects' vertices, so local corner numbers are shifted: after
  // 24 earlier vertices, corner 2 is index 26.
  const uint32_t base = static_cast<uint32_t>(out.vertices.size());
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the corner number choose the positive side in x, y and z. Corner 6 is
    // binary 110, so it lies at -x, +y, +z, and corners 2, 3, 6 and 7 form the top face. The face
    // table below depends on this numbering.
    const Vec3 corner(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    out.vertices.push_back(Vec3(world * Vec4(center + corner, 1.0f)));
  }
  // Faces wound so that their normals point out; Recast keeps the upward ones.
  const uint32_t faces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 2, 3}, {0, 3, 1},
                                 {4, 5, 7}, {4, 7, 6}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  for (auto& f : faces)
    for (uint32_t v : f) out.indices.push_back(base + v);
}

}  // namespace

void Collider::on_enable() { id_ = PhysicsModule::instance().add(*this); }

void Collider::on_disable() {
  // Without an id there is nothing to remove, so a repeated disable does no harm.
  if (id_) PhysicsModule::instance().remove(*this, id_);
  id_ = 0;
}

void Collider::refresh() {
  // An unregistered collider is left alone, as on_enable would otherwise add a disabled one to the
  // physics world. It picks up its current fields when it is next enabled. The id may differ after
  // a refresh, so callers should not keep an old one.
  if (!id_) return;
  on_disable();
  on_enable();
}

ColliderDesc BoxCollider::describe() const {
  ColliderDesc d;
  d.shape = ColliderShape::Box;
  d.center = center;
  d.size = size;
  d.trigger = is_trigger;
  return d;
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  t.field("center", &BoxCollider::center);
  t.field("size", &BoxCollider::size);
  t.field("is_trigger", &BoxCollider::is_trigger);
  t.nav_geometry([](const Json& fields, const Mat4& world, NavSource& out) {
    // A trigger is not solid and so gives no ground to walk on. A missing flag counts as solid,
    // like the member's default.
    if (auto trigger = fields.find("is_trigger");
        trigger != fields.end() && trigger->is_boolean() && trigger->get<bool>())
      return;
    // The fallbacks repeat the members' defaults, centre 0 and size 1, so a box that omits them
    // has the same extents here as in physics. Change both together.
    add_box(world, json_vec3(fields, "center", Vec3(0.0f)), json_vec3(fields, "size", Vec3(1.0f)), out);
  });
}

ColliderDesc SphereCollider::describe() const {
  ColliderDesc d;
  d.shape = ColliderShape::Sphere;
  d.center = center;
  d.radius = radius;
  d.trigger = is_trigger;
  return d;
}

// Spheres, and capsules below, register no nav_geometry callback, so these functions give the
// walkable mesh no triangles for them.
void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
  t.field("center", &SphereCollider::center);
  t.field("radius", &SphereCollider::radius);
  t.field("is_trigger", &SphereCollider::is_trigger);
}

ColliderDesc CapsuleCollider::describe() const {
  ColliderDesc d;
  d.shape = ColliderShape::Capsule;
  d.center = center;
  d.radius = radius;
  d.height = height;
  d.direction = direction;
  d.trigger = is_trigger;
  return d;
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
  t.field("center", &CapsuleCollider::center);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
  t.field("direction", &CapsuleCollider::direction);
  t.field("is_trigger", &CapsuleCollider::is_trigger);
}

ColliderDesc MeshCollider::describe() const {
  ColliderDesc d;
  d.shape = ColliderShape::Mesh;
  d.center = center;
  d.vertices = vertices;
  // Clamping keeps -1 from becoming 4294967295 in the unsigned cast.
  for (int i : indices) d.indices.push_back(static_cast<uint32_t>(std::max(0, i)));
  d.trigger = is_trigger;
  return d;
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
  t.field("center", &MeshCollider::center);
  t.field("vertices", &MeshCollider::vertices);
  t.field("indices", &MeshCollider::indices);
  t.field("is_trigger", &MeshCollider::is_trigger);
  t.nav_geometry([](const Json& fields, const Mat4& world, NavSource& out) {
    auto v = fields.find("vertices");
    auto i = fields.find("indices");
    if (v == fields.end() || i == fields.end() || !v->is_array() || !i->is_array()) return;
    const Vec3 center = json_vec3(fields, "center", Vec3(0.0f));
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    for (auto& p : *v)
      if (p.is_array() && p.size() == 3)
        out.vertices.push_back(
            Vec3(world * Vec4(center + Vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>()), 1.0f)));
    // Indices in the file count from this mesh's own first vertex, so they are checked against the
    // number it added, not against the whole output.
    const uint32_t count = static_cast<uint32_t>(out.vertices.size()) - base;
    const size_t first_index = out.indices.size();
    for (auto& index : *i)
      if (index.is_number_integer() && index.get<int>() >= 0 && static_cast<uint32_t>(index.get<int>()) < count)
        out.indices.push_back(base + static_cast<uint32_t>(index.get<int>()));
    // Drops an incomplete last triangle: of 8 accepted indices, 8 % 3 = 2 go and 6 stay. A
    // leftover index would shift the corners of every triangle that later objects append.
    const size_t added = out.indices.size() - first_index;
    out.indices.resize(first_index + added - added % 3);
  });
}

// Terrain

float TerrainShape::height_at(float x, float z) const {
  // Hills add up where they overlap, and a negative height digs a hollow.
  float h = base_height;
  for (const TerrainHill& hill : hills) {
    const float d = glm::length(Vec2(x, z) - hill.center);
    // Hills without a positive radius are skipped here, before the division by it.
    if (d >= hill.radius || hill.radius <= 0.0f) continue;
    // Halfway out the cosine is 0 and c is 0.5, so a hill of radius 10 and height 4 adds 2 at
    // distance 5. The curve is flat at both ends, which leaves no crease at the rim.
    const float c = std::cos(d / hill.radius * 3.14159265f) * 0.5f + 0.5f;  // 1 at the centre, 0 at the rim
    h += hill.height * c;
  }
  return h;
}

int TerrainShape::columns() const { return std::max(1, static_cast<int>(std::ceil(size.x / std::max(0.1f, cell)))); }
// size.y is the depth along z, not a height.
int TerrainShape::rows() const { return std::max(1, static_cast<int>(std::ceil(size.y / std::max(0.1f, cell)))); }

// Appends to both vectors, offsetting indices by the vertices already there. The grid starts at
// the local origin and runs toward +x and +z; it is not centred.
void TerrainShape::triangles(std::vector<Vec3>& vertices, std::vector<uint32_t>& indices) const {
  const int cols = columns();
  const int rws = rows();
  const float dx = size.x / static_cast<float>(cols);
  const float dz = size.y / static_cast<float>(rws);
  const uint32_t base = static_cast<uint32_t>(vertices.size());
  for (int r = 0; r <= rws; ++r)
    for (int c = 0; c <= cols; ++c) {
      const float x = dx * static_cast<float>(c);
      const float z = dz * static_cast<float>(r);
      vertices.emplace_back(x, height_at(x, z), z);
    }
  // Each row has one vertex more than it has cells. With 4 columns the stride is 5, so the cell at
  // row 1, column 2 has corners 7, 8, 12 and 13 when base is 0.
  const uint32_t stride = static_cast<uint32_t>(cols + 1);
  for (int r = 0; r < rws; ++r)
    for (int c = 0; c < cols; ++c) {
      const uint32_t i0 = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
      const uint32_t i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
      // Up-facing in a left-handed frame (x right, z forward).
      indices.insert(indices.end(), {i0, i2, i1, i1, i2, i3});
    }
}

// Samples the hill formula at the point's local x and z, then takes the world height of that
// surface point. Between grid vertices this can differ slightly from the triangles physics uses.
// Points beyond the terrain's size still get a height, as nothing clamps them.
float Terrain::height_at_world(Vec3 point) const {
  const Transform& t = game_object().transform();
  const Vec3 local = t.inverse_transform_point(point);
  return t.transform_point(Vec3(local.x, shape().height_at(local.x, local.z), local.z)).y;
}

ColliderDesc Terrain::describe() const {
  ColliderDesc d;
  d.shape = ColliderShape::Mesh;
  d.center = center;
  shape().triangles(d.vertices, d.indices);
  return d;
}

// This specialisation has to come before Terrain::reflect, which registers the hills field: C++
// requires it to be declared before the first use that would instantiate it.
template <>
struct FieldCodec<TerrainHill> {
  static constexpr const char* expected = "a hill {center: [x, z], radius, height}";
  static void read(TerrainHill& v, const Json& j, LoadContext& c) {
    if (!j.is_object()) c.fail(expected);
    // Keys left out keep the value already in v; an unknown key is an error.
    for (auto it = j.begin(); it != j.end(); ++it) {
      c.push_place(it.key());
      if (it.key() == "center")
        FieldCodec<Vec2>::read(v.center, *it, c);
      else if (it.key() == "radius")
        FieldCodec<float>::read(v.radius, *it, c);
      else if (it.key() == "height")
        FieldCodec<float>::read(v.height, *it, c);
      else
        c.fail(expected);
      c.pop_place();
    }
  }
};

void Terrain::reflect(TypeBuilder<Terrain>& t) {
  t.field("size", &Terrain::size);
  t.field("cell", &Terrain::cell);
  t.field("base_height", &Terrain::base_height);
  t.field("hills", &Terrain::hills);
  t.field("color", &Terrain::color);
  t.nav_geometry([](const Json& fields, const Mat4& world, NavSource& out) {
    TerrainShape shape;
    // Unlike the codec above, this reader passes over values of the wrong type and uses a
    // fallback.
    auto number = [&](const char* key, float fallback) {
      auto it = fields.find(key);
      return it != fields.end() && it->is_number() ? it->get<float>() : fallback;
    };
    if (auto s = fields.find("size"); s != fields.end() && s->is_array() && s->size() == 2)
      shape.size = Vec2((*s)[0].get<float>(), (*s)[1].get<float>());
    shape.cell = number("cell", 2.0f);
    shape.base_height = number("base_height", 0.0f);
    if (auto hills = fields.find("hills"); hills != fields.end() && hills->is_array())
      for (auto& h : *hills) {
        if (!h.is_object()) continue;
        TerrainHill hill;
        if (auto c = h.find("center"); c != h.end() && c->is_array() && c->size() == 2)
          hill.center = Vec2((*c)[0].get<float>(), (*c)[1].get<float>());
        if (auto r = h.find("radius"); r != h.end() && r->is_number()) hill.radius = r->get<float>();
        if (auto y = h.find("height"); y != h.end() && y->is_number()) hill.height = y->get<float>();
        shape.hills.push_back(hill);
      }
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    shape.triangles(vertices, indices);
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    // Heights are defined in local space, so the grid is built there first and then moved by the
    // matrix. The local vectors start empty, so their indices count from 0 and need the shift by
    // base.
    for (Vec3 v : vertices) out.vertices.push_back(Vec3(world * Vec4(v, 1.0f)));
    for (uint32_t i : indices) out.indices.push_back(base + i);
  });
}

COLONY_REGISTER_COMPONENT(BoxCollider)
COLONY_REGISTER_COMPONENT(SphereCollider)
COLONY_REGISTER_COMPONENT(CapsuleCollider)
COLONY_REGISTER_COMPONENT(MeshCollider)
COLONY_REGISTER_COMPONENT(Terrain)

}  // namespace colony
