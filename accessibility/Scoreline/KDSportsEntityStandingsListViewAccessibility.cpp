// A standings table: its rows as elements, each row told the table's
// columns; cached until the host configures a row view again. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

#include <ranges>
#include <vector>

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerStandingsListView) {
  SafeCategoryBuilder("KDSportsEntityStandingsListViewAccessibility", "KDSportsEntityStandingsListView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(
            "KDSportsEntityStandingsListView",
            "configureDomainObjectView: withDomainObject: beforeDomainObject: afterDomainObject: league: index:",
            {"void", "object", "object", "object", "object", "object", "uint64", nullptr});
      })
      .method("configureDomainObjectView:withDomainObject:beforeDomainObject:afterDomainObject:league:index:", "void(object, object, object, object, object, uint64)",
              [](Call& c) -> Value {
                c.super();
                _accessibilityRemoveValueForKey(c.self(), scoreline::kStandingsElementsKey);
                return {};
              })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        const Value& self = c.self();
        const Value cached = _accessibilityValueForKey(self, scoreline::kStandingsElementsKey);
        if (!cached.isNil()) return cached;
        const Value columns = self.safeValueForKey("snippetColumns");
        Value list = makeMutableArray();
        const std::vector<Value> views = arrayItems(self.safeValueForKey("domainObjectViews"));
        for (const Value& view : views | std::views::reverse) {
          _accessibilitySetRetainedValue(view, columns, scoreline::kStandingsColumnsKey);
          list.send("ax_enqueueObject:", view);
        }
        _accessibilitySetRetainedValue(self, list, scoreline::kStandingsElementsKey);
        return list;
      });
}

}  // namespace
