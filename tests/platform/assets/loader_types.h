#pragma once
// Component types the loader tests and the scene-loader fuzzer read scene files into.

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/reflect.h"

namespace colony::test {

class LoaderMarker : public Component {
 public:
  int id = 0;
  static void reflect(TypeBuilder<LoaderMarker>& t) { t.field("id", &LoaderMarker::id); }
};

class LoaderProbe : public Component {
 public:
  int count = 0;
  float speed = 1.0f;
  bool armed = false;
  std::string label;
  Vec3 offset{0.0f};
  Vec4 tint{1.0f};
  Ref<GameObject> target;
  Ref<LoaderMarker> marker;
  std::vector<Ref<GameObject>> route;
  std::vector<int> steps;
  Ref<GameObject> spawn;
  // Whether every reference was in place when the creation step ran.
  bool references_ready_in_awake = false;

  static int awakes;
  void awake() override;
  // Uses what it was given the way game code would: references may be empty (the
  // fuzzer runs frames on whatever it loads).
  void update() override;
  static void reflect(TypeBuilder<LoaderProbe>& t);
};

// A file named by scene data, as sound clips are: kept as the loader resolved it.
struct AssetFile {
  std::string path;
};

class LoaderFile : public Component {
 public:
  AssetFile file;
  static void reflect(TypeBuilder<LoaderFile>& t);
};

}  // namespace colony::test

namespace colony {
template <>
struct FieldCodec<test::AssetFile> {
  static constexpr const char* expected = "a file name";
  static void read(test::AssetFile& v, const Json& j, LoadContext& c) {
    if (!j.is_string()) c.fail(expected);
    v.path = c.asset_path(j.get<std::string>());
  }
};
}  // namespace colony
