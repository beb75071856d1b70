#include "accessibility/Scoreline/StandingRow.h"

#include "accessibility/Scoreline/Scoreline.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace scoreline {

using namespace ax;

Value standingRowLabel(const Value& row, RowKind kind) {
  const Value name = row.safeValueForKey("entity").safeValueForKey("name");
  const std::vector<Value> headers = arrayItems(row.safeValueForKey("_snippetColumnHeaders"));
  const std::vector<Value> columns = arrayItems(_accessibilityValueForKey(row, kStandingsColumnsKey));
  if (columns.size() == headers.size()) {
    Value pairs = makeMutableArray();
    for (size_t i = 0; i < columns.size(); ++i) {
      // A column and header that are both empty make no pair (a nil pair
      // cannot be queued).
      const Value pair = __VLAXStringForVariables({columns[i], headers[i]});
      if (!pair.isNil()) pairs.send("ax_enqueueObject:", pair);
    }
    return __VLAXStringForVariables({name, __VLAXStringForVariables(arrayItems(pairs))});
  }
  if (kind == RowKind::Athlete) return name;
  return __VLAXStringForVariables({name, __VLAXStringForVariables(headers)});
}

}  // namespace scoreline
