// Writes the game's sound clips as 16-bit mono PCM. Everything is synthesised here:
// the only randomness is a fixed-seed generator, so every run writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Both the sample positions and the WAV header use this rate, so changing it keeps pitch and
// duration, though the noise filter's coefficient below shifts with it.
constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Track = std::vector<double>;

// A clip's length is fixed here: 0.08 s gives 1764 samples, and tones mixed in later never extend
// it.
Track silence(double seconds) { return Track(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0); }

// Equal temperament: note 69 is 440 Hz and every 12 notes double it, so 81 gives 880 Hz and 57
// gives 220 Hz.
double note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Attack, then an exponential fall to nothing; no clicks at either end.
struct Envelope {
  // Times are in seconds. The fall runs from the note's start rather than after the attack, so a
  // slow attack never reaches full gain: attack 0.06 with decay 0.1 gets to about 0.55.
  double attack = 0.005;
  double decay = 0.3;  // time constant of the fall
  double release = 0.02;
};

enum class Wave { Sine, Soft, Pluck };

// The phase is in radians and t is seconds since the note began. Harmonics are multiples of the
// running phase, so they stay in tune during a glide. Soft's weights add up to 1, while Pluck can
// exceed 1 early on, which the scaling in write_wav absorbs.
double wave_at(Wave wave, double phase, double t) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(phase);
    case Wave::Soft:
      return 0.8 * std::sin(phase) + 0.15 * std::sin(2 * phase) + 0.05 * std::sin(3 * phase);
    case Wave::Pluck:
      // Upper harmonics die faster, as on a plucked string.
      return std::sin(phase) + 0.4 * std::exp(-t * 12.0) * std::sin(2 * phase) +
             0.2 * std::exp(-t * 20.0) * std::sin(3 * phase);
  }
  return 0.0;
}

// Adds a tone; with `wrap`, what runs past the end comes in again at the start, so
// a looped track has no seam.
void add_tone(Track& track, double start, double length, double frequency, double amplitude, Envelope env,
              Wave wave = Wave::Sine, bool wrap = false, double glide_to = 0.0) {
  // The start must not be negative, because the rounded position is converted to an unsigned
  // index.
  const auto first = static_cast<std::size_t>(std::lround(start * kRate));
  const auto count = static_cast<std::size_t>(std::lround(length * kRate));
  double phase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double gain = std::min(1.0, t / env.attack) * std::exp(-t / env.decay);
    const double to_end = length - t;
    // Rounding adds at most half a sample to the count, so to_end stays above zero and this factor
    // never turns negative.
    if (to_end < env.release) {
      gain *= to_end / env.release;
    }
    // A glide_to of zero means a steady pitch; otherwise the frequency moves linearly in Hz and
    // arrives at the end of the tone.
    const double f = glide_to > 0.0 ? frequency + (glide_to - frequency) * (t / length) : frequency;
    // Phase is summed step by step because sin(2 pi f t) with a changing f would bend too far: a
    // glide from 110 to 55 Hz would sound like 0 Hz by its end.
    phase += kTwoPi * f / kRate;
    std::size_t at = first + i;
    if (at >= track.size()) {
      if (!wrap) {
        break;
      }
      // The track must not be empty here. In the 8 s menu loop, a 2.4 s pad starting at 6 s puts
      // its last 0.4 s at the beginning.
      at %= track.size();
    }
    track[at] += amplitude * gain * wave_at(wave, phase, t);
  }
}

// Each note is sounded twice, the second time as a half-strength sine 0.3% sharp. At 220 Hz the
// pair beats about 0.66 times a second.
void add_chord(Track& track, double start, double length, const std::vector<int>& notes, double amplitude, Envelope env,
               Wave wave, bool wrap) {
  for (const int n : notes) {
    add_tone(track, start, length, note(n), amplitude, env, wave, wrap);
    // A slightly detuned twin makes the pad breathe.
    add_tone(track, start, length, note(n) * 1.003, amplitude * 0.5, env, Wave::Sine, wrap);
  }
}

// A xorshift generator: the state must never be zero, since zero maps to itself. Each instance
// restarts the same sequence, so a clip's noise does not depend on which clips were made before
// it.
class Noise {
 public:
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the non-zero 32-bit state to a value strictly between -1 and 1.
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_ = 0x1234567U;
};

