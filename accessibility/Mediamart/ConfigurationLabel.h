#pragma once

#include <functional>
#include <string_view>

#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/Mediamart/StoreStrings.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

// The label categories of the cell configurations: each joins some of the
// configuration's text lines (and star, explicit-content and media words)
// in an order of its own. Main thread.
namespace mediamart {

using Parts = std::function<std::vector<Value>(const Value& configuration, const std::vector<Value>& strings)>;

// A category over the host class whose accessibilityLabel joins the parts
// (nil and empty parts left out).
inline ax::SafeCategoryBuilder configurationLabelCategory(std::string_view category, std::string_view hostClass,
                                                          Parts parts) {
  ax::SafeCategoryBuilder builder(category, hostClass);
  builder.method("accessibilityLabel", "object()", [parts = std::move(parts)](ax::Call& c) -> Value {
    return ax::__VLAXStringForVariables(parts(c.self(), axstore::configurationStrings(c.self())));
  });
  return builder;
}

}  // namespace mediamart
