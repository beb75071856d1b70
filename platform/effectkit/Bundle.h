#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// Bundles of loaded effect modules and their resources. A module file
// "Name.so" keeps its resources in the folder "Name.resources" beside it.
// Safe from any thread.
namespace jb {

// A file URL; null stands for "no URL".
using URL = std::shared_ptr<const std::filesystem::path>;

class Bundle {
 public:
  // The bundle of the loaded object (module or program) that holds address,
  // or nothing when the address lies in no loaded object.
  static std::optional<Bundle> bundleForAddress(const void* address);
  // The bundle of the module file at path (which need not be loaded).
  explicit Bundle(std::filesystem::path modulePath);

  const std::filesystem::path& modulePath() const { return fModulePath; }
  std::filesystem::path resourcesPath() const;
  // The URL of resources/"name.extension" when that file or folder exists,
  // else null. The name and the extension must be plain names (no "/", not
  // "." or ".."); anything else finds nothing.
  URL URLForResource(const std::string& name, const std::string& extension) const;

 private:
  std::filesystem::path fModulePath;
};

}  // namespace jb
