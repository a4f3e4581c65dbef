/*
 * Binds the label's fields to their scene-data names and registers the component for loading.
 */
#include "platform/visual/text_mesh.h"

#include "platform/scene/reflect.h"

namespace colony {

void TextMesh::reflect(TypeBuilder<TextMesh>& t) {
  t.field("text", &TextMesh::text);
  t.field("color", &TextMesh::color);
  t.field("font_size", &TextMesh::font_size);
}

COLONY_REGISTER_COMPONENT(TextMesh)

}  // namespace colony
