#pragma once

#include "platform/axruntime/Value.h"

// The plug-in's localizer: bundle of the glue class, table
// "WristpairsetupAccessibility". Main thread.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);
