#include "platform/effectkit/Bundle.h"

#include <dlfcn.h>

namespace jb {
namespace {
bool plainName(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}
}  // namespace

std::optional<Bundle> Bundle::bundleForAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
  std::error_code ec;
  auto path = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) return std::nullopt;
  return Bundle(path);
}

Bundle::Bundle(std::filesystem::path modulePath) : fModulePath(std::move(modulePath)) {}

std::filesystem::path Bundle::resourcesPath() const {
  auto p = fModulePath;
  return p.replace_extension(".resources");
}

URL Bundle::URLForResource(const std::string& name, const std::string& extension) const {
  if (!plainName(name) || !plainName(extension)) return nullptr;
  auto path = resourcesPath() / (name + "." + extension);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return nullptr;
  return std::make_shared<const std::filesystem::path>(std::move(path));
}

}  // namespace jb
