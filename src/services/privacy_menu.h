#pragma once
// The terms-of-service dialog with the privacy-policy link, shown at start until the
// player has closed it once.

#include <memory>

#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;
class ConsentDialog;

class PrivacyMenu : public Component {
 public:
  PrivacyMenu();
  // A copy has not shown anything yet.
  PrivacyMenu(const PrivacyMenu& other);
  ~PrivacyMenu() override;

  static void reflect(TypeBuilder<PrivacyMenu>& t);

  void start() override;

  // The dialog this component is showing, or nullptr.
  ConsentDialog* dialog() const { return dialog_.get(); }

 private:
  void OnMenuClosd();

  // Lives while it shows; goes with the component.
  std::unique_ptr<ConsentDialog> dialog_;
};

}  // namespace colony
