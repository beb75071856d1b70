#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform::ipc::testing {

// While not 0, recvmsg on any thread but the layer's I/O threads waits this
// long before reading (tests/ReceiveDelay.cpp), to widen a race's window.
extern std::atomic<int> gReceiveDelayMicroseconds;

// A fresh system root for one test (LUMARO_ROOT points at it).
class TempRoot {
 public:
  TempRoot() {
    char pattern[] = "/tmp/zl-XXXXXX";
    char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    fPath = made ? made : "/tmp";
    ::setenv("LUMARO_ROOT", fPath.c_str(), 1);
  }
  ~TempRoot() {
    ::unsetenv("LUMARO_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  const std::filesystem::path& path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

// Collects items from any thread and waits (with a generous limit) for them.
template <typename T>
class Inbox {
 public:
  void push(T item) {
    // Notified under the lock: a waiter that sees the item may destroy the
    // inbox at once.
    std::lock_guard lock(fMutex);
    fItems.push_back(std::move(item));
    fChanged.notify_all();
  }
  // Waits until at least n items arrived; false after the time limit.
  bool waitFor(size_t n, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(fMutex);
    return fChanged.wait_for(lock, limit, [&] { return fItems.size() >= n; });
  }
  bool waitUntil(std::function<bool(const std::vector<T>&)> ready,
                 std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(fMutex);
    return fChanged.wait_for(lock, limit, [&] { return ready(fItems); });
  }
  std::vector<T> items() const {
    std::lock_guard lock(fMutex);
    return fItems;
  }
  size_t size() const {
    std::lock_guard lock(fMutex);
    return fItems.size();
  }

 private:
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<T> fItems;
};

}  // namespace platform::ipc::testing
