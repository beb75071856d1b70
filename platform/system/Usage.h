#pragma once

#include <cstdio>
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

}  // namespace platform::system
