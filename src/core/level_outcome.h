#pragma once
// How a creature's death reaches the result screens without knowing them: the game
// scene's screen controller offers this, and the player asks it for the failure screen.

namespace colony {

class LevelOutcome {
 public:
  // Back to playing now, then the failure screen (failed true) or the cleared screen
  // (failed false) after `delay` seconds of game time.
  virtual void request_outcome(bool failed, float delay) = 0;

 protected:
  ~LevelOutcome() = default;
};

}  // namespace colony
