#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

// A fresh directory for one test, removed with its content afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "platform-system-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made != nullptr) fPath = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!fPath.empty()) std::filesystem::remove_all(fPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};
