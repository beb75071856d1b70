#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "statistics/tallyrunner/Platform/PropertyList.h"

// How the evaluators read a record's data: packed 32-bit floats in the
// device's byte order, cut by the recipe's splice.
namespace tallyrunner {

// The ⌊L / 4⌋ float values of a blob of L bytes.
std::vector<float> recordFloats(const Data& data);

// The splice's two bounds (read as unsigned 32-bit), or nullopt when the
// splice does not hold exactly two entries.
std::optional<std::pair<uint32_t, uint32_t>> spliceBounds(const Value& splice);

// Values s0 to s1 inclusive (indices beyond the record are absent); all
// values without a two-entry splice.
std::vector<float> spliceInclusive(const std::vector<float>& values, const Value& splice);

// Values s0 to s1 - 1 (indices beyond the record are absent); all values
// without a two-entry splice.
std::vector<float> spliceHalfOpen(const std::vector<float>& values, const Value& splice);

}  // namespace tallyrunner
