// A weak reference as an object: the scan ring keeps its enrolment view
// controller in one without keeping the controller alive.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Object.h"

namespace {

AX_PLUGIN_CLASSES(registerWeakObjectShell) {
  ax::ClassBuilder("AXTamblorWeakObjectShell", "QNObject").weakProperty("weakObjectReference");
}

}  // namespace
