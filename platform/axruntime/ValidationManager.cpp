#include "platform/axruntime/ValidationManager.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/log/Log.h"

namespace ax {

namespace {

const platform::log::Handle& validationLog() {
  return platform::log::handle("com.orvane.accessibility", "validation");
}

const ProcessValue sSharedManager;

std::string joined(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* p : parts) {
    if (!p) break;  // a trailing null entry closes the list
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

// An instance variable's or property's declared type against the type a
// check names: class names must match; "object" accepts any object type.
bool typeMatches(std::string_view declared, std::string_view expected) {
  if (declared == expected) return true;
  if (expected == types::kObject) return !isTypeName(declared);
  return false;
}

}  // namespace

ValidationManager::~ValidationManager() = default;

ValidationManager& ValidationManager::sharedInstance() {
  Value shared = sSharedManager.get();
  if (shared.isNil()) {
    shared = Value(Runtime::current().findClass("AXValidationManager")->allocate());
    sSharedManager.set(shared);
  }
  return *shared.as<ValidationManager>();
}

bool AXPerformValidationChecks() { return ValidationManager::sharedInstance().validationChecksEnabled(); }

std::string normalizedSelector(std::string_view selector) {
  std::string out;
  for (char c : selector)
    if (c != ' ') out += c;
  return out;
}

ValidationPass& ValidationManager::currentPass() {
  if (fInPass) return fPasses[fPassIndex];
  if (fPasses.empty() || !fLoosePass) {
    fPasses.emplace_back();  // declarations sent outside any pass share a pass of their own
    fLoosePass = true;
  }
  return fPasses.back();
}

namespace {

// Restores a member when the scope ends, also on unwinding.
template <class T>
class Restore {
 public:
  Restore(T& member, T value) : fMember(member), fSaved(std::move(value)) {}
  ~Restore() { fMember = std::move(fSaved); }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& fMember;
  T fSaved;
};

std::string failureText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "a failure of unknown kind";
  }
}

}  // namespace

bool ValidationManager::runHandler(const char* role, const Handler& handler, bool* answer) {
  try {
    const bool result = handler(*this);
    if (answer) *answer = result;
    return true;
  } catch (...) {
    record(false, std::string(role) + " handler ran to its end (" + failureText() + ")");
    return false;
  }
}

bool ValidationManager::runPass(const Handler& validation, const Handler& preValidation,
                                const Handler& postValidation, const Handler* installation) {
  ++fPerformCount;
  // Whatever a handler does, the manager leaves the pass as it found it:
  // later checks outside a pass are not recorded into this one.
  const Restore inPass(fInPass, fInPass);
  const Restore checksRunning(fChecksRunning, fChecksRunning);
  const Restore declarer(fDeclarer, fDeclarer);
  const Restore passIndex(fPassIndex, fPassIndex);
  fPasses.emplace_back();
  fInPass = true;
  fLoosePass = false;
  const size_t index = fPasses.size() - 1;
  fPassIndex = index;
  const size_t firstRecord = fRecords.size();
  fDeclarer.clear();

  // A handler that throws counts as a failed check; the pass goes on, as
  // it does after any failed check, so installation still runs.
  bool checksOn = true;
  if (preValidation) runHandler("pre-validation", preValidation, &checksOn);
  fChecksRunning = checksOn;
  fPasses[index].checksRan = checksOn;
  bool valid = true;
  if (validation && checksOn) runHandler("validation", validation, &valid);
  if (postValidation) runHandler("post-validation", postValidation, nullptr);
  if (installation && *installation) runHandler("installation", *installation, nullptr);

  // A pass run from inside this one (a handler that starts a pass) counts
  // its own records.
  size_t checks = 0, failed = 0;
  for (size_t i = firstRecord; i < fRecords.size(); ++i) {
    if (fRecords[i].pass != index) continue;
    ++checks;
    failed += fRecords[i].passed ? 0 : 1;
  }
  validationLog().info("%{public}s: %zu checks, %zu failed, %zu categories installed",
                       fPasses[index].target.c_str(), checks, failed, fPasses[index].installed.size());
  return valid && failed == 0;
}

