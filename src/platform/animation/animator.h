#pragma once
// Parameter-driven animation: named bool, float and trigger parameters that the game
// sets, and a small state table from scene data that the renderer shows as poses.
// Nothing in the game reads states. Setting a parameter the table does not name, or
// on an inactive object, is allowed and has no effect beyond storing it.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

struct AnimatorState {
  std::string name;
  std::string pose;          // how the renderer draws it: "idle", "walk", "run", "attack", "dead", ...
  std::string when_bool;     // entered while this bool is true (first match wins, top to bottom)
  std::string when_trigger;  // or when this trigger is set (consumed on entry; the state then holds)
};

class Animator : public Component {
 public:
  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  void set_float(std::string_view name, float value);
  float get_float(std::string_view name) const;
  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  bool get_trigger(std::string_view name) const;

  // For the renderer: the state the table picks now and seconds spent in it (game time).
  const std::string& current_pose() const { return pose_; }
  float state_time() const { return state_time_; }
  void advance(float dt);
  void awake() override;
  void on_enable() override;
  void on_disable() override;

  std::vector<AnimatorState> states;
  float speed = 1.0f;

  static void reflect(TypeBuilder<Animator>& t);

 private:
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, bool, std::less<>> triggers_;
  std::string state_;
  std::string pose_ = "idle";
  float state_time_ = 0.0f;
  bool entered_by_trigger_ = false;
};

}  // namespace colony
