/*
 * Checks a RIFF/WAVE byte buffer and describes its PCM sound as a clip. load reads the file and
 * hands its bytes to parse, which walks the chunks until it has a format and the data after it,
 * then works out frames and length. Sizes are tested against the real buffer before bytes are
 * read, because the small readers do no bounds checks of their own. The first problem throws an
 * error naming the source.
 */
#include "platform/audio/audio_clip.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace colony {
namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 8;

// Builds the value from little-endian bytes whatever the host's order: 0x44 0xAC gives 0xAC44, or
// 44100. The caller must know that both bytes exist.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// shifted by 24 would not fit.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The array of 5 takes a four-letter literal with its closing zero, and rejects other lengths at
// compile time.
bool tag_is(std::span<const std::uint8_t> bytes, std::size_t at, const char (&tag)[5]) {
  return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// Bytes outside printable ASCII become '?', so a damaged tag cannot garble the message.
std::string tag_text(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::string text;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto c = static_cast<char>(bytes[at + i]);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

struct Format {
  std::uint16_t tag = 0;
  int channels = 0;
  int sample_rate = 0;
  int bits = 0;
};

}  // namespace

AudioClip AudioClip::load(const std::filesystem::path& path, Samples samples) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw AudioClipError(path.string() + ": cannot open the file");
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) {
    throw AudioClipError(path.string() + ": read error");
  }
  AudioClip clip = parse(bytes, path.string(), samples);
  clip.path_ = path;
  return clip;
}

AudioClip AudioClip::parse(std::span<const std::uint8_t> bytes, std::string_view source, Samples samples) {
  const std::string where(source);
  // Builds the error but leaves the throw to the caller.
  auto fail = [&](const std::string& reason) -> AudioClipError { return AudioClipError(where + ": " + reason); };

  if (bytes.size() < 12) {
    throw fail("too short for a RIFF/WAVE header (" + std::to_string(bytes.size()) + " bytes)");
  }
  if (!tag_is(bytes, 0, "RIFF")) {
    throw fail("expected 'RIFF' at byte 0, found '" + tag_text(bytes, 0) + "'");
  }
  if (!tag_is(bytes, 8, "WAVE")) {
    throw fail("expected 'WAVE' at byte 8, found '" + tag_text(bytes, 8) + "'");
  }
  // Some writers leave the RIFF size stale; the chunk walk below is bounded by the
  // real size, so only a size that claims less than the header is rejected.
  if (read_u32(bytes, 4) < 4) {
    throw fail("RIFF size " + std::to_string(read_u32(bytes, 4)) + " is smaller than the WAVE header");
  }

  std::optional<Format> format;
  std::optional<std::span<const std::uint8_t>> data;
  std::size_t at = 12;
  // A chunk header takes 8 bytes; fewer left over at the end are ignored.
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = read_u32(bytes, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the buffer, so this subtraction cannot wrap, while
    // adding a huge size to body might on a 32-bit platform.
    if (size > bytes.size() - body) {
      throw fail("chunk '" + tag_text(bytes, at) + "' at byte " + std::to_string(at) + " claims " +
                 std::to_string(size) + " bytes but only " + std::to_string(bytes.size() - body) + " remain");
    }
    if (tag_is(bytes, at, "fmt ")) {
      if (size < 16) {
        throw fail("'fmt ' chunk is " + std::to_string(size) + " bytes, expected at least 16");
      }
      Format f;
      f.tag = read_u16(bytes, body);
      f.channels = read_u16(bytes, body + 2);
      // A rate too large for int turns negative here and is caught by the test for a positive rate
      // below.
      f.sample_rate = static_cast<int>(read_u32(bytes, body + 4));
      const std::uint32_t byte_rate = read_u32(bytes, body + 8);
      const std::uint16_t block_align = read_u16(bytes, body + 12);
      f.bits = read_u16(bytes, body + 14);
      if (f.tag == kFormatExtensible) {
        // The sub-format GUID starts with the plain format code.
        if (size < 40) {
          throw fail("extensible 'fmt ' chunk is " + std::to_string(size) + " bytes, expected 40");
        }
        f.tag = read_u16(bytes, body + 24);
      }
      if (f.tag != kFormatPcm) {
        throw fail("format code " + std::to_string(f.tag) + " is not PCM (expected 1)");
      }
      if (f.channels < 1 || f.channels > kMaxChannels) {
        throw fail(std::to_string(f.channels) + " channels, expected 1 to " + std::to_string(kMaxChannels));
      }
      if (f.sample_rate <= 0) {
        throw fail("sample rate " + std::to_string(f.sample_rate) + ", expected a positive rate");
      }
      if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) {
        throw fail(std::to_string(f.bits) + " bits per sample, expected 8, 16, 24 or 32");
      }
      // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes per frame, and at 44100 Hz a byte rate of
      // 176400.
      const std::uint32_t expected_align = static_cast<std::uint32_t>(f.channels * f.bits / 8);
      if (block_align != expected_align) {
        throw fail("block align " + std::to_string(block_align) + ", expected " + std::to_string(expected_align) +
                   " for the channels and bits");
      }
      if (byte_rate != expected_align * static_cast<std::uint32_t>(f.sample_rate)) {
        throw fail("byte rate " + std::to_string(byte_rate) + ", expected " +
                   std::to_string(expected_align * static_cast<std::uint32_t>(f.sample_rate)));
      }
      format = f;
    } else if (tag_is(bytes, at, "data")) {
      if (!format) {
        throw fail("'data' chunk at byte " + std::to_string(at) + " comes before the 'fmt ' chunk");
      }
      data = bytes.subspan(body, size);
    }
    // Chunks are padded to an even length.
    at = body + size + (size & 1U);
    // Stops at the first data chunk, so whatever follows it is not examined.
    if (format && data) {
      break;
    }
  }
  if (!format) {
    throw fail("no 'fmt ' chunk");
  }
  if (!data) {
    throw fail("no 'data' chunk");
  }
  // At least 1, since channels and bits were checked above, so the remainder and the division are
  // defined.
  const std::size_t frame_bytes = static_cast<std::size_t>(format->channels * format->bits / 8);
  if (data->size() % frame_bytes != 0) {
    throw fail("'data' chunk of " + std::to_string(data->size()) + " bytes is not a whole number of " +
               std::to_string(frame_bytes) + "-byte frames");
  }

  AudioClip clip;
  // The stem drops folders and extension: "sounds/door.wav" becomes "door".
  clip.name_ = std::filesystem::path(where).stem().string();
  clip.channels_ = format->channels;
  clip.sample_rate_ = format->sample_rate;
  clip.bits_per_sample_ = format->bits;
  // 176400 data bytes in 4-byte frames make 44100 frames, which last 1 second at 44100 Hz.
  // Dropping the samples leaves these figures intact.
  clip.frame_count_ = data->size() / frame_bytes;
  clip.length_seconds_ = static_cast<double>(clip.frame_count_) / format->sample_rate;
  if (samples == Samples::Keep) {
    clip.sample_data_.assign(data->begin(), data->end());
  }
  return clip;
}

// A negative length counts as 0. Channels, rate and frame count stay 0, so the length cannot be
// worked out from them.
AudioClip AudioClip::silent(std::string name, double length_seconds) {
  AudioClip clip;
  clip.name_ = std::move(name);
  clip.length_seconds_ = length_seconds < 0.0 ? 0.0 : length_seconds;
  return clip;
}

}  // namespace colony
