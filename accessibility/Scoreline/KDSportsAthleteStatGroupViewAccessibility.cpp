// An athlete's stat group is read as one group. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAthleteStatGroupView) {
  SafeCategoryBuilder("KDSportsAthleteStatGroupViewAccessibility", "KDSportsAthleteStatGroupView")
      .method("shouldGroupAccessibilityChildren", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
