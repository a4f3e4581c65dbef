#pragma once

#include <functional>
#include <string>

namespace colony {

// Stand-in for the outside terms-of-service dialog. The desktop program draws the
// dialog that is showing and closes it from its close control; headless runs and
// tests call close() themselves. The owner keeps the dialog alive while it shows.
class ConsentDialog {
 public:
  enum class Change { Shown, Closed };

  ConsentDialog() = default;
  ~ConsentDialog();
  ConsentDialog(const ConsentDialog&) = delete;
  ConsentDialog& operator=(const ConsentDialog&) = delete;

  void set_privacy_policy_link(std::string url) { policy_link_ = std::move(url); }
  const std::string& policy_link() const { return policy_link_; }

  // Shows the dialog; on_closed is called once, when it is closed. Showing a
  // dialog that is already up keeps the first callback.
  void show(std::function<void()> on_closed);
  bool is_showing() const { return showing_; }
  // Closes the dialog and calls the callback. Does nothing when not showing.
  void close();

  // The dialog most recently shown that is still up, or nullptr.
  static ConsentDialog* showing_dialog();
  // Told when any dialog shows or closes (the headless trace).
  static void set_observer(std::function<void(const ConsentDialog&, Change)> observer);

 private:
  std::string policy_link_;
  std::function<void()> on_closed_;
  bool showing_ = false;
};

}  // namespace colony
