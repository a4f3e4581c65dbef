#pragma once
// A life of 4 s for the object that carries it (shells, sparks).

#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class self_destruct : public Component {
 public:
  static void reflect(TypeBuilder<self_destruct>& t);

  void awake() override;
  // A "wall" contact is only logged: the object lives out its 4 s.
  void on_contact_begin(GameObject& other) override;
};

}  // namespace colony
