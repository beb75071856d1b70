/*
 * Fetches a cell configuration's text lines from the host and hands them out by index. The refresh
 * comes before the read, so a label is built from current lines; a nil configuration gives none.
 */
#include "accessibility/Mediamart/StoreStrings.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"

namespace axstore {

std::vector<ax::Value> configurationStrings(const ax::Value& configuration) {
  if (configuration.isNil()) return {};
  ax::AXPerformSafeBlock([&] { configuration.send("_accessibilityReloadMediaStrings"); });
  const ax::Value pointer = configuration.safeValueForKey("_accessibilityStringsArrayPointer");
  return ax::arrayItems(pointer.safeValueForKey("bytes"));
}

ax::Value entry(const std::vector<ax::Value>& strings, size_t index) {
  return index < strings.size() ? strings[index] : ax::Value();
}

}  // namespace axstore
