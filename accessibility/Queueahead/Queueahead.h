#pragma once

#include "platform/axruntime/Value.h"

// The plug-in's localizer (bundle of the glue class, table "Accessibility").
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

// The labels inside a view read in on-screen order: every descendant that
// is a VLLabel, sorted by the runtime's geometric comparison, then the
// runtime's combined label of them; nil for anything that is no VLView.
// Main thread.
extern "C" AX_EXPORT ax::Value accessibilityLabelFromSortedLabelsInsideView(const ax::Value& view);
