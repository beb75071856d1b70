// The configuration cache keeps one configuration per row: the host's reuse
// source is never set, and a row past the end grows the cache with new
// configurations of the class of the first, so rows off screen keep their
// text lines.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// A cache grown for row r holds r + 5 configurations: four beyond the row
// asked for, so scrolling on grows it in steps.
constexpr uint64_t kGrowth = 5;

AX_PLUGIN_CLASSES(registerCellConfigurationCache) {
  SafeCategoryBuilder("VKCellConfigurationCacheAccessibility", "VKCellConfigurationCache")
      .method("setCellReuseSource:", "void(object)", [](Call&) -> Value { return {}; })
      .method("configurationForRow:", "object(uint64)", [](Call& c) -> Value {
        const Value configurations = c.self().safeValueForKey("_configurations");
        const auto array = configurations.as<Array>();
        const uint64_t row = c.arg(0).unsignedValue();
        if (!array) return {};
        if (row < array->items.size()) return array->items[row];
        // An empty cache has no class to take: no configuration.
        if (array->items.empty()) return {};
        Class* cls = array->items.front().valueClass();
        if (!cls) return {};
        while (array->items.size() < row + kGrowth)
          configurations.send("addObject:", Value(cls->allocate()).send("init"));
        return array->items[row];
      });
}

}  // namespace
