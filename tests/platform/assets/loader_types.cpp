/*
 * Implements the probe component that scene files fill in: awake() counts itself and notes whether
 * the references were already resolved, and update() uses the loaded values.
 */
#include "loader_types.h"

#include "platform/scene/game_object.h"

namespace colony::test {

int LoaderProbe::awakes = 0;

void LoaderProbe::awake() {
  ++awakes;
  references_ready_in_awake = target && marker;
  // An empty route leaves the result to target and marker; one empty entry turns it false for
  // good.
  for (const Ref<GameObject>& stop : route) references_ready_in_awake = references_ready_in_awake && stop;
}

void LoaderProbe::update() {
  if (target) target->transform().translate(offset * speed);
  // Steps come from scene data and may lie outside the route, which plain indexing would not
  // check.
  for (int step : steps) (void)colony::element(route, step);
  if (armed) (void)marker->id;
}

// references_ready_in_awake is left out because it is a result, not something a file sets.
void LoaderProbe::reflect(TypeBuilder<LoaderProbe>& t) {
  t.field("count", &LoaderProbe::count);
  t.field("speed", &LoaderProbe::speed);
  t.field("armed", &LoaderProbe::armed);
  t.field("label", &LoaderProbe::label);
  t.field("offset", &LoaderProbe::offset);
  t.field("tint", &LoaderProbe::tint);
  t.field("target", &LoaderProbe::target);
  t.field("marker", &LoaderProbe::marker);
  t.field("route", &LoaderProbe::route);
  t.field("steps", &LoaderProbe::steps);
  t.field("spawn", &LoaderProbe::spawn);
}

void LoaderFile::reflect(TypeBuilder<LoaderFile>& t) { t.field("file", &LoaderFile::file); }

COLONY_REGISTER_COMPONENT(LoaderMarker)
COLONY_REGISTER_COMPONENT(LoaderFile)
COLONY_REGISTER_COMPONENT(LoaderProbe)

}  // namespace colony::test
