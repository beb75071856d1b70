#pragma once

// A system root for the asset tests, made before the first test runs so the
// frameworks (loaded once per process at first use) are found as the binary
// expects them; fake frameworks record their calls in "<root>/calls.log".

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/lexicond/tests/ServiceHarness.h"

namespace lexicond::testing {

class AssetRootEnvironment : public ::testing::Environment {
 public:
  struct Framework {
    const char* directory;  // "/usr/lib/lumaro/Basekit.fwk"
    const char* name;       // "Basekit"
    const char* library;    // the built fake
    mode_t mode;
  };
  explicit AssetRootEnvironment(std::vector<Framework> frameworks) : fFrameworks(std::move(frameworks)) {}

  void SetUp() override {
    fRoot = std::make_unique<TempRoot>();
    ::setenv("LEXICOND_FAKE_CALLS", callsFile().c_str(), 1);
    for (const auto& framework : fFrameworks) {
      auto directory = fRoot->path() / std::string(framework.directory).substr(1);
      std::filesystem::create_directories(directory);
      auto file = directory / framework.name;
      std::filesystem::copy_file(framework.library, file);
      ::chmod(file.c_str(), framework.mode);
    }
  }
  void TearDown() override {
    ::unsetenv("LEXICOND_FAKE_CALLS");
    fRoot.reset();
  }

  static std::string callsFile() { return (platform::systemRoot() / "calls.log").string(); }

 private:
  std::vector<Framework> fFrameworks;
  std::unique_ptr<TempRoot> fRoot;
};

// The calls recorded since the last clearFakeCalls().
inline std::vector<std::string> fakeCalls() {
  std::ifstream in(AssetRootEnvironment::callsFile());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void clearFakeCalls() { std::filesystem::remove(AssetRootEnvironment::callsFile()); }

}  // namespace lexicond::testing