bool ValidationManager::performValidations(const Handler& validation, const Handler& preValidation,
                                           const Handler& postValidation, const Handler& installation) {
  return runPass(validation, preValidation, postValidation, &installation);
}

bool ValidationManager::performValidations(const Handler& validation, const Handler& preValidation,
                                           const Handler& postValidation) {
  return runPass(validation, preValidation, postValidation, nullptr);
}

void ValidationManager::setValidationTargetName(std::string_view name) { currentPass().target = name; }
void ValidationManager::setOverrideProcessName(std::string_view name) { currentPass().overrideProcessName = name; }
void ValidationManager::setDebugBuild(bool debugBuild) { currentPass().debugBuild = debugBuild; }

bool ValidationManager::record(bool passed, std::string check) {
  ValidationPass& pass = currentPass();
  const size_t passIndex = static_cast<size_t>(&pass - fPasses.data());
  if (!passed)
    validationLog().error("%{public}s: validation failed: %{public}s", pass.target.c_str(), check.c_str());
  else if (pass.debugBuild)
    validationLog().debug("%{public}s: validated: %{public}s", pass.target.c_str(), check.c_str());
  fRecords.push_back({pass.target, fDeclarer, std::move(check), passed, passIndex});
  return passed;
}

std::vector<ValidationRecord> ValidationManager::failures() const {
  std::vector<ValidationRecord> out;
  for (const ValidationRecord& r : fRecords)
    if (!r.passed) out.push_back(r);
  return out;
}

bool ValidationManager::isInstalled(std::string_view categoryName) const {
  return fInstalled.find(categoryName) != fInstalled.end();
}

bool ValidationManager::installSafeCategory(std::string_view categoryName, bool canInteractWithTargetClass) {
  if (isInstalled(categoryName)) return true;
  Runtime& rt = Runtime::current();
  Class* category = rt.findClass(categoryName);
  const std::string name(categoryName);
  if (!category || !category->isSubclassOf("VLAccessibilitySafeCategory"))
    return record(false, "safe category " + name + " exists");
  const std::string targetName = Value(category).send("safeCategoryTargetClassName").stringOr();
  Class* target = rt.findClass(targetName);
  if (!target) return record(false, "target class " + targetName + " of " + name + " exists");

  if (fChecksRunning && Value(category).respondsToSelector("_accessibilityPerformValidations:")) {
    // Checks that throw are one failed check of the category, which is still
    // installed, and the installation list goes on.
    const Restore declarer(fDeclarer, fDeclarer);
    fDeclarer = name;
    try {
      Value(category).send("_accessibilityPerformValidations:", Value(ref()));
    } catch (...) {
      record(false, "checks of " + name + " ran to their end (" + failureText() + ")");
    }
  }
  if (!canInteractWithTargetClass) return false;
  installCategoryMethods(category, target);
  fInstalled.insert(name);
  currentPass().installed.push_back(name);
  validationLog().debug("installed %{public}s on %{public}s", name.c_str(), targetName.c_str());
  return true;
}

void ValidationManager::installSafeCategories(Handler installation, double delay,
                                              std::string_view validationTargetName,
                                              std::string_view overrideProcessName) {
  std::weak_ptr<Object> weak = weak_from_this();
  AXPerformBlockOnMainThreadAfterDelay(
      delay, [weak, installation = std::move(installation), target = std::string(validationTargetName),
              process = std::string(overrideProcessName)] {
        auto self = std::dynamic_pointer_cast<ValidationManager>(weak.lock());
        if (!self) return;
        self->performValidations(
            {},
            [&](ValidationManager& m) {
              m.setValidationTargetName(target);
              m.setOverrideProcessName(process);
              return AXPerformValidationChecks();
            },
            {}, installation);
      });
}

bool ValidationManager::validateClass(std::string_view className) {
  return record(Runtime::current().findClass(className) != nullptr, "class " + std::string(className) + " exists");
}

bool ValidationManager::validateClassIsKindOfClass(std::string_view className, std::string_view kindName) {
  Runtime& rt = Runtime::current();
  const Class* cls = rt.findClass(className);
  const Class* kind = rt.findClass(kindName);
  return record(cls && kind && cls->isSubclassOf(kind),
                std::string(className) + " is a kind of " + std::string(kindName));
}

