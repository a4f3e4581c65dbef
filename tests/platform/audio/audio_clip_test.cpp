/*
 * Builds WAV files byte by byte, writes them into a temporary directory and checks what
 * AudioClip::load makes of them. A WavParts value describes one file, make_wav turns it into
 * bytes, and the fixture's write puts these on disk for the loader to read. One test checks the
 * values read from a valid file; the others expect an AudioClipError whose message holds the path
 * and the reason. The defaults of WavParts must stay loadable, because many bad files change just
 * one field, and a second fault could change which reason is reported.
 */
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace colony {
namespace {

// Describes one WAV file, which may contradict itself. The defaults give one second of sound,
// 22050 frames at 22050 per second, and a negative override means the value is computed.
struct WavParts {
  std::uint16_t format = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 22050;
  std::uint16_t bits = 16;
  std::int32_t block_align = -1;  // -1: the right value
  std::int32_t byte_rate = -1;
  std::uint32_t frames = 22050;
  std::int32_t data_size = -1;  // -1: frames * block align, honestly
  bool fmt_chunk = true;
  bool data_chunk = true;
  bool data_first = false;
  std::string extra_chunk;  // placed before fmt, odd sizes get padding
};

// Appends the low 16 bits, low byte first as WAV needs, and drops the rest: 22050, which is
// 0x5622, becomes 0x22 0x56.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(tag[i]));
  }
}