// Band-limited noise burst: a state-variable band-pass whose centre moves from
// `from_hz` to `to_hz`.
void add_noise(Track& track, Noise& noise, double start, double length, double from_hz, double to_hz, double amplitude,
               Envelope env, bool wrap = false) {
  const auto first = static_cast<std::size_t>(std::lround(start * kRate));
  const auto count = static_cast<std::size_t>(std::lround(length * kRate));
  // The filter's memory starts empty for each burst, while the noise sequence carries on from the
  // caller's generator, so successive bursts differ.
  double low = 0.0;
  double band = 0.0;
  constexpr double kDamping = 0.9;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double centre = from_hz + (to_hz - from_hz) * (t / length);
    // The filter goes unstable as its coefficient nears 1; keep well below.
    const double f = std::min(0.85, 2.0 * std::sin(std::numbers::pi * centre / kRate));
    // The order matters: high uses the previous low and band, then low takes in the band just
    // updated.
    const double high = noise.next() - low - kDamping * band;
    band += f * high;
    low += f * band;
    double gain = std::min(1.0, t / env.attack) * std::exp(-t / env.decay);
    if (length - t < env.release) {
      gain *= (length - t) / env.release;
    }
    std::size_t at = first + i;
    if (at >= track.size()) {
      if (!wrap) {
        break;
      }
      at %= track.size();
    }
    track[at] += amplitude * gain * band;
  }
}

// Scales the whole track so its loudest sample lands on peak, a fraction of full scale. Amplitudes
// in the clip functions therefore only set the balance within a clip, not its final loudness.
void write_wav(const std::filesystem::path& path, const Track& track, double peak) {
  double loudest = 0.0;
  for (const double s : track) {
    loudest = std::max(loudest, std::abs(s));
  }
  // A silent track keeps a scale of zero instead of dividing by zero.
  const double scale = loudest > 0.0 ? peak / loudest : 0.0;

  std::vector<std::uint8_t> bytes;
  // Writes the low byte first whatever the host's byte order, as WAV requires.
  const auto put16 = [&](std::uint32_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  const auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const auto put_tag = [&](const char* tag) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(tag[i]));
    }
  };
  const auto data_bytes = static_cast<std::uint32_t>(track.size() * 2);
  put_tag("RIFF");
  // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
  // the data chunk's header, then the samples.
  put32(36 + data_bytes);
  put_tag("WAVE");
  put_tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kRate);
  // Bytes per second, followed by bytes per sample frame and bits per sample; all three must agree
  // with the mono 16-bit layout.
  put32(kRate * 2);
  put16(2);
  put16(16);
  put_tag("data");
  put32(data_bytes);
  for (const double s : track) {
    const long value = std::clamp(std::lround(s * scale * 32767.0), -32768L, 32767L);
    // Going through the 16-bit types keeps the two's complement pattern, so -1 is stored as FF FF.
    put16(static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))));
  }

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in an error state, so this one check covers opening,
  // writing and flushing.
  if (!file.flush()) {
    throw std::runtime_error(path.string() + ": cannot write the file");
  }
}

Track click() {
  Track t = silence(0.08);
  add_tone(t, 0.0, 0.08, 1200.0, 1.0, {0.002, 0.015, 0.01});
  add_tone(t, 0.0, 0.08, 2400.0, 0.25, {0.002, 0.008, 0.01});
  return t;
}

// The second note enters at 0.08 s while the first is still sounding, and ends exactly with the
// track.
Track purchase() {
  Track t = silence(0.6);
  add_tone(t, 0.0, 0.12, note(83), 0.8, {0.003, 0.08, 0.02}, Wave::Pluck);   // B5
  add_tone(t, 0.08, 0.52, note(88), 1.0, {0.003, 0.18, 0.05}, Wave::Pluck);  // E6
  add_tone(t, 0.08, 0.52, note(95), 0.2, {0.003, 0.1, 0.05});                // B6 shimmer
  return t;
}

Track attack() {
  Track t = silence(0.35);
  Noise noise;
  add_noise(t, noise, 0.0, 0.35, 400.0, 1600.0, 1.0, {0.06, 0.1, 0.05});
  add_tone(t, 0.0, 0.2, 110.0, 0.6, {0.004, 0.06, 0.03}, Wave::Sine, false, 55.0);
  return t;
}