bool ValidationManager::validateClassConformsToProtocol(std::string_view className, std::string_view protocol) {
  const Class* cls = Runtime::current().findClass(className);
  return record(cls && cls->conformsTo(protocol),
                std::string(className) + " conforms to " + std::string(protocol));
}

namespace {

bool signatureMatches(const MethodEntry* entry, std::initializer_list<const char*> expected) {
  if (!entry) return false;
  if (expected.size() == 0) return true;
  size_t i = 0;
  for (const char* type : expected) {
    if (!type) break;
    if (i >= entry->signature.size() || entry->signature[i] != type) return false;
    ++i;
  }
  return i == entry->signature.size();
}

}  // namespace

bool ValidationManager::validateClassHasInstanceMethod(std::string_view className, std::string_view selector,
                                                       std::initializer_list<const char*> fullSignature) {
  const Class* cls = Runtime::current().findClass(className);
  const std::string sel = normalizedSelector(selector);
  return record(cls && signatureMatches(cls->findInstanceMethod(sel), fullSignature),
                std::string(className) + " has instance method " + sel + " (" + joined(fullSignature) + ")");
}

bool ValidationManager::validateClassHasClassMethod(std::string_view className, std::string_view selector,
                                                    std::initializer_list<const char*> fullSignature) {
  const Class* cls = Runtime::current().findClass(className);
  const std::string sel = normalizedSelector(selector);
  return record(cls && signatureMatches(cls->findClassMethod(sel), fullSignature),
                std::string(className) + " has class method " + sel + " (" + joined(fullSignature) + ")");
}

bool ValidationManager::validateClassHasInstanceVariable(std::string_view className, std::string_view variable,
                                                         std::string_view type) {
  const Class* cls = Runtime::current().findClass(className);
  const InstanceVariable* found = cls ? cls->findVariable(variable) : nullptr;
  return record(found && typeMatches(found->type, type), std::string(className) + " has instance variable " +
                                                             std::string(variable) + " of type " + std::string(type));
}

bool ValidationManager::validateClassHasProperty(std::string_view className, std::string_view property,
                                                 std::string_view type) {
  const Class* cls = Runtime::current().findClass(className);
  const Property* found = cls ? cls->findProperty(property) : nullptr;
  return record(found && typeMatches(found->type, type),
                std::string(className) + " has property " + std::string(property) + " of type " + std::string(type));
}

bool ValidationManager::validateClassHasProperty(std::string_view className, std::string_view property,
                                                 std::string_view customGetter, std::string_view customSetter,
                                                 std::string_view type) {
  const Class* cls = Runtime::current().findClass(className);
  const Property* found = cls ? cls->findProperty(property) : nullptr;
  const bool ok = found && typeMatches(found->type, type) && (customGetter.empty() || found->getter == customGetter) &&
                  (customSetter.empty() || found->setter == customSetter);
  return record(ok, std::string(className) + " has property " + std::string(property) + " (getter " +
                        std::string(customGetter) + ", setter " + std::string(customSetter) + ") of type " +
                        std::string(type));
}

bool ValidationManager::validateProtocolHasRequiredInstanceMethod(std::string_view protocol,
                                                                  std::string_view selector) {
  const Protocol* p = Runtime::current().findProtocol(protocol);
  const std::string sel = normalizedSelector(selector);
  bool ok = false;
  if (p)
    for (const std::string& s : p->required) ok = ok || s == sel;
  return record(ok, std::string(protocol) + " requires " + sel);
}

bool ValidationManager::validateProtocolHasOptionalInstanceMethod(std::string_view protocol,
                                                                  std::string_view selector) {
  const Protocol* p = Runtime::current().findProtocol(protocol);
  const std::string sel = normalizedSelector(selector);
  bool ok = false;
  if (p)
    for (const std::string& s : p->optional) ok = ok || s == sel;
  return record(ok, std::string(protocol) + " has optional " + sel);
}

}  // namespace ax
