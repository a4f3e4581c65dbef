#pragma once
// On a waypoint's label: shows the waypoint's name in the label's 3D text, and
// renumbers the waypoints ("WP001", "WP002", ...) when a label is made under a fresh
// "WayPoint" and whenever a label goes.

#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;
class GameObject;

class WaypointDebug final : public Component {
 public:
  static void reflect(TypeBuilder<WaypointDebug>& t);

  void awake() override;
  void update() override;
  void on_destroy() override;

 private:
  void RenameWPs(const GameObject* overlook);
};

}  // namespace colony
