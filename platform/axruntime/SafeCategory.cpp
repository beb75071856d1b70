#include "platform/axruntime/SafeCategory.h"

#include "platform/axruntime/Runtime.h"
#include "platform/log/Log.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ax {

namespace {

const char* const kBaseName = "VLAccessibilitySafeCategory";

const platform::log::Handle& categoryLog() { return platform::log::handle("com.orvane.accessibility", "category"); }

bool isCategoryMetadata(std::string_view selector) {
  return selector == "safeCategoryTargetClassName" || selector == "safeCategoryBaseClass" ||
         selector == "_accessibilityPerformValidations:";
}

Class* makeTriple(std::string_view categoryName, std::string_view baseClass) {
  Runtime& rt = Runtime::current();
  const std::string superName = "__" + std::string(categoryName) + "_super";
  rt.defineClass(superName, baseClass.empty() ? kBaseName : baseClass);
  return rt.defineClass(categoryName, superName);
}

}  // namespace

SafeCategoryBuilder::SafeCategoryBuilder(std::string_view categoryName, std::string_view targetClassName,
                                         std::string_view baseClass)
    : fBuilder(makeTriple(categoryName, baseClass)) {
  const std::string target(targetClassName);
  const std::string base = baseClass.empty() ? kBaseName : std::string(baseClass);
  fBuilder.classMethod("safeCategoryTargetClassName", "object()", [target](Call&) -> Value { return target; });
  fBuilder.classMethod("safeCategoryBaseClass", "class()",
                       [base](Call&) -> Value { return Value(Runtime::current().findClass(base)); });
}

SafeCategoryBuilder& SafeCategoryBuilder::validations(std::function<void(ValidationManager&)> checks) {
  fBuilder.classMethod("_accessibilityPerformValidations:", "void(object)", [checks](Call& c) -> Value {
    if (auto manager = c.arg(0).as<ValidationManager>()) checks(*manager);
    return {};
  });
  return *this;
}

SafeCategoryBuilder& SafeCategoryBuilder::method(std::string_view selector, std::string_view signature, Implementation implementation) {
  fBuilder.method(selector, signature, std::move(implementation));
  return *this;
}

SafeCategoryBuilder& SafeCategoryBuilder::classMethod(std::string_view selector, std::string_view signature,
                                                      Implementation implementation) {
  fBuilder.classMethod(selector, signature, std::move(implementation));
  return *this;
}

namespace {

// One origin per bundle and class, so that a bundle's registration run a
// second time replaces its plain methods instead of layering them again.
class PlainCategoryOrigins {
 public:
  explicit PlainCategoryOrigins(Runtime&) {}
  const void* origin(const Bundle* bundle, std::string_view className) {
    return &*fOrigins.emplace(bundle, std::string(className)).first;
  }

 private:
  std::set<std::pair<const Bundle*, std::string>> fOrigins;
};

}  // namespace

PlainCategory::PlainCategory(std::string_view className) {
  Runtime& rt = Runtime::current();
  fClass = rt.findClass(className);
  if (!fClass) {
    categoryLog().error("plain category on unknown class %{public}s left out", std::string(className).c_str());
    return;
  }
  if (const Bundle* bundle = rt.registeringBundle()) fOrigin = rt.service<PlainCategoryOrigins>().origin(bundle, className);
}

PlainCategory& PlainCategory::method(std::string_view selector, std::string_view signature, Implementation implementation) {
  if (fClass)
    fClass->overrideMethod(false, selector, parseSignature(signature), std::make_shared<const Implementation>(std::move(implementation)),
                           fOrigin);
  return *this;
}

PlainCategory& PlainCategory::classMethod(std::string_view selector, std::string_view signature, Implementation implementation) {
  if (fClass)
    fClass->overrideMethod(true, selector, parseSignature(signature), std::make_shared<const Implementation>(std::move(implementation)),
                           fOrigin);
  return *this;
}

bool installCategoryMethods(Class* category, Class* target) {
  if (!category || !target) return false;
  // The category's own methods and those of the category classes it derives
  // from, base first, so the most specific answer ends on top. Each layer
  // keeps its category class as origin: when the base category is installed
  // on the superclass as well, a super call runs its method once.
  std::vector<const Class*> chain;
  for (const Class* c = category; c && c->name() != kBaseName; c = c->superclass()) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const auto& [selector, entry] : (*it)->ownInstanceMethods())
      for (const auto& implementation : entry.layers) target->overrideMethod(false, selector, entry.signature, implementation, *it);
    for (const auto& [selector, entry] : (*it)->ownClassMethods()) {
      if (isCategoryMetadata(selector)) continue;
      for (const auto& implementation : entry.layers) target->overrideMethod(true, selector, entry.signature, implementation, *it);
    }
  }
  return true;
}

}  // namespace ax
