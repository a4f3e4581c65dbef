/*
 * Converts input scripts between JSON text and InputScript in both directions, so a recorded
 * session can be saved and replayed. Reading goes from file to text to parse_input_script_text,
 * which checks values before storing them and throws AssetError with the file and a place such as
 * /events/3/t. Writing goes through format_input_script, whose keys and value shapes must stay
 * within what the parser accepts. The kinds table drives both the lookup of an event's kind and
 * the check for unknown keys, while event_line spells the same keys out by hand.
 */
#include "app/input_script.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/assets/asset_error.h"
#include "platform/assets/json_file.h"
#include "platform/input/input.h"
#include "platform/input/input_module.h"
#include "platform/input/key.h"

namespace colony {
namespace {

using nlohmann::json;

struct KindName {
  const char* key;
  ScriptEvent::Kind kind;
};
// An event's kind is given by which of these keys it contains. ConsentLink has no row because it
// shares the consent key and is told apart by its value. A new kind needs a row here, its name in
// the list below, a case in the parser's switch and a case in event_line.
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
    {"mouse_down", ScriptEvent::Kind::MouseDown},
    {"mouse_move", ScriptEvent::Kind::MouseMove},
    {"mouse_up", ScriptEvent::Kind::MouseUp},
    {"left_stick", ScriptEvent::Kind::LeftStick},
    {"right_stick", ScriptEvent::Kind::RightStick},
    {"button_down", ScriptEvent::Kind::ButtonDown},
    {"button_up", ScriptEvent::Kind::ButtonUp},
    {"release_all", ScriptEvent::Kind::ReleaseAll},
    {"screen", ScriptEvent::Kind::Screen},
    {"reachable", ScriptEvent::Kind::Reachable},
    {"ad", ScriptEvent::Kind::AdClose},
};
constexpr const char* kKindList =
    "axis, key_down, key_up, press, release, click, touch_down, touch_move, touch_up, consent, quit, mouse_down, "
    "mouse_move, mouse_up, left_stick, right_stick, button_down, button_up, release_all, screen, reachable, ad";

// Indexed by the numeric value of ControllerButton, so the order must match that enum. The
// assertion below catches a differing count but not a swapped pair.
constexpr const char* kButtonNames[] = {"South", "East", "West", "North", "Start", "Back"};
static_assert(std::size(kButtonNames) == static_cast<size_t>(ControllerButton::Count));

// Tests the element types as well as the size, since converting a non-number would throw the JSON
// library's own exception instead of an AssetError that names the place.
bool is_pair(const json& v) { return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number(); }

Vec2 pair_of(const json& v) { return {v[0].get<float>(), v[1].get<float>()}; }

// Appends one float per frame, expanding runs: 0.02, [0.01, 3] becomes 0.02, 0.01, 0.01, 0.01. The
// result has one entry for each frame, which lets the headless loop index it by frame.
void read_frames(const json& frames, const std::string& file, std::vector<float>& out) {
  if (!frames.is_array()) throw AssetError(file, "/frames", "expected a list of frame lengths");
  for (size_t i = 0; i < frames.size(); ++i) {
    const json& f = frames[i];
    const std::string place = "/frames/" + std::to_string(i);
    if (f.is_number() && f.get<double>() >= 0.0 && f.get<double>() <= 1.0) {
      out.push_back(f.get<float>());
    } else if (f.is_array() && f.size() == 2 && f[0].is_number() && f[0].get<double>() >= 0.0 &&
               f[0].get<double>() <= 1.0 && f[1].is_number_unsigned() && f[1].get<uint64_t>() > 0 &&
               f[1].get<uint64_t>() <= 100'000'000) {
      out.insert(out.end(), f[1].get<size_t>(), f[0].get<float>());
    } else {
      throw AssetError(file, place,
                       "expected a frame length in seconds (0 to 1) or [length, count] for a run of equal frames");
    }
  }
}

// Fills in only the keys that are present; the others keep RecordedStart's defaults, so a
// hand-written start can give just a seed. An unknown key is an error, so a misspelt one cannot
// silently leave a default in place.
RecordedStart read_start(const json& s, const std::string& file) {
  if (!s.is_object()) throw AssetError(file, "/start", "expected an object (seed, scene, screen, prefs, ...)");
  RecordedStart start;
  for (auto it = s.begin(); it != s.end(); ++it) {
    const std::string& key = it.key();
    const json& v = it.value();
    const std::string place = "/start/" + key;
    if (key == "seed") {
      // Holds for whole numbers without a minus sign or a fraction: 2 passes, while -2 and 2.0 do
      // not.
      if (!v.is_number_unsigned())
        throw AssetError(file, place, "expected the random seed (a whole number, 0 or more)");
      start.seed = v.get<uint64_t>();
    } else if (key == "scene") {
      if (!v.is_number_unsigned()) throw AssetError(file, place, "expected a build index (a whole number, 0 or more)");
      start.scene = v.get<int>();
    } else if (key == "level") {
      if (!v.is_number_integer()) throw AssetError(file, place, "expected a level number (a whole number)");
      start.level = v.get<int>();
    } else if (key == "screen") {
      if (!is_pair(v) || !v[0].is_number_unsigned() || !v[1].is_number_unsigned() || v[0].get<int>() < 1 ||
          v[1].get<int>() < 1)
        throw AssetError(file, place, "expected the screen size [width, height] in pixels");
      start.width = v[0].get<int>();
      start.height = v[1].get<int>();
    } else if (key == "services") {
      if (!v.is_string() || (v.get<std::string>() != "desktop" && v.get<std::string>() != "headless"))
        throw AssetError(file, place, "expected \"desktop\" or \"headless\"");
      start.desktop = v.get<std::string>() == "desktop";
    } else if (key == "reachable") {
      if (!v.is_boolean()) throw AssetError(file, place, "expected true or false");
      start.reachable = v.get<bool>();
    } else if (key == "prefs") {
      if (!v.is_object()) throw AssetError(file, place, "expected the store's values by key");
      for (auto p = v.begin(); p != v.end(); ++p) {
        const json& typed = p.value();
        const std::string vplace = place + "/" + p.key();
        PrefStore::Value value;
        value.key = p.key();
        // The type is spelt out because a bare 1 could be either: {"int": 1} and {"float": 1}
        // restore different kinds of value. Requiring exactly one member refuses an entry that
        // gives both.
        if (typed.is_object() && typed.size() == 1 && typed.contains("int") && typed["int"].is_number_integer()) {
          value.is_int = true;
          value.i = typed["int"].get<int32_t>();
        } else if (typed.is_object() && typed.size() == 1 && typed.contains("float") && typed["float"].is_number()) {
          value.is_int = false;
          value.f = typed["float"].get<float>();
        } else {
          throw AssetError(file, vplace, "expected {\"int\": N} or {\"float\": X}");
        }
        start.prefs.push_back(std::move(value));
      }
    } else {
      throw AssetError(file, place, "unknown key (seed, scene, level, screen, services, reachable, prefs)");
    }
  }
  return start;
}

}  // namespace

