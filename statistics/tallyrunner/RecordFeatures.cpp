/*
 * Decodes a record's bytes into floats and cuts out the range a splice names; both splice
 * functions share the bounds reading and the clamping in cut.
 */
#include "statistics/tallyrunner/RecordFeatures.h"

#include <algorithm>
#include <cstring>

namespace tallyrunner {

std::vector<float> recordFloats(const Data& data) {
  // The division drops one to three trailing bytes: 10 bytes give two floats.
  std::vector<float> values(data.size() / sizeof(float));
  if (!values.empty()) std::memcpy(values.data(), data.data(), values.size() * sizeof(float));
  return values;
}

std::optional<std::pair<uint32_t, uint32_t>> spliceBounds(const Value& splice) {
  if (!splice.is_array() || splice.size() != 2) return std::nullopt;
  return std::make_pair(plist::uint32Value(splice[0]), plist::uint32Value(splice[1]));
}

namespace {

// Clamps the end to the vector, so a range that starts beyond it, or is reversed, gives an empty
// result.
std::vector<float> cut(const std::vector<float>& values, uint64_t begin, uint64_t end) {
  end = std::min<uint64_t>(end, values.size());
  if (begin >= end) return {};
  return std::vector<float>(values.begin() + static_cast<ptrdiff_t>(begin), values.begin() + static_cast<ptrdiff_t>(end));
}

}  // namespace

std::vector<float> spliceInclusive(const std::vector<float>& values, const Value& splice) {
  auto bounds = spliceBounds(splice);
  if (!bounds) return values;
  // Widening before adding 1 keeps an upper bound of UINT32_MAX from wrapping to 0. Splice [1, 3]
  // takes indices 1, 2 and 3.
  return cut(values, bounds->first, static_cast<uint64_t>(bounds->second) + 1);
}

std::vector<float> spliceHalfOpen(const std::vector<float>& values, const Value& splice) {
  auto bounds = spliceBounds(splice);
  if (!bounds) return values;
  return cut(values, bounds->first, bounds->second);
}

}  // namespace tallyrunner
