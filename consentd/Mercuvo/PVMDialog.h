#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace consentd {

// One button of a system alert dialog.
class PVMDialogAction {
 public:
  static PVMDialogAction actionWithTitle(std::string title) { return PVMDialogAction(std::move(title)); }
  const std::string& title() const { return fTitle; }
  const std::string& identifier() const { return fIdentifier; }
  void setIdentifier(std::string identifier) { fIdentifier = std::move(identifier); }

 private:
  explicit PVMDialogAction(std::string title) : fTitle(std::move(title)) {}
  std::string fTitle;
  std::string fIdentifier;
};

// A system alert dialog: title, message and buttons in order. Plain data.
class PVMDialogRequest {
 public:
  PVMDialogRequest(std::optional<std::string> title, std::optional<std::string> message)
      : fTitle(std::move(title)), fMessage(std::move(message)) {}
  const std::optional<std::string>& title() const { return fTitle; }
  const std::optional<std::string>& message() const { return fMessage; }
  const std::vector<PVMDialogAction>& buttonActions() const { return fActions; }
  void setButtonActions(std::vector<PVMDialogAction> actions) { fActions = std::move(actions); }

  // {"title", "message", "buttons": [{"title", "identifier"}]}; absent texts
  // are left out.
  platform::Value toValue() const;
  // A dialog a server sent: "title" and "message" strings, "buttons" an array
  // of titles or of {"title"[, "identifier"]}; a button without identifier
  // gets its index. Nullopt when it is no object.
  static std::optional<PVMDialogRequest> fromValue(const platform::Value& value);
  std::string description() const;

 private:
  std::optional<std::string> fTitle;
  std::optional<std::string> fMessage;
  std::vector<PVMDialogAction> fActions;
};

// What the user chose: the identifier of the selected action, if any.
class PVMDialogResult {
 public:
  explicit PVMDialogResult(std::optional<std::string> selectedActionIdentifier = std::nullopt)
      : fSelected(std::move(selectedActionIdentifier)) {}
  const std::optional<std::string>& selectedActionIdentifier() const { return fSelected; }
  std::string description() const;

 private:
  std::optional<std::string> fSelected;
};

}  // namespace consentd
