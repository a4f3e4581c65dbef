#include "navigation/checkpoint_scan.h"

#include "core/tags.h"
#include "platform/scene/scene.h"

namespace colony::checkpoint_scan {

namespace {
uint64_t g_generation = 1;

// Told by the scene before its objects are cleared for another scene file.
class LoadWatch final : public SceneSystem {
 public:
  explicit LoadWatch(Scene& /*scene*/) {}
  ~LoadWatch() override { ++g_generation; }
  void on_scene_unload() override { ++g_generation; }
};
}  // namespace

std::vector<Ref<GameObject>> find_all() {
  std::vector<Ref<GameObject>> out;
  if (Scene* scene = Scene::current())
    for (GameObject* object : scene->find_all_with_tag(tags::kCheckpoint)) out.emplace_back(object);
  return out;
}

uint64_t scene_generation() {
  Scene* scene = Scene::current();
  if (!scene) return 0;  // nothing to collect yet: a list read now is built once a scene runs
  scene->system<LoadWatch>();
  return g_generation;
}

}  // namespace colony::checkpoint_scan
