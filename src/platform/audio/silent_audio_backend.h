#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace colony {

// Plays nothing and remembers everything, for the headless program and tests.
class SilentAudioBackend : public AudioBackend {
 public:
  enum class Kind { Play, OneShot };

  struct Record {
    Kind kind = Kind::Play;
    PlayId id = kNoPlay;  // kNoPlay for one-shots
    std::string clip;
    float volume = 0.0f;  // as given to play or one_shot, clamped
    bool loop = false;
    double started_at = 0.0;  // real seconds since this back end was made
  };

  PlayId play(const AudioClip& clip, float volume, bool loop) override;
  void stop(PlayId id) override;
  void set_volume(PlayId id, float volume) override;
  bool is_playing(PlayId id) const override;
  void one_shot(const AudioClip& clip, float volume) override;
  void stop_all() override;
  // Ends non-looping plays once their clip's length of real time has passed.
  void update(double real_dt) override;

  // Every play and one-shot, in order.
  const std::vector<Record>& records() const { return records_; }
  // The current volume of a live play; 0 when it is not playing.
  float volume(PlayId id) const;
  double now() const { return now_; }
  void clear_records() { records_.clear(); }
  // Told of each record as it is made (the headless trace).
  void set_observer(std::function<void(const Record&)> observer) { observer_ = std::move(observer); }

 private:
  struct Live {
    PlayId id;
    float volume;
    bool loop;
    double ends_at;
  };

  const Live* find(PlayId id) const;
  void remember(Record record);

  std::vector<Record> records_;
  std::vector<Live> live_;
  std::function<void(const Record&)> observer_;
  PlayId next_id_ = 1;
  double now_ = 0.0;
};

}  // namespace colony
