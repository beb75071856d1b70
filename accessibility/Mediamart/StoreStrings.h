#pragma once

#include <cstddef>
#include <vector>

#include "platform/axruntime/Object.h"

// The text lines of a store cell configuration. A configuration that draws
// text lines answers the host's hook _accessibilityStringsArrayPointer with
// an object whose bytes are its lines in a fixed order (entries may be nil).
// Main thread.
namespace axstore {

// Sends _accessibilityReloadMediaStrings (so a configuration with its own
// reloadStrings refreshes its lines), then reads the lines; empty when the
// configuration has no strings array.
std::vector<ax::Value> configurationStrings(const ax::Value& configuration);

// Entry i of the lines; nil past the end, so a configuration with fewer
// lines than a label reads leaves those parts out.
ax::Value entry(const std::vector<ax::Value>& strings, size_t index);

}  // namespace axstore
