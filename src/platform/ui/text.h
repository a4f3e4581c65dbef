#pragma once
// A line (or lines, split at '\n') of text in its rectangle. Every change of the text
// goes to the trace with the object's path, so scripted runs can check what the
// player was told.

#include <string>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

enum class TextAlignment { Left, Center, Right };

class Text : public Component {
 public:
  static void reflect(TypeBuilder<Text>& t);

  const std::string& text() const { return text_; }
  void set_text(std::string text);
  float font_size() const { return font_size_; }
  void set_font_size(float size) { font_size_ = size; }
  Vec4 color() const { return color_; }
  void set_color(Vec4 color) { color_ = color; }
  TextAlignment alignment() const { return alignment_; }
  void set_alignment(TextAlignment alignment) { alignment_ = alignment; }

 private:
  std::string text_;
  float font_size_ = 14.0f;
  Vec4 color_{0.0f, 0.0f, 0.0f, 1.0f};
  TextAlignment alignment_ = TextAlignment::Left;
};

}  // namespace colony
