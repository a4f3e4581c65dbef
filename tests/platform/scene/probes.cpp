#include "probes.h"

namespace colony::test {

Journal& journal() {
  static Journal j;
  return j;
}

// Registered under these names for scene text.
using ScenePassiveProbe = Probe;
using SceneStepper = Stepper;
COLONY_REGISTER_COMPONENT(ScenePassiveProbe)
COLONY_REGISTER_COMPONENT(SceneStepper)

}  // namespace colony::test
