// Feeds arbitrary bytes to the scene loader: parse, check, instantiate, copy every
// template, run a frame's steps, and clear the scene again. Only AssetError may come
// out; anything else, a crash, a leak or a hang is a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets/asset_error.h"
#include "platform/assets/scene_file.h"
#include "platform/debug/log.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"

namespace colony::fuzz {

// Walkable triangles from scene data, read on the loading thread.
class FloorTile : public Component {
 public:
  Vec3 size{1.0f};
  static void reflect(TypeBuilder<FloorTile>& t) {
    t.field("size", &FloorTile::size);
    t.nav_geometry([](const Json& fields, const Mat4& world, NavSource& out) {
      Vec3 size(1.0f);
      if (auto it = fields.find("size");
          it != fields.end() && it->is_array() && it->size() == 3 && (*it)[0].is_number() && (*it)[2].is_number())
        size = Vec3((*it)[0].get<float>(), 0.0f, (*it)[2].get<float>());
      const auto base = static_cast<uint32_t>(out.vertices.size());
      for (Vec3 corner : {Vec3(-1, 0, -1), Vec3(1, 0, -1), Vec3(1, 0, 1), Vec3(-1, 0, 1)})
        out.vertices.push_back(Vec3(world * Vec4(corner * size * 0.5f, 1.0f)));
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
    });
  }
};

}  // namespace colony::fuzz

namespace colony::fuzz {
COLONY_REGISTER_COMPONENT(FloorTile)
}  // namespace colony::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  colony::log::set_quiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace colony;
  static Scene scene;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const SceneDocument document = parse_scene_text(text, "fuzz.json", true);
    instantiate_scene(scene, document, {});
    std::vector<GameObject*> models;
    for (auto& model : scene.templates()) models.push_back(model.get());
    for (GameObject* model : models) scene.instantiate(*model, Vec3(0.0f), kIdentityRotation);
    scene.run_starts();
    scene.run_fixed_updates();
    scene.run_updates();
    scene.run_late_updates();
    scene.destroy_pending();
  } catch (const AssetError&) {
    // Rejected with a message: what bad input should get.
  }
  scene.unload();
  if (scene.object_count() != 0 || !scene.roots().empty()) __builtin_trap();
  return 0;
}
