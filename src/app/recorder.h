#pragma once
// Records what the player does as an input script that replays the session: every raw
// input event the input module is given between frames, what the program itself did
// to the game (the window's size, an ad or the terms dialog closed, the network seen
// coming or going), each frame's length, and what the session started from.

#include <string>

#include "app/input_script.h"

namespace colony {

class Engine;

class Recorder {
 public:
  // Starts with the store's values as they are now; call before the first frame.
  Recorder(Engine& engine, RecordedStart start);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Something the program did to the game before the coming frame.
  void add(ScriptEvent event);
  // Around each frame: input queued by the game itself while a frame runs is not the
  // player's and is left out.
  void begin_frame() { in_frame_ = true; }
  void end_frame(float real_dt);

  // The session so far; with a quit at its end when `quit` (the player closed the window).
  InputScript script(const std::string& comment, bool quit = false) const;
  double real_time() const { return real_time_; }
  long long frames() const { return static_cast<long long>(script_.frames.size()); }
  size_t event_count() const { return script_.events.size(); }

 private:
  InputScript script_;
  double real_time_ = 0.0;
  bool in_frame_ = false;
};

}  // namespace colony
