#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace colony {

// A WAV file that cannot be used; what() names the file and the reason.
class AudioClipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A PCM WAV clip. The silent back end only needs the name and the length, so the
// samples may be dropped on load.
class AudioClip {
 public:
  enum class Samples { Keep, Drop };

  AudioClip() = default;

  // Throws AudioClipError naming the file and what is wrong with it.
  static AudioClip load(const std::filesystem::path& path, Samples samples = Samples::Keep);
  // The same checks on bytes already in memory; `source` names them in errors.
  static AudioClip parse(std::span<const std::uint8_t> bytes, std::string_view source, Samples samples = Samples::Keep);
  // A clip with no file behind it, for tests and generated scenes.
  static AudioClip silent(std::string name, double length_seconds);

  const std::string& name() const { return name_; }
  const std::filesystem::path& path() const { return path_; }
  double length_seconds() const { return length_seconds_; }
  int channels() const { return channels_; }
  int sample_rate() const { return sample_rate_; }
  int bits_per_sample() const { return bits_per_sample_; }
  std::size_t frame_count() const { return frame_count_; }
  // Interleaved little-endian PCM as stored in the file; empty when dropped.
  const std::vector<std::uint8_t>& sample_data() const { return sample_data_; }

 private:
  std::string name_;
  std::filesystem::path path_;
  double length_seconds_ = 0.0;
  int channels_ = 0;
  int sample_rate_ = 0;
  int bits_per_sample_ = 0;
  std::size_t frame_count_ = 0;
  std::vector<std::uint8_t> sample_data_;
};

}  // namespace colony
