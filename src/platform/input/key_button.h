#pragma once
// An on-screen button that holds a key while a pointer holds it down (the run,
// drop and restart buttons emulate LeftShift, Space and Escape).

#include "platform/input/key.h"
#include "platform/scene/component.h"
#include "platform/ui/pointer_target.h"

namespace colony {

template <class T>
class TypeBuilder;

class KeyButton : public Component, public PointerTarget {
 public:
  static void reflect(TypeBuilder<KeyButton>& t);

  Key key() const { return key_; }
  void set_key(Key key);
  bool held() const { return held_ > 0; }

  bool catches_pointer() const override { return enabled(); }
  void pointer_down(Vec2 screen_px) override;
  void pointer_up(Vec2, bool) override { release(); }
  void pointer_cancel() override { release(); }
  void on_disable() override;

 private:
  void release();

  Key key_ = Key::Space;
  int held_ = 0;
};

}  // namespace colony
