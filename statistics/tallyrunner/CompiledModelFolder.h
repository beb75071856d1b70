#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

namespace tallyrunner {

// Owns a compiled model folder and removes it when the evaluation ends.
class CompiledModelFolder {
 public:
  explicit CompiledModelFolder(std::filesystem::path path) : fPath(std::move(path)) {}
  ~CompiledModelFolder() {
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  CompiledModelFolder(const CompiledModelFolder&) = delete;
  CompiledModelFolder& operator=(const CompiledModelFolder&) = delete;

  const std::filesystem::path& path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

}  // namespace tallyrunner
