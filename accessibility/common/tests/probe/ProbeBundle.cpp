// A bundle that tries the loader: a registration that is retried after it
// put a plain method on a host class, a plain category on a class the host
// lacks, and glue that throws what is no standard exception.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

#include <string>

namespace {

using namespace ax;

// Runs first and fails once: ProbeLateBase is registered after it.
AX_PLUGIN_CLASSES(registerRetried) {
  PlainCategory("ProbeHost").method("probeLabel", "object()", [](Call& c) -> Value {
    return "plain+" + c.super().stringOr();
  });
  ClassBuilder("ProbeLate", "ProbeLateBase");
}

AX_PLUGIN_CLASSES(registerLateBase) { ClassBuilder("ProbeLateBase"); }

AX_PLUGIN_CLASSES(registerOnAbsentClass) {
  PlainCategory("ProbeAbsentHostClass").method("probeLabel", "object()", [](Call&) -> Value { return "absent"; });
  ClassBuilder("ProbeAfterAbsent");
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXLoaderProbeGlue", [] { throw 9; }});
  ClassBuilder("AXLoaderProbeGlue").classMethod("accessibilityBundles", "object()", [](Call&) -> Value {
    throw std::string("no bundles");
  });
  plugin::defineGlueClass({"AXLoaderProbeSecondGlue", [] {
                             plugin::performValidations({plugin::validationHandler(),
                                                         plugin::preValidationHandler("Loader Probe Second", "Probe"),
                                                         {},
                                                         plugin::installationHandler({})});
                           }});
}

}  // namespace
