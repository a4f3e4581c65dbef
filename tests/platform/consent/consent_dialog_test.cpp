/*
 * Follows a consent dialog from show to close or destruction. Closing runs the stored callback
 * once, while destruction only drops the dialog from the shared record of the one showing. The
 * observer is shared by the class too, so the test that sets it also clears it.
 */
#include "platform/consent/consent_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace colony {
namespace {

TEST(ConsentDialog, CallbackRunsOnceWhenClosed) {
  ConsentDialog dialog;
  dialog.set_privacy_policy_link("https://example.com/privacy");
  int closed = 0;
  dialog.show([&] { ++closed; });
  dialog.show([&] { closed += 100; });  // already up: the first callback stays

  EXPECT_TRUE(dialog.is_showing());
  EXPECT_EQ(dialog.policy_link(), "https://example.com/privacy");
  EXPECT_EQ(ConsentDialog::showing_dialog(), &dialog);
  EXPECT_EQ(closed, 0);

  dialog.close();
  dialog.close();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(dialog.is_showing());
  EXPECT_EQ(ConsentDialog::showing_dialog(), nullptr);
}

TEST(ConsentDialog, CallbackMayDestroyTheDialog) {
  auto dialog = std::make_unique<ConsentDialog>();
  int closed = 0;
  // The callback frees the dialog while close is still running, so close must not touch its
  // members after the call.
  dialog->show([&] {
    ++closed;
    dialog.reset();
  });
  ConsentDialog::showing_dialog()->close();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(dialog, nullptr);
}

TEST(ConsentDialog, DestroyedDialogIsForgottenWithoutCallback) {
  int closed = 0;
  std::vector<ConsentDialog::Change> changes;
  ConsentDialog::set_observer([&](const ConsentDialog&, ConsentDialog::Change c) { changes.push_back(c); });
  {
    ConsentDialog dialog;
    dialog.show([&] { ++closed; });
    EXPECT_EQ(ConsentDialog::showing_dialog(), &dialog);
  }
  EXPECT_EQ(ConsentDialog::showing_dialog(), nullptr);
  EXPECT_EQ(closed, 0);

  ConsentDialog again;
  again.show({});
  again.close();
  // The observer holds a reference to a local vector and must go before the test returns.
  ConsentDialog::set_observer({});
  // The first Shown has no Closed because that dialog was destroyed while up.
  EXPECT_EQ(changes, (std::vector<ConsentDialog::Change>{ConsentDialog::Change::Shown, ConsentDialog::Change::Shown,
                                                         ConsentDialog::Change::Closed}));
}

}  // namespace
}  // namespace colony