// Two snaps 0.1 s apart, each a falling noise burst over a short falling tone; the second is
// slightly lower and quieter.
Track bite() {
  Track t = silence(0.26);
  Noise noise;
  add_noise(t, noise, 0.0, 0.08, 1800.0, 600.0, 1.0, {0.002, 0.02, 0.01});
  add_noise(t, noise, 0.1, 0.1, 1600.0, 500.0, 0.9, {0.002, 0.025, 0.01});
  add_tone(t, 0.0, 0.06, 190.0, 0.4, {0.002, 0.02, 0.01}, Wave::Sine, false, 120.0);
  add_tone(t, 0.1, 0.06, 170.0, 0.35, {0.002, 0.02, 0.01}, Wave::Sine, false, 110.0);
  return t;
}

// Feedback: a strike landing, the player's creature bitten, a mouthful, a death and
// a level cleared. Short, so they sit over the music.
Track hit() {
  Track t = silence(0.22);
  Noise noise;
  add_noise(t, noise, 0.0, 0.06, 2500.0, 900.0, 0.9, {0.001, 0.015, 0.01});
  add_tone(t, 0.0, 0.2, 160.0, 0.9, {0.002, 0.05, 0.03}, Wave::Sine, false, 70.0);
  return t;
}

Track hurt() {
  Track t = silence(0.3);
  Noise noise;
  add_noise(t, noise, 0.0, 0.12, 3000.0, 1200.0, 0.8, {0.001, 0.03, 0.02});
  add_tone(t, 0.0, 0.28, 330.0, 0.6, {0.003, 0.08, 0.05}, Wave::Soft, false, 220.0);
  return t;
}

Track eat() {
  Track t = silence(0.45);
  Noise noise;
  // Bites start at 0, 0.14 and 0.28 s, with the tone starting at 240, 220 and 200 Hz, and the last
  // ends at 0.37 s, inside the track.
  for (int i = 0; i < 3; ++i) {
    const double start = 0.14 * i;
    add_noise(t, noise, start, 0.09, 1400.0, 700.0, 0.8, {0.003, 0.025, 0.02});
    add_tone(t, start, 0.08, 240.0 - 20.0 * i, 0.3, {0.003, 0.03, 0.02}, Wave::Sine, false, 160.0);
  }
  return t;
}

// Both voices fall an octave, and the later one is shorter so that they end together at 0.95 s.
Track death() {
  Track t = silence(1.0);
  add_tone(t, 0.0, 0.95, note(64), 0.7, {0.01, 0.4, 0.2}, Wave::Soft, false, note(52));
  add_tone(t, 0.05, 0.9, note(59), 0.4, {0.01, 0.35, 0.2}, Wave::Soft, false, note(47));
  return t;
}

Track cleared() {
  Track t = silence(0.9);
  const int rise[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) add_tone(t, 0.08 * i, 0.6, note(rise[i]), 0.6, {0.003, 0.2, 0.1}, Wave::Pluck);
  return t;
}

Track notice() {
  Track t = silence(0.7);
  add_tone(t, 0.0, 0.35, note(79), 0.8, {0.01, 0.2, 0.05}, Wave::Soft);   // G5
  add_tone(t, 0.18, 0.52, note(84), 0.9, {0.01, 0.25, 0.1}, Wave::Soft);  // C6
  return t;
}

// Four bars of two seconds; chords as MIDI notes, bass a root two octaves down.
struct Bar {
  // Needs at least three notes, because the arpeggios index entries 0 to 2.
  std::vector<int> chord;
  int bass;
};

Track music_menu() {
  Track t = silence(8.0);
  const Bar bars[] = {{{60, 64, 67}, 36}, {{57, 60, 64}, 33}, {{53, 57, 60}, 29}, {{55, 59, 62}, 31}};
  for (int b = 0; b < 4; ++b) {
    const double start = 2.0 * b;
    add_chord(t, start, 2.4, bars[b].chord, 0.12, {0.35, 1.6, 0.4}, Wave::Soft, true);
    add_tone(t, start, 1.0, note(bars[b].bass), 0.35, {0.01, 0.6, 0.1}, Wave::Soft, true);
    add_tone(t, start + 1.0, 1.0, note(bars[b].bass + 7), 0.25, {0.01, 0.6, 0.1}, Wave::Soft, true);
    // Eighth-note arpeggio an octave above the pad.
    for (int step = 0; step < 8; ++step) {
      // Steps 6 and 7 jump a further octave, so the first bar plays 72, 76, 79, 72, 76, 79, 84,
      // 88.
      const int chord_note = bars[b].chord[static_cast<std::size_t>(step % 3)] + 12 + (step >= 6 ? 12 : 0);
      add_tone(t, start + 0.25 * step, 0.5, note(chord_note), 0.18, {0.004, 0.18, 0.05}, Wave::Pluck, true);
    }
  }
  return t;
}

