/*
 * Loads a text component's fields from scene data and traces each change made through set_text.
 */
#include "platform/ui/text.h"

#include "platform/debug/trace.h"
#include "platform/scene/reflect.h"

namespace colony {

template <>
struct FieldCodec<TextAlignment> {
  static constexpr const char* expected = "\"left\", \"center\" or \"right\"";
  static void read(TextAlignment& v, const Json& j, LoadContext& c) {
    if (j == "left")
      v = TextAlignment::Left;
    else if (j == "center")
      v = TextAlignment::Center;
    else if (j == "right")
      v = TextAlignment::Right;
    else
      c.fail(expected);
  }
};

void Text::reflect(TypeBuilder<Text>& t) {
  t.field("text", &Text::text_);
  t.field("font_size", &Text::font_size_);
  t.field("color", &Text::color_);
  t.field("alignment", &Text::alignment_);
}

void Text::set_text(std::string text) {
  // Setting the same text again leaves no trace entry, so callers may refresh a label as often as
  // they like.
  if (text == text_) return;
  text_ = std::move(text);
  // Uses text_, because the parameter has been moved from.
  Trace::text(game_object().path(), text_);
}

COLONY_REGISTER_COMPONENT(Text)

}  // namespace colony
