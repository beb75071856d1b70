#pragma once

// File helpers of the core tests.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace platform::testfiles {

inline std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `text` by path, the way another program would, and sets its mode.
inline void writePlain(const std::filesystem::path& file, const std::string& text, mode_t mode) {
  std::ofstream(file, std::ios::binary) << text;
  ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// `rounds` times: a child process calls `write(i)` for i = 0, 1, ... until
// it is killed with SIGKILL at a random moment (up to `maxDelayUs`) after
// its first write has finished; then `check(round)` looks at what it left.
// A write that fails ends the child with status 2, which fails the test.
inline void killWritersMidway(int rounds, unsigned seed, unsigned maxDelayUs, const std::function<bool(int)>& write,
                              const std::function<void(int)>& check) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      for (int i = 0;; ++i) {
        if (!write(i)) ::_exit(2);
        if (i == 0) (void)!::write(ready[1], "x", 1);
      }
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::usleep(random() % maxDelayUs);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer failed: " << status;
    check(round);
  }
}

}  // namespace platform::testfiles
