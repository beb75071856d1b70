/*
 * Maps absolute paths below a root directory that can be moved through the environment.
 */
#include "platform/root/Root.h"

#include <cstdlib>

namespace platform {

std::filesystem::path systemRoot() {
  const char* root = std::getenv("LUMARO_ROOT");
  if (root == nullptr || *root == '\0') return "/";
  return root;
}

std::filesystem::path rootPath(std::string_view systemPath) {
  std::filesystem::path path(systemPath);
  if (!path.is_absolute()) return path;
  std::filesystem::path root = systemRoot();
  if (root == "/") return path;
  // Appending an absolute path would discard root, hence relative_path().
  return root / path.relative_path();
}

}  // namespace platform
