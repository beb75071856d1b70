// A cell's configuration view is no element itself; it answers with its
// configuration's attributes, in the store language.
#include <cstdio>

#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// Fetched anew for each query, so a replaced configuration is picked up without any update here.
Value configuration(const Call& c) { return c.self().safeValueForKey("_configuration"); }

AX_PLUGIN_CLASSES(registerTableCellContentView) {
  SafeCategoryBuilder builder("VKTableCellContentViewAccessibility", "VKTableCellContentView");
  builder.method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; });
  // The pointer is captured by value: it refers to a string literal, which outlives the loop,
  // whereas a reference to the loop variable would dangle once the registration ends.
  for (const char* attribute : {"accessibilityLabel", "accessibilityValue", "accessibilityHint"})
    builder.method(attribute, "object()", [attribute](Call& c) -> Value { return configuration(c).send(attribute); });
  // Kept out of the loop above because traits are an unsigned integer and need a different method
  // signature.
  builder.method("accessibilityTraits", "uint64()",
                 [](Call& c) -> Value { return configuration(c).send("accessibilityTraits").unsignedValue(); });
  builder.method("description", "object()", [](Call& c) -> Value {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(c.selfObject().get()));
    const Value config = configuration(c);
    // The class name is written out, so an instance of a subclass prints this name too.
    return std::string("<VKTableCellContentView ") + address +
           "> : " + (config.isNil() ? std::string("(null)") : config.send("description").stringOr());
  });
  builder.method("accessibilityLanguage", "object()", [](Call&) -> Value { return mediamart::storeLanguageByKey(); });
}

}  // namespace
