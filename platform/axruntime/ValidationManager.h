#pragma once

#include "platform/axruntime/Object.h"

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The validation manager ("AXValidationManager"): one per process. A plug-in
// hands it four handlers; the manager records every declaration of a host
// member and its outcome, and installs safe categories.
//
// Policy of this runtime:
// - performValidations runs P (pre-validation: names and debug flag; its
//   answer says whether checks run), then V (validation), then Q (post),
//   then I (installation). When P answers NO, V and the categories' own
//   checks are skipped; installation still runs.
// - A failed check is recorded and logged as an error, with the pass's
//   validation target name; it never stops installation, so a host missing
//   one member still gets every other override. The answers of V and P are
//   recorded and otherwise ignored.
// - installSafeCategory runs the category's own checks, then puts its
//   methods on the target class. It installs nothing when the category or its
//   target class does not exist (recorded as a failure). A second install of
//   the same category is a no-op.
// - The debug-build flag makes the manager also log every passed check (at
//   debug level). The override process name is recorded with the pass.
// Main thread only.
namespace ax {

struct ValidationRecord {
  std::string target;    // validation target name of the pass
  std::string declarer;  // the category whose checks these are; empty for V
  std::string check;     // what was declared, in words
  bool passed = false;
  size_t pass = 0;  // the pass it belongs to (an index into passes())
};

struct ValidationPass {
  std::string target;
  std::string overrideProcessName;
  bool debugBuild = false;
  bool checksRan = false;
  std::vector<std::string> installed;  // categories installed in this pass
};

class AX_EXPORT ValidationManager : public Object {
 public:
  using Handler = std::function<bool(ValidationManager&)>;

  explicit ValidationManager(Class* cls) : Object(cls) {}
  ~ValidationManager() override;

  static ValidationManager& sharedInstance();

  // The four-handler form (post may be empty): checks and installation.
  bool performValidations(const Handler& validation, const Handler& preValidation, const Handler& postValidation,
                          const Handler& installation);
  // The three-handler form: checks only.
  bool performValidations(const Handler& validation, const Handler& preValidation, const Handler& postValidation);

  void setValidationTargetName(std::string_view name);
  void setOverrideProcessName(std::string_view name);
  void setDebugBuild(bool debugBuild);

  bool installSafeCategory(std::string_view categoryName, bool canInteractWithTargetClass);
  // Runs the installation handler as a pass of its own on the main queue
  // after the delay.
  void installSafeCategories(Handler installation, double delay, std::string_view validationTargetName,
                             std::string_view overrideProcessName);

  // Checks. A selector may be written with blanks after its inner colons;
  // a signature lists the result type, then the argument types (an empty
  // list checks only that the method exists). Each answers the outcome.
  bool validateClass(std::string_view className);
  bool validateClassIsKindOfClass(std::string_view className, std::string_view kindName);
  bool validateClassConformsToProtocol(std::string_view className, std::string_view protocol);
  bool validateClassHasInstanceMethod(std::string_view className, std::string_view selector,
                                      std::initializer_list<const char*> fullSignature = {});
  bool validateClassHasClassMethod(std::string_view className, std::string_view selector,
                                   std::initializer_list<const char*> fullSignature = {});
  bool validateClassHasInstanceVariable(std::string_view className, std::string_view variable, std::string_view type);
  bool validateClassHasProperty(std::string_view className, std::string_view property, std::string_view type);
  bool validateClassHasProperty(std::string_view className, std::string_view property,
                                std::string_view customGetter, std::string_view customSetter,
                                std::string_view type);
  bool validateProtocolHasRequiredInstanceMethod(std::string_view protocol, std::string_view selector);
  bool validateProtocolHasOptionalInstanceMethod(std::string_view protocol, std::string_view selector);

  // What the manager has seen.
  const std::vector<ValidationRecord>& records() const { return fRecords; }
  std::vector<ValidationRecord> failures() const;
  const std::vector<ValidationPass>& passes() const { return fPasses; }
  size_t performValidationsCount() const { return fPerformCount; }
  bool isInstalled(std::string_view categoryName) const;

  // Whether checks run (AXPerformValidationChecks answers this); on unless
  // the host turns it off.
  bool validationChecksEnabled() const { return fChecksEnabled; }
  void setValidationChecksEnabled(bool enabled) { fChecksEnabled = enabled; }

 private:
  bool runPass(const Handler& validation, const Handler& preValidation, const Handler& postValidation,
               const Handler* installation);
  // Runs one of the pass's handlers; one that throws is recorded as a failed
  // check. Answers whether it ran to its end.
  bool runHandler(const char* role, const Handler& handler, bool* answer);
  bool record(bool passed, std::string check);
  ValidationPass& currentPass();

  std::vector<ValidationRecord> fRecords;
  std::vector<ValidationPass> fPasses;
  std::set<std::string, std::less<>> fInstalled;
  std::string fDeclarer;
  size_t fPerformCount = 0;
  bool fChecksEnabled = true;
  bool fChecksRunning = true;
  bool fInPass = false;
  size_t fPassIndex = 0;  // the pass that records while fInPass
  bool fLoosePass = false;
};

// P's answer: whether the host's checks are to run.
AX_EXPORT bool AXPerformValidationChecks();

// Removes the blanks that checks write after inner colons.
AX_EXPORT std::string normalizedSelector(std::string_view selector);

}  // namespace ax
