#include "consentd/Daemon/DialogPresenter.h"

#include <cerrno>
#include <cstdlib>

#include "consentd/Mercuvo/PVMSystemAlertDialogTask.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {
namespace {

constexpr const char* kClass = "DialogPresenter";

// The integer value of an identifier, as the platform reads integers from
// text: leading digits count, anything else reads 0.
int64_t integerValue(const std::string& text) {
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return value < 0 ? INT64_MIN : INT64_MAX;
  return value;
}

}  // namespace

void DialogPresenter::presentDialogWithTitle(const std::optional<std::string>& title,
                                             const std::optional<std::string>& body,
                                             const std::vector<std::string>& buttons, IndexCompletion completion) {
  std::vector<PVMDialogAction> actions;
  for (size_t i = 0; i < buttons.size(); ++i) {
    PVMDialogAction action = PVMDialogAction::actionWithTitle(buttons[i]);
    action.setIdentifier(std::to_string(i));
    actions.push_back(std::move(action));
  }
  PVMDialogRequest request(title, body);
  request.setButtonActions(std::move(actions));
  presentDialogRequest(request, [completion = std::move(completion)](std::optional<PVMDialogResult> result,
                                                                     std::optional<KJError> error) {
    if (error || !result) {
      completion(-1);
      return;
    }
    const std::optional<std::string>& selected = result->selectedActionIdentifier();
    completion(selected ? integerValue(*selected) : 0);
  });
}

void DialogPresenter::presentDialogRequest(const PVMDialogRequest& request, RequestCompletion completion) {
  presentDialogRequestInternal(request, std::move(completion));
}

void DialogPresenter::presentDialogRequestInternal(const PVMDialogRequest& request, RequestCompletion completion) {
  const auto& log = KJLogConfig::sharedDaemonConfig();
  log.notice("%{public}s: Presenting dialog request. Request: %{public}s", kClass, request.description().c_str());
  PVMSystemAlertDialogTask task(request);
  task.present()->addFinishBlock([completion = std::move(completion)](const std::optional<PVMDialogResult>& result,
                                                                      const std::optional<KJError>& error) {
    KJLogConfig::sharedDaemonConfig().notice("%{public}s: Received dialog result. Result: %{public}s", kClass,
                                             result ? result->description().c_str() : "(null)");
    completion(result, error);
  });
}

}  // namespace consentd
