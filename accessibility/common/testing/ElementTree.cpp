#include "accessibility/common/testing/ElementTree.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <cstdio>

namespace ax::testkit {

namespace {

const char* containerTypeName(int64_t type) {
  switch (type) {
    case vl::VLAccessibilityContainerTypeDataTable: return "dataTable";
    case vl::VLAccessibilityContainerTypeList: return "list";
    case vl::VLAccessibilityContainerTypeLandmark: return "landmark";
    case vl::VLAccessibilityContainerTypeSemanticGroup: return "semanticGroup";
    default: return nullptr;
  }
}

std::string className(const Value& v) {
  const Class* cls = v.valueClass();
  return cls ? cls->name() : "?";
}

void dump(const Value& node, int depth, std::string& out) {
  if (node.isNil()) return;
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  if (node.send("isAccessibilityElement").boolValue()) {
    std::string line = indent + className(node);
    const std::string label = plainText(node.send("accessibilityLabel"));
    const std::string value = plainText(node.send("accessibilityValue"));
    const std::string hint = plainText(node.send("accessibilityHint"));
    line += " \"" + label + "\"";
    if (!value.empty()) line += " value=\"" + value + "\"";
    if (!hint.empty()) line += " hint=\"" + hint + "\"";
    line += " traits=" + vl::traitNames(node.send("accessibilityTraits").unsignedValue());
    const ZRRect f = node.send("accessibilityFrame").rectValue();
    char frame[96];
    std::snprintf(frame, sizeof frame, " frame={%g, %g, %g, %g}", f.origin.x, f.origin.y, f.size.width, f.size.height);
    out += line + frame + "\n";
    return;
  }
  if (node.send("accessibilityElementsHidden").boolValue()) return;
  const Value elements = node.send("accessibilityElements");
  if (elements.isKindOfClass("QNArray")) {
    std::string line = indent + className(node) + " container";
    if (const char* type = containerTypeName(node.send("accessibilityContainerType").integerValue()))
      line += std::string("=") + type;
    if (node.send("accessibilityViewIsModal").boolValue()) line += " modal";
    out += line + "\n";
    for (const Value& e : arrayItems(elements)) dump(e, depth + 1, out);
    return;
  }
  if (!node.respondsToSelector("subviews")) return;
  for (const Value& sub : arrayItems(node.send("subviews")))
    if (!sub.send("isHidden").boolValue()) dump(sub, depth, out);
}

}  // namespace

std::string dumpElementTree(const Value& root) {
  std::string out;
  dump(root, 0, out);
  return out;
}

}  // namespace ax::testkit
