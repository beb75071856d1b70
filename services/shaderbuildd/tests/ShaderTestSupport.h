/*
 * Helpers for the service's tests: a polling wait for effects that arrive asynchronously, and a
 * temporary folder that serves as system root through LUMARO_ROOT.
 */
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace shaderbuildd::testing {

// Waits for a condition with a generous limit.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class TempRoot {
 public:
  TempRoot() {
    char pattern[] = "/tmp/shaderbuildd-XXXXXX";
    fPath = mkdtemp(pattern);
    // The variable is process-wide, so only one TempRoot should exist at a time. Children spawned
    // during its life can inherit it.
    setenv("LUMARO_ROOT", fPath.c_str(), 1);
  }
  ~TempRoot() {
    unsetenv("LUMARO_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  const std::filesystem::path& path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

}  // namespace shaderbuildd::testing
