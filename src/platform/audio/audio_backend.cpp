/*
 * Owns the process-wide audio back end, created silent on first use and kept non-null, so callers
 * need no test.
 */
#include "platform/audio/audio_backend.h"

#include "platform/audio/silent_audio_backend.h"

namespace colony {
namespace {

std::unique_ptr<AudioBackend>& current_backend() {
  static std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
  return backend;
}

}  // namespace

AudioBackend& audio_backend() { return *current_backend(); }

// Replacing destroys the old back end, so references taken from audio_backend() earlier dangle.
void set_audio_backend(std::unique_ptr<AudioBackend> backend) {
  current_backend() = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
}

}  // namespace colony