Track music_game() {
  Track t = silence(8.0);
  Noise noise;
  const Bar bars[] = {{{57, 60, 64}, 33}, {{53, 57, 60}, 29}, {{60, 64, 67}, 36}, {{55, 59, 62}, 31}};
  for (int b = 0; b < 4; ++b) {
    const double start = 2.0 * b;
    add_chord(t, start, 2.2, bars[b].chord, 0.08, {0.2, 1.2, 0.3}, Wave::Soft, true);
    for (int eighth = 0; eighth < 8; ++eighth) {
      // The fourth and eighth bass notes of each bar leap up an octave.
      const int bass = bars[b].bass + (eighth % 4 == 3 ? 12 : 0);
      add_tone(t, start + 0.25 * eighth, 0.24, note(bass), 0.3, {0.005, 0.12, 0.03}, Wave::Pluck, true);
      // A soft tick on the off-beats keeps the pulse without a harsh drum.
      if (eighth % 2 == 1) {
        add_noise(t, noise, start + 0.25 * eighth, 0.05, 3000.0, 3000.0, 0.05, {0.001, 0.015, 0.01}, true);
      }
    }
    for (int sixteenth = 0; sixteenth < 16; ++sixteenth) {
      // Picks chord notes in the order 0, 2, 1. As the accent falls on every fourth step, it lands
      // on a different chord note from one beat to the next.
      const std::size_t pick = static_cast<std::size_t>((sixteenth * 2) % 3);
      const int n = bars[b].chord[pick] + 12;
      const double accent = sixteenth % 4 == 0 ? 0.14 : 0.08;
      add_tone(t, start + 0.125 * sixteenth, 0.2, note(n), accent, {0.003, 0.08, 0.03}, Wave::Pluck, true);
    }
  }
  return t;
}

Track music_clear() {
  Track t = silence(4.0);
  const int rise[] = {60, 64, 67, 72};
  for (int i = 0; i < 4; ++i) {
    add_tone(t, 0.15 * i, 0.6, note(rise[i]), 0.35, {0.005, 0.25, 0.1}, Wave::Pluck);
  }
  // The chord enters after the four-note run and ends exactly at 4 s; nothing wraps, as this piece
  // is not built to loop.
  add_chord(t, 0.6, 3.4, {60, 64, 67, 72}, 0.15, {0.05, 1.1, 0.8}, Wave::Soft, false);
  add_tone(t, 0.6, 3.4, note(36), 0.3, {0.02, 1.0, 0.8}, Wave::Soft);
  add_tone(t, 0.6, 2.0, note(79), 0.12, {0.01, 0.6, 0.5}, Wave::Pluck);
  return t;
}

struct Clip {
  const char* file;
  std::function<Track()> make;
  double peak;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: colony_wavgen OUTDIR\n");
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  const Clip clips[] = {
      {"click.wav", click, 0.5},
      {"purchase.wav", purchase, 0.6},
      {"attack.wav", attack, 0.7},
      {"bite.wav", bite, 0.7},
      {"notice.wav", notice, 0.5},
      {"hit.wav", hit, 0.7},
      {"hurt.wav", hurt, 0.7},
      {"eat.wav", eat, 0.6},
      {"death.wav", death, 0.6},
      {"cleared.wav", cleared, 0.6},
      {"music_menu.wav", music_menu, 0.55},
      {"music_game.wav", music_game, 0.55},
      {"music_clear.wav", music_clear, 0.6},
  };
  try {
    std::filesystem::create_directories(out_dir);
    for (const Clip& clip : clips) {
      // Each clip is built and written before the next, so a failure stops the run but leaves
      // earlier files in place.
      write_wav(out_dir / clip.file, clip.make(), clip.peak);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colony_wavgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
