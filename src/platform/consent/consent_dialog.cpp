/*
 * Keeps a process-wide list of showing dialogs, as pointers it does not own. Showing adds to the
 * end, closing or destroying removes, so the last entry is the newest one still up. One observer
 * serves all dialogs.
 */
#include "platform/consent/consent_dialog.h"

#include <algorithm>
#include <vector>

namespace colony {
namespace {

std::vector<ConsentDialog*>& open_dialogs() {
  static std::vector<ConsentDialog*> dialogs;
  return dialogs;
}

std::function<void(const ConsentDialog&, ConsentDialog::Change)>& observer() {
  static std::function<void(const ConsentDialog&, ConsentDialog::Change)> hook;
  return hook;
}

void forget(ConsentDialog* dialog) { std::erase(open_dialogs(), dialog); }

}  // namespace

// Keeps a dangling pointer out of the list. A dialog destroyed while showing runs neither the
// observer nor its callback.
ConsentDialog::~ConsentDialog() { forget(this); }

void ConsentDialog::show(std::function<void()> on_closed) {
  if (showing_) {
    return;
  }
  showing_ = true;
  on_closed_ = std::move(on_closed);
  open_dialogs().push_back(this);
  if (observer()) {
    observer()(*this, Change::Shown);
  }
}

void ConsentDialog::close() {
  if (!showing_) {
    return;
  }
  showing_ = false;
  forget(this);
  // Taken out first: the callback may destroy this dialog or show it again.
  std::function<void()> on_closed = std::move(on_closed_);
  on_closed_ = nullptr;
  if (observer()) {
    // The observer goes before the callback, because it needs this object and the callback may
    // destroy it.
    observer()(*this, Change::Closed);
  }
  if (on_closed) {
    on_closed();
  }
}

ConsentDialog* ConsentDialog::showing_dialog() { return open_dialogs().empty() ? nullptr : open_dialogs().back(); }

void ConsentDialog::set_observer(std::function<void(const ConsentDialog&, Change)> hook) {
  observer() = std::move(hook);
}

}  // namespace colony
