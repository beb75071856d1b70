#pragma once

#include "platform/axruntime/Value.h"

// The plug-in's localizer: bundle of the glue class, looked up once and
// kept; table "Accessibility". Main thread.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);
