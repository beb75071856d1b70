/*
 * Reads loosely typed JSON values as fixed C++ types, giving zero, false or an empty string
 * instead of an error when a kind has no reading. The integer and double readings sort out the
 * kinds; the 32-bit and float readings narrow their results, except that floats bound for a 32-bit
 * integer are clamped directly. Nothing here keeps state between calls. A separate comparison
 * orders strings that contain numbers.
 */
#include "statistics/tallyrunner/Platform/PropertyList.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tallyrunner::plist {

namespace {

double leadingDouble(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  // strtod leaves end at the start when it finds no number, so "abc" gives 0.
  if (end == begin) return 0;
  return v;
}

long long leadingInteger(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // Parsing stops at the first character that is not a digit, so "12.9" gives 12; a number too
  // large for long long saturates at its limit.
  long long v = std::strtoll(begin, &end, 10);
  if (end == begin) return 0;
  return v;
}

// Converts a double to an integer type without undefined behaviour for values
// outside the type (NaN reads as 0, others saturate).
template <typename T>
T clampToInteger(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // For int64_t the maximum rounds up to 2^63 as a double, so the test must be >=: with > the
  // value 2^63 would reach the cast below, which is undefined for it.
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

}  // namespace

bool isNumber(const Value& value) { return value.is_number() || value.is_boolean(); }

int64_t int64Value(const Value& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_unsigned()) return static_cast<int64_t>(value.get<uint64_t>());
  if (value.is_number_float()) return clampToInteger<int64_t>(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_string()) return leadingInteger(value.get_ref<const std::string&>());
  return 0;
}

int32_t int32Value(const Value& value) {
  // Floats saturate instead of losing high bits: 5e9 gives 2147483647, while the integer
  // 5000000000 gives 705032704.
  if (value.is_number_float()) return clampToInteger<int32_t>(value.get<double>());
  // Wider integers keep their low 32 bits, as the platform number does.
  return static_cast<int32_t>(static_cast<uint32_t>(int64Value(value)));
}

uint32_t uint32Value(const Value& value) {
  if (value.is_number_float()) {
    double v = value.get<double>();
    // Going through int32_t makes negative floats wrap as negative integers do: -1.5 becomes -1,
    // then 4294967295. Clamping straight to uint32_t would give 0.
    if (v < 0) return static_cast<uint32_t>(clampToInteger<int32_t>(v));
    return clampToInteger<uint32_t>(v);
  }
  return static_cast<uint32_t>(int64Value(value));
}

double doubleValue(const Value& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_string()) return leadingDouble(value.get_ref<const std::string&>());
  return 0;
}

float floatValue(const Value& value) { return static_cast<float>(doubleValue(value)); }

bool boolValue(const Value& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] == '0') ++i;
  if (i >= s.size()) return false;
  char c = s[i];
  // "007" is true through its 7, but "0.5" is false: its zero was skipped and the point is not
  // accepted, although doubleValue reads 0.5.
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string stringValue(const Value& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

const Value* find(const Value& dictionary, const std::string& key) {
  if (!dictionary.is_object()) return nullptr;
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return nullptr;
  // The pointer refers into the dictionary and must not outlive that entry. A key stored with a
  // null value still gives a non-null pointer.
  return &*it;
}

int numericCompare(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    bool da = std::isdigit(static_cast<unsigned char>(a[i]));
    bool db = std::isdigit(static_cast<unsigned char>(b[j]));
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      // Compare the runs without their leading zeros: longer is larger.
      size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Runs are never converted to integers, so their length cannot overflow anything: "a10"
      // follows "a9" because two digits outnumber one.
      if (ei - si != ej - sj) return (ei - si) < (ej - sj) ? -1 : 1;
      for (size_t k = 0; k < ei - si; ++k) {
        if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
      }
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  // What is left over decides, so a prefix sorts first. "007" and "7" are both used up and give 0,
  // so 0 does not prove the strings identical.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace tallyrunner::plist
