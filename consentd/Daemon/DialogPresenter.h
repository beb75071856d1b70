#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "consentd/Mercuvo/PVMDialog.h"
#include "consentd/Nodwell/KJError.h"

namespace consentd {

// Puts system alert dialogs with numbered buttons in front of the user.
// Class methods only; no state. Completions run on a task thread, after the
// system alert task has finished.
class DialogPresenter {
 public:
  using IndexCompletion = std::function<void(int64_t selectedIndex)>;
  using RequestCompletion = std::function<void(std::optional<PVMDialogResult>, std::optional<KJError>)>;

  // Buttons get the identifiers "0", "1", ... in array order. The completion
  // receives the chosen button's index, 0 when the result names no button,
  // or -1 when the dialog could not be shown.
  static void presentDialogWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& body,
                                     const std::vector<std::string>& buttons, IndexCompletion completion);

  // Shows a ready dialog request and hands its result and error on
  // unchanged.
  static void presentDialogRequest(const PVMDialogRequest& request, RequestCompletion completion);

 private:
  static void presentDialogRequestInternal(const PVMDialogRequest& request, RequestCompletion completion);
};

}  // namespace consentd
