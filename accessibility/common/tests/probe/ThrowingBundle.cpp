// A bundle whose registration throws what is no standard exception.
#include "accessibility/common/Registration.h"

namespace {

AX_PLUGIN_CLASSES(registerThrowing) { throw 5; }

}  // namespace
