#pragma once

#include "platform/axruntime/Object.h"
#include "platform/axruntime/ValidationManager.h"

#include <functional>
#include <string_view>

// Safe categories: a set of method overrides for one host class, kept in a
// category class until the validation manager installs it.
//
//   SafeCategoryBuilder("JYResultViewAccessibility", "JYResultView")
//       .validations([](ValidationManager& m) { m.validateClass...; })
//       .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; });
//
// The builder makes the triple of classes: the category class, its empty
// superclass "__<category>_super" and, above it, "VLAccessibilitySafeCategory"
// (or another category class given as base, whose overrides the category
// then carries too). The category class answers the class methods
// safeCategoryTargetClassName, safeCategoryBaseClass and, when validations
// are given, _accessibilityPerformValidations:. Instance methods and class
// methods added to the builder are what installation puts on the target
// class. Main thread.
namespace ax {

class AX_EXPORT SafeCategoryBuilder {
 public:
  SafeCategoryBuilder(std::string_view categoryName, std::string_view targetClassName,
                      std::string_view baseClass = "VLAccessibilitySafeCategory");

  SafeCategoryBuilder& validations(std::function<void(ValidationManager&)> checks);
  SafeCategoryBuilder& method(std::string_view selector, std::string_view signature, Implementation implementation);
  SafeCategoryBuilder& classMethod(std::string_view selector, std::string_view signature, Implementation implementation);

  Class* cls() const { return fBuilder.cls(); }

 private:
  ClassBuilder fBuilder;
};

// A plain category: methods put on an existing class at once, without
// validation (for bundle load). On a class the host lacks it is logged and
// puts nothing anywhere; the rest of the bundle goes on. Run again while
// the same bundle registers (a registration retried), it replaces its
// earlier methods instead of layering them twice.
class AX_EXPORT PlainCategory {
 public:
  explicit PlainCategory(std::string_view className);
  PlainCategory& method(std::string_view selector, std::string_view signature, Implementation implementation);
  PlainCategory& classMethod(std::string_view selector, std::string_view signature, Implementation implementation);

 private:
  Class* fClass = nullptr;
  const void* fOrigin = nullptr;
};

// Puts the category's methods on its target class (the manager's part of
// installation); answers false when the target class is absent.
AX_EXPORT bool installCategoryMethods(Class* category, Class* target);

}  // namespace ax
