#pragma once

// Fake frameworks append one line per call to the file named by
// LEXICOND_FAKE_CALLS, which the tests read back.

#include <cstdio>
#include <cstdlib>
#include <string>

inline void recordFakeCall(const std::string& line) {
  const char* path = std::getenv("LEXICOND_FAKE_CALLS");
  if (!path) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}
