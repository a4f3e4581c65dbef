#pragma once
// Plays an input script into the touch-input layer and the UI, frame by frame.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/input_script.h"

namespace colony {

// The script's "consent": "close": closes the dialog that is showing, as its close
// control would; none showing is the script's fault, reported at its event.
void close_consent_dialog(const std::string& file, const std::string& place);
// The script's "consent": "link": opens the showing dialog's privacy-policy link.
void open_consent_link(const std::string& file, const std::string& place);
// The script's "ad": "close": closes the full-screen ad that is showing.
void close_showing_ad(const std::string& file, const std::string& place);

class ScriptPlayer {
 public:
  ScriptPlayer(std::vector<ScriptEvent> events, std::string file)
      : events_(std::move(events)), file_(std::move(file)) {}
  // Feeds every event due by `real_time` or before frame `next_frame` (before that
  // frame runs). Returns false when the script asked to quit.
  bool feed(double real_time, long long next_frame);
  bool finished() const { return next_ >= events_.size(); }
  // Told of the events that reach the game other than through the input module (the
  // terms dialog, ads, the screen's size, the network), for a recording of the run.
  void set_program_event_observer(std::function<void(const ScriptEvent&)> observer) {
    program_events_ = std::move(observer);
  }
  // After the frame: a press the UI could not make (the control hidden, covered or not
  // interactable) is the script's fault, reported at its event.
  void check_presses();

 private:
  void apply(const ScriptEvent& event);
  std::vector<ScriptEvent> events_;
  std::string file_;
  size_t next_ = 0;
  std::vector<std::string> pressed_places_;  // control events fed before this frame
  bool quit_ = false;
  std::function<void(const ScriptEvent&)> program_events_;
};

}  // namespace colony
