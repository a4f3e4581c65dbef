#pragma once
// A component whose operations record their calls (one of each argument kind), a
// trace recorder, and scene text for a screen canvas of buttons placed by their
// bottom-left corner.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/debug/trace.h"
#include "platform/scene/component.h"
#include "support/test_world.h"

namespace colony::test {

class UiProbe : public Component {
 public:
  static void reflect(TypeBuilder<UiProbe>& t);

  void ping() { calls.push_back("ping"); }
  void take_int(int v) { calls.push_back("int " + std::to_string(v)); }
  void take_float(float v) { calls.push_back("float " + std::to_string(v)); }
  void take_bool(bool v) { calls.push_back(v ? "bool true" : "bool false"); }
  void take_string(std::string v) { calls.push_back("string " + v); }

  std::vector<std::string> calls;
};

// Trace lines of one kind while it lives.
class TraceRecorder {
 public:
  TraceRecorder() {
    Trace::set_listener([this](const std::string& line) { lines_.push_back(nlohmann::json::parse(line)); });
  }
  ~TraceRecorder() { Trace::set_listener(nullptr); }
  std::vector<nlohmann::json> of(const std::string& event) const {
    std::vector<nlohmann::json> out;
    for (auto& l : lines_)
      if (l["event"] == event) out.push_back(l);
    return out;
  }

 private:
  std::vector<nlohmann::json> lines_;
};

// {"name": ..., "components": [RectTransform at (x, y) of size (w, h), extra...]}
inline nlohmann::json ui_object(const std::string& name, float x, float y, float w, float h,
                                std::vector<nlohmann::json> extra = {}, std::vector<nlohmann::json> children = {}) {
  nlohmann::json components = nlohmann::json::array();
  components.push_back({{"type", "RectTransform"},
                        {"anchor_min", {0, 0}},
                        {"anchor_max", {0, 0}},
                        {"pivot", {0, 0}},
                        {"anchored_position", {x, y}},
                        {"size", {w, h}}});
  for (auto& e : extra) components.push_back(e);
  nlohmann::json object = {{"name", name}, {"components", components}};
  if (!children.empty()) object["children"] = children;
  return object;
}

inline nlohmann::json handler(const std::string& operation, nlohmann::json argument = nullptr,
                              const std::string& target = "Target", const std::string& component = "UiProbe") {
  nlohmann::json h = {{"target", target}, {"component", component}, {"operation", operation}};
  if (!argument.is_null()) h["argument"] = argument;
  return h;
}

// A scene of a probe object "Target" and a screen canvas "Menu" holding `children`.
inline std::string ui_scene(std::vector<nlohmann::json> children, int sort_order = 0) {
  nlohmann::json canvas = {
      {"name", "Menu"},
      {"components", {{{"type", "Canvas"}, {"sort_order", sort_order}}, {{"type", "RectTransform"}}}},
      {"children", children}};
  nlohmann::json scene = {{"format", 1},
                          {"objects", {{{"name", "Target"}, {"components", {{{"type", "UiProbe"}}}}}, canvas}}};
  return scene.dump();
}

}  // namespace colony::test
