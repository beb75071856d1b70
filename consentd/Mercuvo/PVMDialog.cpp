#include "consentd/Mercuvo/PVMDialog.h"

#include "consentd/Nodwell/KJDescription.h"

namespace consentd {

platform::Value PVMDialogRequest::toValue() const {
  platform::Dictionary dictionary;
  if (fTitle) dictionary.set("title", *fTitle);
  if (fMessage) dictionary.set("message", *fMessage);
  platform::Array buttons;
  for (const auto& action : fActions)
    buttons.push_back(platform::Dictionary{{"title", action.title()}, {"identifier", action.identifier()}});
  dictionary.set("buttons", std::move(buttons));
  return platform::Value(std::move(dictionary));
}

std::optional<PVMDialogRequest> PVMDialogRequest::fromValue(const platform::Value& value) {
  if (!value.isDictionary()) return std::nullopt;
  auto text = [&](const char* key) -> std::optional<std::string> {
    const platform::Value* found = value.find(key);
    if (found && found->isString()) return found->stringValue();
    return std::nullopt;
  };
  PVMDialogRequest request(text("title"), text("message"));
  std::vector<PVMDialogAction> actions;
  for (const auto& button : value["buttons"].arrayValue()) {
    std::string title = button.isString() ? button.stringValue() : button["title"].stringValue();
    PVMDialogAction action = PVMDialogAction::actionWithTitle(title);
    const platform::Value* identifier = button.find("identifier");
    action.setIdentifier(identifier && identifier->isString() ? identifier->stringValue()
                                                              : std::to_string(actions.size()));
    actions.push_back(std::move(action));
  }
  request.setButtonActions(std::move(actions));
  return request;
}

std::string PVMDialogRequest::description() const { return kjGenerateDescription("PVMDialogRequest", toValue()); }

std::string PVMDialogResult::description() const {
  platform::Dictionary dictionary;
  if (fSelected) dictionary.set("selectedActionIdentifier", *fSelected);
  return kjGenerateDescription("PVMDialogResult", platform::Value(std::move(dictionary)));
}

}  // namespace consentd
