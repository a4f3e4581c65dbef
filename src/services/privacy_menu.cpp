/*
 * Shows the consent dialog at start while the stored answer is 0, and stores 1 when the dialog
 * reports that it was closed.
 */
#include "services/privacy_menu.h"

#include "core/pref_keys.h"
#include "platform/consent/consent_dialog.h"
#include "platform/engine/engine.h"
#include "platform/scene/reflect.h"

namespace colony {

PrivacyMenu::PrivacyMenu() = default;
PrivacyMenu::PrivacyMenu(const PrivacyMenu& other) : Component(other) {}
// Defined here because unique_ptr needs the complete ConsentDialog to destroy it, and the header
// only declares that type.
PrivacyMenu::~PrivacyMenu() = default;

void PrivacyMenu::reflect(TypeBuilder<PrivacyMenu>&) {}

void PrivacyMenu::start() {
  // Any non-zero answer counts; only closing the dialog writes one.
  if (prefs::PolicyKey.get() != 0) return;
  dialog_ = std::make_unique<ConsentDialog>();
  dialog_->set_privacy_policy_link(Engine::current().build_settings().privacy_policy_link);
  dialog_->show([this] { OnMenuClosd(); });
}

void PrivacyMenu::OnMenuClosd() { prefs::PolicyKey.set(1); }

COLONY_REGISTER_COMPONENT(PrivacyMenu)

}  // namespace colony
