#include "accessibility/Videos/DetailPage.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"

namespace videos {

ax::Value detailControllerAbove(const ax::Value& view) {
  if (ax::AXSafeClassFromString("VideosDetailViewController").isNil()) return {};
  auto isDetail = [](const ax::Value& v) {
    return v.send("_accessibilityViewController").isKindOfClass("VideosDetailViewController");
  };
  const ax::Value ancestor = view.send(
      "_accessibilityFindAncestor:startWithSelf:",
      ax::makeBlock([isDetail](const ax::Args& args) -> ax::Value { return !args.empty() && isDetail(args[0]); }),
      false);
  return ancestor.isNil() ? ax::Value() : ancestor.send("_accessibilityViewController");
}

}  // namespace videos