std::vector<std::uint8_t> make_wav(const WavParts& p) {
  const std::uint32_t align = p.block_align >= 0 ? static_cast<std::uint32_t>(p.block_align)
                                                 : static_cast<std::uint32_t>(p.channels * p.bits / 8);
  const std::uint32_t rate_bytes =
      p.byte_rate >= 0 ? static_cast<std::uint32_t>(p.byte_rate) : p.rate * p.channels * p.bits / 8;
  // Worked out from channels and bits, not from align, so with block_align 3 the default file
  // still holds 22050 * 2 = 44100 bytes.
  const std::uint32_t data_bytes = p.frames * p.channels * p.bits / 8;

  std::vector<std::uint8_t> fmt;
  put_tag(fmt, "fmt ");
  put32(fmt, 16);
  put16(fmt, p.format);
  put16(fmt, p.channels);
  put32(fmt, p.rate);
  put32(fmt, rate_bytes);
  put16(fmt, align);
  put16(fmt, p.bits);

  std::vector<std::uint8_t> data;
  put_tag(data, "data");
  // Only the declared size follows data_size; the loop below still writes data_bytes bytes, so the
  // header can claim more or less than is there.
  put32(data, p.data_size >= 0 ? static_cast<std::uint32_t>(p.data_size) : data_bytes);
  for (std::uint32_t i = 0; i < data_bytes; ++i) {
    data.push_back(static_cast<std::uint8_t>(i * 7));
  }

  std::vector<std::uint8_t> body;
  put_tag(body, "WAVE");
  if (!p.extra_chunk.empty()) {
    put_tag(body, "LIST");
    put32(body, static_cast<std::uint32_t>(p.extra_chunk.size()));
    for (const char c : p.extra_chunk) {
      body.push_back(static_cast<std::uint8_t>(c));
    }
    // RIFF chunks start at even offsets. The pad byte is not counted in the chunk size, so "odd"
    // declares 3 bytes but takes up 4.
    if (p.extra_chunk.size() % 2 == 1) {
      body.push_back(0);
    }
  }
  if (p.data_first && p.data_chunk) {
    body.insert(body.end(), data.begin(), data.end());
  }
  if (p.fmt_chunk) {
    body.insert(body.end(), fmt.begin(), fmt.end());
  }
  if (!p.data_first && p.data_chunk) {
    body.insert(body.end(), data.begin(), data.end());
  }
  std::vector<std::uint8_t> out;
  put_tag(out, "RIFF");
  // Counts what follows this field, the "WAVE" tag included, and comes from the real body, so it
  // stays right even when data_size does not.
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

class AudioClipFile : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    auto path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a test loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  void SetUp() override {
    // The test's name is part of the directory name, so tests of this fixture can run side by side
    // without TearDown removing another's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("colony_audio_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_F(AudioClipFile, LoadsPcmAndMeasuresItsLength) {
  WavParts parts;
  parts.channels = 2;
  parts.rate = 11025;
  parts.frames = 5513;
  parts.extra_chunk = "odd";  // padded chunk before fmt must be skipped correctly
  const auto path = write("step.wav", make_wav(parts));

  const AudioClip clip = AudioClip::load(path);
  EXPECT_EQ(clip.name(), "step");
  EXPECT_EQ(clip.path(), path);
  EXPECT_EQ(clip.channels(), 2);
  EXPECT_EQ(clip.sample_rate(), 11025);
  EXPECT_EQ(clip.frame_count(), 5513U);
  EXPECT_NEAR(clip.length_seconds(), 5513.0 / 11025.0, 1e-12);
  EXPECT_EQ(clip.sample_data().size(), 5513U * 4U);

  // The length must survive without the samples, so it cannot be derived from sample_data().
  const AudioClip dropped = AudioClip::load(path, AudioClip::Samples::Drop);
  EXPECT_TRUE(dropped.sample_data().empty());
  EXPECT_DOUBLE_EQ(dropped.length_seconds(), clip.length_seconds());
}

struct BadWav {
  const char* label;
  std::function<std::vector<std::uint8_t>()> bytes;
  const char* reason;
};

TEST_F(AudioClipFile, RejectsBadFilesNamingFileAndReason) {
  // Turns a change to the default parts into a generator of file bytes. The inner lambda copies
  // change, because it is called in the loop below, long after this call has returned.
  const auto with = [](std::function<void(WavParts&)> change) {
    return [change] {
      WavParts parts;
      change(parts);
      return make_wav(parts);
    };
  };
  const std::vector<BadWav> cases{
      {"empty", [] { return std::vector<std::uint8_t>{}; }, "too short"},
      {"not_riff",
       [] {
         auto bytes = make_wav({});
         bytes[0] = 'R', bytes[1] = 'I', bytes[2] = 'F', bytes[3] = 'X';
         return bytes;
       },
       "expected 'RIFF'"},
      {"not_wave",
       [] {
         auto bytes = make_wav({});
         bytes[8] = 'A', bytes[9] = 'V', bytes[10] = 'I', bytes[11] = ' ';
         return bytes;
       },
       "expected 'WAVE'"},
      {"float_format", with([](WavParts& p) { p.format = 3; }), "not PCM"},
      {"no_channels", with([](WavParts& p) { p.channels = 0; }), "0 channels"},
      {"zero_rate", with([](WavParts& p) { p.rate = 0; }), "sample rate 0"},
      {"twelve_bits", with([](WavParts& p) { p.bits = 12; }), "12 bits per sample"},
      {"bad_align", with([](WavParts& p) { p.block_align = 3; }), "block align 3"},
      {"bad_byte_rate", with([](WavParts& p) { p.byte_rate = 1000; }), "byte rate 1000"},
      {"no_fmt", with([](WavParts& p) { p.fmt_chunk = false; }), "before the 'fmt ' chunk"},
      {"no_data", with([](WavParts& p) { p.data_chunk = false; }), "no 'data' chunk"},
      {"data_first", with([](WavParts& p) { p.data_first = true; }), "before the 'fmt ' chunk"},
      {"data_past_end", with([](WavParts& p) { p.data_size = 1 << 20; }), "claims 1048576 bytes"},
      {"partial_frame", with([](WavParts& p) {
         // The file holds 101 * 4 = 404 sample bytes, so the declared 402 fit and the size check
         // against the file's end is not what fails. 402 leaves 2 bytes over after 100 frames of
         // 4.
         p.channels = 2;
         p.data_size = 4 * 100 + 2;
         p.frames = 101;
       }),
       "not a whole number of 4-byte frames"},
  };
  for (const BadWav& bad : cases) {
    SCOPED_TRACE(bad.label);
    const auto path = write(std::string(bad.label) + ".wav", bad.bytes());
    try {
      AudioClip::load(path);
      // Reached only if load did not throw. The failure is recorded without leaving the test, so
      // the remaining cases still run.
      ADD_FAILURE() << "loaded a bad file";
    } catch (const AudioClipError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(path.string()), std::string::npos) << message;
      EXPECT_NE(message.find(bad.reason), std::string::npos) << message;
    }
  }
}

TEST_F(AudioClipFile, MissingFileIsNamed) {
  const auto path = dir_ / "absent.wav";
  try {
    AudioClip::load(path);
    ADD_FAILURE() << "loaded a missing file";
  } catch (const AudioClipError& e) {
    EXPECT_NE(std::string(e.what()).find(path.string() + ": cannot open"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace colony
