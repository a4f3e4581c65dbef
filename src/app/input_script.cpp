#include "app/input_script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/assets/asset_error.h"
#include "platform/assets/json_file.h"
#include "platform/input/input.h"
#include "platform/input/key.h"

namespace colony {
namespace {

using nlohmann::json;

struct KindName {
  const char* key;
  ScriptEvent::Kind kind;
};
constexpr KindName kKinds[] = {
    {"axis", ScriptEvent::Kind::Axis},
    {"key_down", ScriptEvent::Kind::KeyDown},
    {"key_up", ScriptEvent::Kind::KeyUp},
    {"press", ScriptEvent::Kind::Press},
    {"release", ScriptEvent::Kind::Release},
    {"click", ScriptEvent::Kind::Click},
    {"touch_down", ScriptEvent::Kind::TouchDown},
    {"touch_move", ScriptEvent::Kind::TouchMove},
    {"touch_up", ScriptEvent::Kind::TouchUp},
    {"consent", ScriptEvent::Kind::Consent},
    {"quit", ScriptEvent::Kind::Quit},
};

}  // namespace

std::vector<ScriptEvent> parse_input_script(const std::string& text, const std::string& file_name) {
  const json doc = parse_json_text(text, file_name);
  if (!doc.is_object()) throw AssetError(file_name, "/", "expected an object with \"events\"");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "events" && it.key() != "comment")
      throw AssetError(file_name, "/" + it.key(), "unknown key (a script has \"events\")");
  auto events = doc.find("events");
  if (events == doc.end() || !events->is_array()) throw AssetError(file_name, "/events", "expected a list of events");
  std::vector<ScriptEvent> out;
  for (size_t i = 0; i < events->size(); ++i) {
    const std::string place = "/events/" + std::to_string(i);
    const json& e = (*events)[i];
    if (!e.is_object()) throw AssetError(file_name, place, "expected an event (an object with \"t\")");
    ScriptEvent event;
    event.place = place;
    auto t = e.find("t");
    if (t == e.end() || !t->is_number() || t->get<double>() < 0.0)
      throw AssetError(file_name, place + "/t", "expected the event's time in seconds (a number, 0 or more)");
    event.time = t->get<double>();
    int kinds = 0;
    for (const KindName& k : kKinds) {
      auto v = e.find(k.key);
      if (v == e.end()) continue;
      ++kinds;
      event.kind = k.kind;
      const std::string vplace = place + "/" + k.key;
      switch (k.kind) {
        case ScriptEvent::Kind::Axis:
          if (!v->is_string() || axis_index(v->get<std::string>()) < 0)
            throw AssetError(file_name, vplace, "expected \"Horizontal\" or \"Vertical\"");
          event.name = v->get<std::string>();
          if (auto value = e.find("value");
              value == e.end() || !value->is_number() || value->get<float>() < -1.0f || value->get<float>() > 1.0f)
            throw AssetError(file_name, place + "/value", "expected the axis value, a number from -1 to 1");
          else
            event.value = value->get<float>();
          break;
        case ScriptEvent::Kind::KeyDown:
        case ScriptEvent::Kind::KeyUp:
        case ScriptEvent::Kind::Press:
        case ScriptEvent::Kind::Release:
        case ScriptEvent::Kind::Click:
          if (!v->is_string() || v->get<std::string>().empty())
            throw AssetError(file_name, vplace,
                             k.kind == ScriptEvent::Kind::KeyDown || k.kind == ScriptEvent::Kind::KeyUp
                                 ? "expected a key name (a string)"
                                 : "expected the path of an on-screen control (a string)");
          event.name = v->get<std::string>();
          if ((k.kind == ScriptEvent::Kind::KeyDown || k.kind == ScriptEvent::Kind::KeyUp) &&
              !key_from_name(event.name))
            throw AssetError(file_name, vplace,
                             "unknown key \"" + event.name +
                                 "\" (keys: LeftShift, Space, Escape, W, A, S, D, Up, Down, Left, Right, ...)");
          break;
        case ScriptEvent::Kind::TouchDown:
        case ScriptEvent::Kind::TouchMove:
        case ScriptEvent::Kind::TouchUp:
          if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
            throw AssetError(file_name, vplace, "expected a screen position [x, y] in pixels");
          event.position = Vec2((*v)[0].get<float>(), (*v)[1].get<float>());
          if (auto id = e.find("id"); id != e.end()) {
            if (!id->is_number_integer() || id->get<int>() < 0)
              throw AssetError(file_name, place + "/id", "expected a touch id (a whole number, 0 or more)");
            event.touch_id = id->get<int>();
          }
          break;
        case ScriptEvent::Kind::Consent:
          if (!v->is_string() || v->get<std::string>() != "close")
            throw AssetError(file_name, vplace, "expected \"close\"");
          break;
        case ScriptEvent::Kind::Quit:
          if (!v->is_boolean() || !v->get<bool>()) throw AssetError(file_name, vplace, "expected true");
          break;
      }
    }
    if (kinds != 1)
      throw AssetError(file_name, place,
                       "expected exactly one of axis, key_down, key_up, press, release, click, touch_down, "
                       "touch_move, touch_up, consent, quit");
    for (auto it = e.begin(); it != e.end(); ++it) {
      const std::string& key = it.key();
      bool known = key == "t" || key == "value" || key == "id" || key == "comment";
      for (const KindName& k : kKinds) known = known || key == k.key;
      if (!known) throw AssetError(file_name, place + "/" + key, "unknown key");
    }
    out.push_back(event);
  }
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.time < b.time; });
  return out;
}

std::vector<ScriptEvent> load_input_script(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError(path.string(), "", "cannot open the input script");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return parse_input_script(buffer.str(), path.string());
}

}  // namespace colony
