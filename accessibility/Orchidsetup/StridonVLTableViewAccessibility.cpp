// Tables marked by the weight page answer its stored prompt and picker as
// their header and footer; every other table keeps the toolkit's. Main
// thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

bool isMarked(const Value& table) {
  return table.send("accessibilityIdentification").isEqual(Value("TableWithFakeHeaderFooter"));
}

// A one-element array of the stored view; empty when none is stored.
Value storedViews(const Value& table, std::string_view key) {
  const Value view = _accessibilityValueForKey(table, key);
  return view.isNil() ? makeArray() : makeArray({view});
}

AX_PLUGIN_CLASSES(registerTableView) {
  SafeCategoryBuilder("StridonVLTableViewAccessibility", "VLTableView")
      .method("_accessibilitySupplementaryHeaderViews", "object()", [](Call& c) -> Value {
        return isMarked(c.self()) ? storedViews(c.self(), "_axHeader") : c.super();
      })
      .method("_accessibilitySupplementaryFooterViews", "object()", [](Call& c) -> Value {
        return isMarked(c.self()) ? storedViews(c.self(), "_axFooter") : c.super();
      });
}

}  // namespace