// Gives "?" outside the table. That text is not a button name, so controller_button_from_name
// finds nothing for it and the parser would refuse it.
const char* controller_button_name(int button) {
  return button >= 0 && button < static_cast<int>(std::size(kButtonNames)) ? kButtonNames[button] : "?";
}

std::optional<int> controller_button_from_name(const std::string& name) {
  for (size_t i = 0; i < std::size(kButtonNames); ++i)
    if (name == kButtonNames[i]) return static_cast<int>(i);
  return std::nullopt;
}

InputScript parse_input_script_text(const std::string& text, const std::string& file_name) {
  const json doc = parse_json_text(text, file_name);
  if (!doc.is_object()) throw AssetError(file_name, "/", "expected an object with \"events\"");
  InputScript script;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    if (key == "comment") {
      if (it->is_string()) script.comment = it->get<std::string>();
    } else if (key == "frames") {
      read_frames(*it, file_name, script.frames);
    } else if (key == "start") {
      script.start = read_start(*it, file_name);
    } else if (key != "events") {
      throw AssetError(file_name, "/" + key,
                       "unknown key (a script has \"events\", and a recording \"frames\" and \"start\")");
    }
  }
  auto events = doc.find("events");
  if (events == doc.end() || !events->is_array()) throw AssetError(file_name, "/events", "expected a list of events");
  std::vector<ScriptEvent>& out = script.events;
  for (size_t i = 0; i < events->size(); ++i) {
    const std::string place = "/events/" + std::to_string(i);
    const json& e = (*events)[i];
    if (!e.is_object()) throw AssetError(file_name, place, "expected an event (an object with \"t\")");
    ScriptEvent event;
    // Set before the sort, so it holds the event's index in the file, not its position in playing
    // order.
    event.place = place;
    auto t = e.find("t");
    if (t == e.end() || !t->is_number() || t->get<double>() < 0.0)
      throw AssetError(file_name, place + "/t", "expected the event's time in seconds (a number, 0 or more)");
    event.time = t->get<double>();
    if (auto frame = e.find("frame"); frame != e.end()) {
      // Frames count from 1, the number the headless loop passes to the player before its first
      // step. An event without this key keeps the default, and event_line writes the key only for
      // values above 0.
      if (!frame->is_number_unsigned() || frame->get<long long>() < 1)
        throw AssetError(file_name, place + "/frame",
                         "expected the frame the event comes before (a whole number from 1)");
      event.frame = frame->get<long long>();
    }
    int kinds = 0;
    // Runs through the whole table instead of stopping at the first match, so an event with both
    // press and click reaches a count of 2 and is refused below, as is one with no kind at all.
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
          // The value sits in a sibling key and is required, unlike the id of a touch. The
          // variable declared in the condition is still in scope in the else branch, where it is
          // known to be a number in range.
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
          // These kinds share the non-empty string check. Key names are also looked up, but
          // control paths are not, since no scene is available at this point.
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
        case ScriptEvent::Kind::MouseDown:
        case ScriptEvent::Kind::MouseMove:
        case ScriptEvent::Kind::MouseUp:
          if (!is_pair(*v)) throw AssetError(file_name, vplace, "expected a screen position [x, y] in pixels");
          event.position = pair_of(*v);
          // Optional; without it the event keeps its default touch id. The mouse kinds share this
          // branch, so an id on them is accepted, though event_line does not write it back.
          if (auto id = e.find("id"); id != e.end()) {
            if (!id->is_number_integer() || id->get<int>() < 0)
              throw AssetError(file_name, place + "/id", "expected a touch id (a whole number, 0 or more)");
            event.touch_id = id->get<int>();
          }
          break;
        case ScriptEvent::Kind::LeftStick:
        case ScriptEvent::Kind::RightStick:
          // Compared as doubles, so 1.00000001 is refused even though it would round to 1 as a
          // float.
          if (!is_pair(*v) || std::abs((*v)[0].get<double>()) > 1.0 || std::abs((*v)[1].get<double>()) > 1.0)
            throw AssetError(file_name, vplace, "expected the stick's [x, y], each from -1 to 1");
          event.position = pair_of(*v);
          break;
        case ScriptEvent::Kind::ButtonDown:
        case ScriptEvent::Kind::ButtonUp:
          if (!v->is_string() || !controller_button_from_name(v->get<std::string>()))
            throw AssetError(file_name, vplace, "expected a controller button (South, East, West, North, Start, Back)");
          event.name = v->get<std::string>();
          break;
        case ScriptEvent::Kind::Screen:
          // Both sides must be whole numbers from 1 to 16384. Floats hold these exactly, so
          // event_line can cast the stored position back to int without loss.
          if (!is_pair(*v) || !(*v)[0].is_number_unsigned() || !(*v)[1].is_number_unsigned() ||
              (*v)[0].get<int>() < 1 || (*v)[1].get<int>() < 1 || (*v)[0].get<int>() > 16384 ||
              (*v)[1].get<int>() > 16384)
            throw AssetError(file_name, vplace, "expected the screen size [width, height] in pixels");
          event.position = pair_of(*v);
          break;
        case ScriptEvent::Kind::Reachable:
          if (!v->is_boolean()) throw AssetError(file_name, vplace, "expected true or false");
          event.flag = v->get<bool>();
          break;
        case ScriptEvent::Kind::AdClose:
          if (!v->is_string() || v->get<std::string>() != "close")
            throw AssetError(file_name, vplace, "expected \"close\"");
          break;
        case ScriptEvent::Kind::Consent:
        case ScriptEvent::Kind::ConsentLink:
          if (!v->is_string() || (v->get<std::string>() != "close" && v->get<std::string>() != "link"))
            throw AssetError(file_name, vplace, "expected \"close\" or \"link\"");
          // The table gave Consent for this key; only the value separates the two kinds.
          if (v->get<std::string>() == "link") event.kind = ScriptEvent::Kind::ConsentLink;
          break;
        case ScriptEvent::Kind::Quit:
        case ScriptEvent::Kind::ReleaseAll:
          if (!v->is_boolean() || !v->get<bool>()) throw AssetError(file_name, vplace, "expected true");
          break;
      }
    }
    if (kinds != 1) throw AssetError(file_name, place, std::string("expected exactly one of ") + kKindList);
    for (auto it = e.begin(); it != e.end(); ++it) {
      const std::string& key = it.key();
      bool known = key == "t" || key == "frame" || key == "value" || key == "id" || key == "comment";
      for (const KindName& k : kKinds) known = known || key == k.key;
      if (!known) throw AssetError(file_name, place + "/" + key, "unknown key");
    }
    out.push_back(event);
  }
  // Stable, so events at the same time keep their file order: a key_down and then a key_up, both
  // at 1.0, stay in that sequence. The frame number takes no part in the comparison.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.time < b.time; });
  return script;
}

