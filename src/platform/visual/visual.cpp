/*
 * Binds the fields of three drawing components to their scene-data names, registers the
 * components, and teaches the loader to read a MeshShape from text.
 */
#include "platform/scene/reflect.h"
#include "platform/visual/creature_visual.h"
#include "platform/visual/environment.h"
#include "platform/visual/mesh_renderer.h"

namespace colony {

// This specialization has to be declared before MeshRenderer::reflect, whose "mesh" field needs
// it.
template <>
struct FieldCodec<MeshShape> {
  static constexpr const char* expected = "one of \"box\", \"sphere\", \"capsule\", \"cylinder\", \"plane\"";
  static void read(MeshShape& v, const Json& j, LoadContext& c) {
    // Checked before get, so a number or an object is reported with the list of accepted names.
    if (!j.is_string()) c.fail(expected);
    const std::string s = j.get<std::string>();
    // Matching is exact and case-sensitive: "sphere" selects Sphere, while "Sphere" falls through
    // to the final fail. A new shape needs a branch here and a place in the expected text.
    if (s == "box")
      v = MeshShape::Box;
    else if (s == "sphere")
      v = MeshShape::Sphere;
    else if (s == "capsule")
      v = MeshShape::Capsule;
    else if (s == "cylinder")
      v = MeshShape::Cylinder;
    else if (s == "plane")
      v = MeshShape::Plane;
    else
      c.fail(expected);
  }
};

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh);
  t.field("color", &MeshRenderer::color);
  t.field("offset", &MeshRenderer::offset);
  t.field("size", &MeshRenderer::size);
}

void CreatureVisual::reflect(TypeBuilder<CreatureVisual>& t) {
  t.field("color", &CreatureVisual::color);
  t.field("size", &CreatureVisual::size);
  t.field("dead", &CreatureVisual::dead);
}

void Environment::reflect(TypeBuilder<Environment>& t) {
  t.field("light_direction", &Environment::light_direction);
  t.field("light_color", &Environment::light_color);
  t.field("light_intensity", &Environment::light_intensity);
  t.field("ambient", &Environment::ambient);
  t.field("sky_top", &Environment::sky_top);
  t.field("sky_horizon", &Environment::sky_horizon);
  t.field("fog_color", &Environment::fog_color);
  t.field("fog_start", &Environment::fog_start);
  t.field("fog_end", &Environment::fog_end);
}

COLONY_REGISTER_COMPONENT(MeshRenderer)
COLONY_REGISTER_COMPONENT(CreatureVisual)
COLONY_REGISTER_COMPONENT(Environment)

}  // namespace colony
