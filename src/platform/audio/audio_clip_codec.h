#pragma once
// How a scene file names a sound clip: a file under assets/, or null. Every component
// with a clip field includes this, so they all read clips alike.

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/scene/reflect.h"

namespace colony {

template <>
struct FieldCodec<AudioClipRef> {
  static constexpr const char* expected = "a sound file under assets/ (a string), or null";
  static void read(AudioClipRef& v, const Json& j, LoadContext& c) {
    v.reset();
    if (j.is_null()) return;
    if (!j.is_string()) c.fail(expected);
    v = load_audio_clip(c.asset_path(j.get<std::string>()));
  }
};

}  // namespace colony
