// A bundle whose registration throws what is no standard exception, after a
// first registration made a class and put a plain method on a host class.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerBeforeFailure) {
  ClassBuilder("ProbeThrowingMade");
  PlainCategory("ProbeHost").method("probeThrowingLabel", "object()", [](Call&) -> Value { return "partly"; });
}

AX_PLUGIN_CLASSES(registerThrowing) { throw 5; }

}  // namespace
