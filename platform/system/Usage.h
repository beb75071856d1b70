#pragma once

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The command-line convention of the project's own tools: "--help" (or
// "-h") anywhere prints the usage on standard output and exits 0; bad
// arguments print what was wrong and the usage on standard error and exit
// 64, the usage-error status, so a script can tell them from a failure of
// the work itself.
namespace platform::system {

inline constexpr int kUsageError = 64;

// True when an argument asks for the usage.
inline bool helpRequested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

// Prints `text` (the whole usage, ending in a newline) for a help request
// and returns 0.
inline int printUsage(const char* text) {
  std::fputs(text, stdout);
  return 0;
}

// Prints "<tool>: <why>" (when `why` is given) and `text` on standard error
// and returns kUsageError.
inline int usageError(const char* text, const char* tool = nullptr, const char* why = nullptr) {
  if (tool != nullptr && why != nullptr) std::fprintf(stderr, "%s: %s\n", tool, why);
  std::fputs(text, stderr);
  return kUsageError;
}

// Numbers given as option values: the whole argument is the number, in
// decimal, with no space around it; out of range, overflowing, NaN or
// infinite is no number. A tool says which range it takes in its usage
// error.

// A whole number from `low` to `high`.
inline bool parseWholeNumber(const char* text, long long low, long long high, long long* out) {
  if (text == nullptr || *text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

// A finite number (fractions allowed) from `low` to `high`.
inline bool parseFiniteNumber(const char* text, double low, double high, double* out) {
  if (text == nullptr || *text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < low || value > high)
    return false;
  *out = value;
  return true;
}

// A duration in seconds: a finite number above 0, at most `highSeconds`.
inline bool parseSeconds(const char* text, double highSeconds, double* out) {
  double value = 0;
  if (!parseFiniteNumber(text, 0, highSeconds, &value) || value <= 0) return false;
  *out = value;
  return true;
}

}  // namespace platform::system
