#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

// A fresh directory for one test, removed with its content afterwards.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbitd-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) fPath = pattern;
  }
  ~TempDirectory() {
    std::error_code ec;
    if (!fPath.empty()) std::filesystem::remove_all(fPath, ec);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return fPath; }
  std::filesystem::path operator/(std::string_view name) const { return fPath / name; }

  // Writes `bytes` to `name` (creating its directories) and returns the path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path file = fPath / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path fPath;
};

// For death tests of the threadsafe style: the child runs the test again and
// dies holding the folders it made. While this lives, new temporary folders
// (this process's, and those of children started meanwhile) go inside a
// folder of its own, removed with it.
class TemporaryFolderScope {
 public:
  TemporaryFolderScope() {
    if (const char* previous = std::getenv("TMPDIR")) fPrevious = previous;
    if (!fFolder.path().empty()) ::setenv("TMPDIR", fFolder.path().c_str(), 1);
  }
  ~TemporaryFolderScope() {
    if (fPrevious) ::setenv("TMPDIR", fPrevious->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  TemporaryFolderScope(const TemporaryFolderScope&) = delete;
  TemporaryFolderScope& operator=(const TemporaryFolderScope&) = delete;

 private:
  TempDirectory fFolder;
  std::optional<std::string> fPrevious;
};