std::vector<ScriptEvent> parse_input_script(const std::string& text, const std::string& file_name) {
  return parse_input_script_text(text, file_name).events;
}

InputScript load_input_script_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError(path.string(), "", "cannot open the input script");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return parse_input_script_text(buffer.str(), path.string());
}

std::vector<ScriptEvent> load_input_script(const std::filesystem::path& path) {
  return load_input_script_file(path).events;
}

namespace {

// The shortest text that reads back to the same float, and likewise for doubles.
template <class T>
std::string number(T value) {
  // Forty characters are more than the longest shortest-form double needs, so the conversion
  // cannot run out of room. No terminator is written, hence the string is built up to the end
  // pointer. The output ignores the locale, so the decimal mark stays a point, as JSON needs.
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string pair_text(Vec2 v) {
  std::string out = "[";
  out += number(v.x);
  out += ", ";
  out += number(v.y);
  out += "]";
  return out;
}

// Produces one event as a single-line object, for example {"t": 1.5, "frame": 90, "key_down":
// "Space"}. Beyond the time and frame it writes just the fields that the kind uses. The place is
// left out because parsing derives it again.
std::string event_line(const ScriptEvent& e) {
  std::string line = "{\"t\": " + number(e.time);
  if (e.frame > 0) line += ", \"frame\": " + std::to_string(e.frame);
  auto add = [&](const char* key, const std::string& value) { line += std::string(", \"") + key + "\": " + value; };
  // Dumping through the JSON library adds the surrounding quotes and escapes quotes, backslashes
  // and control characters in the name.
  auto quoted = [](const std::string& s) { return json(s).dump(); };
  switch (e.kind) {
    case ScriptEvent::Kind::Axis:
      add("axis", quoted(e.name));
      add("value", number(e.value));
      break;
    case ScriptEvent::Kind::KeyDown:
      add("key_down", quoted(e.name));
      break;
    case ScriptEvent::Kind::KeyUp:
      add("key_up", quoted(e.name));
      break;
    case ScriptEvent::Kind::Press:
      add("press", quoted(e.name));
      break;
    case ScriptEvent::Kind::Release:
      add("release", quoted(e.name));
      break;
    case ScriptEvent::Kind::Click:
      add("click", quoted(e.name));
      break;
    case ScriptEvent::Kind::TouchDown:
    case ScriptEvent::Kind::TouchMove:
    case ScriptEvent::Kind::TouchUp:
      add(e.kind == ScriptEvent::Kind::TouchDown   ? "touch_down"
          : e.kind == ScriptEvent::Kind::TouchMove ? "touch_move"
                                                   : "touch_up",
          pair_text(e.position));
      add("id", std::to_string(e.touch_id));
      break;
    case ScriptEvent::Kind::MouseDown:
      add("mouse_down", pair_text(e.position));
      break;
    case ScriptEvent::Kind::MouseMove:
      add("mouse_move", pair_text(e.position));
      break;
    case ScriptEvent::Kind::MouseUp:
      add("mouse_up", pair_text(e.position));
      break;
    case ScriptEvent::Kind::LeftStick:
      add("left_stick", pair_text(e.position));
      break;
    case ScriptEvent::Kind::RightStick:
      add("right_stick", pair_text(e.position));
      break;
    case ScriptEvent::Kind::ButtonDown:
      add("button_down", quoted(e.name));
      break;
    case ScriptEvent::Kind::ButtonUp:
      add("button_up", quoted(e.name));
      break;
    case ScriptEvent::Kind::ReleaseAll:
      add("release_all", "true");
      break;
    case ScriptEvent::Kind::Screen:
      add("screen", "[" + std::to_string(static_cast<int>(e.position.x)) + ", " +
                        std::to_string(static_cast<int>(e.position.y)) + "]");
      break;
    case ScriptEvent::Kind::Reachable:
      add("reachable", e.flag ? "true" : "false");
      break;
    case ScriptEvent::Kind::AdClose:
      add("ad", "\"close\"");
      break;
    case ScriptEvent::Kind::Consent:
      add("consent", "\"close\"");
      break;
    case ScriptEvent::Kind::ConsentLink:
      add("consent", "\"link\"");
      break;
    case ScriptEvent::Kind::Quit:
      add("quit", "true");
      break;
  }
  return line + "}";
}

}  // namespace

// Each optional section ends with a comma, which is valid only because events is always written
// last, even when the list is empty.
std::string format_input_script(const InputScript& script) {
  std::string out = "{\n";
  if (!script.comment.empty()) out += "  \"comment\": " + json(script.comment).dump() + ",\n";
  if (const auto& s = script.start) {
    out += "  \"start\": {\"seed\": " + std::to_string(s->seed) + ", \"scene\": " + std::to_string(s->scene);
    if (s->level) out += ", \"level\": " + std::to_string(*s->level);
    out += ", \"screen\": [" + std::to_string(s->width) + ", " + std::to_string(s->height) + "]";
    out += std::string(", \"services\": ") + (s->desktop ? "\"desktop\"" : "\"headless\"");
    // Left out when unset, which keeps an unknown network state distinct from a recorded false.
    if (s->reachable) out += std::string(", \"reachable\": ") + (*s->reachable ? "true" : "false");
    out += ",\n    \"prefs\": {";
    for (size_t i = 0; i < s->prefs.size(); ++i) {
      const PrefStore::Value& v = s->prefs[i];
      out += (i ? ", " : "") + json(v.key).dump() + ": " +
             (v.is_int ? "{\"int\": " + std::to_string(v.i) + "}" : "{\"float\": " + number(v.f) + "}");
    }
    out += "}},\n";
  }
  if (!script.frames.empty()) {
    out += "  \"frames\": [";
    size_t run_count = 0;
    for (size_t i = 0; i < script.frames.size();) {
      // Finds the end of the run of equal frames starting at i: 0.02, 0.02, 0.02, 0.05 come out as
      // [0.02, 3], 0.05. The comparison is exact, so expanding the runs gives back the same
      // sequence.
      size_t j = i;
      while (j < script.frames.size() && script.frames[j] == script.frames[i]) ++j;
      // The comma goes before every run but the first, and the count is raised in the same
      // expression. The break test therefore sees 8 at the eighth run, so the first line holds
      // seven runs and later full ones eight.
      out += run_count++ ? ", " : "";
      if (run_count % 8 == 0) out += "\n    ";
      if (j - i > 1) {
        out += "[";
        out += number(script.frames[i]);
        out += ", ";
        out += std::to_string(j - i);
        out += "]";
      } else {
        out += number(script.frames[i]);
      }
      i = j;
    }
    out += "],\n";
  }
  out += "  \"events\": [";
  for (size_t i = 0; i < script.events.size(); ++i) out += (i ? ",\n    " : "\n    ") + event_line(script.events[i]);
  out += script.events.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

// Writes beside the target and renames over it at the end, so a failed write leaves an earlier
// recording at that path untouched.
void write_input_script(const InputScript& script, const std::filesystem::path& path) {
  const std::filesystem::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path.string() + ": cannot write the input script");
    out << format_input_script(script);
    // Flushing here brings out late errors such as a full disk while they can still be checked;
    // the destructor would drop them. The end of the block closes the file before the rename.
    out.flush();
    if (!out) throw std::runtime_error(path.string() + ": cannot write the input script");
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    // The error object is reused only to keep remove from throwing. Its new value is not looked
    // at, and the failed rename is what gets reported.
    std::filesystem::remove(temporary, error);
    throw std::runtime_error(path.string() + ": cannot write the input script");
  }
}

}  // namespace colony
