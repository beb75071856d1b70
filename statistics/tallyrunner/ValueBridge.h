#pragma once

#include "platform/core/Value.h"
#include "statistics/tallyrunner/Platform/PropertyList.h"

// Conversions between the IPC layer's values and the evaluators' property
// lists. Data and dates have no place in the evaluators' dictionaries: data
// reads as null, a date as its seconds.
namespace tallyrunner {

Value toPropertyList(const platform::Value& value);
platform::Value fromPropertyList(const Value& value);

}  // namespace tallyrunner
