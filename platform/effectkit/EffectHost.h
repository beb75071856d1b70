#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/effectkit/FullScreenEffect.h"

// How an effect module meets its host. A module exports
//   extern "C" const JBEffectBundleInfo* JBEffectBundleEntry();
// returning its bundle identifier and the maker of its effect description.
extern "C" {
struct JBEffectBundleInfo {
  int abiVersion;  // kJBEffectBundleABIVersion
  const char* identifier;
  std::unique_ptr<jb::JBFullScreenEffect> (*makeEffect)();
};
}
inline constexpr int kJBEffectBundleABIVersion = 1;
inline constexpr const char* kJBEffectBundleEntrySymbol = "JBEffectBundleEntry";

namespace jb {

// A loaded effect module. Modules stay loaded for the life of the process
// (their classes may be referenced by objects the host keeps).
class EffectBundle {
 public:
  // Loads the module at path. On failure returns null and, when error is
  // given, a reason: the module does not load, has no entry point, or its
  // entry gives no identifier, another interface version or no maker.
  static std::shared_ptr<EffectBundle> load(const std::filesystem::path& path, std::string* error);

  const std::string& identifier() const { return fIdentifier; }
  const std::filesystem::path& path() const { return fPath; }
  std::unique_ptr<JBFullScreenEffect> makeEffect() const { return fInfo->makeEffect(); }
  // The address of a symbol the module exports, or null.
  void* symbol(const char* name) const;

 private:
  void* fHandle = nullptr;
  const JBEffectBundleInfo* fInfo = nullptr;
  std::string fIdentifier;
  std::filesystem::path fPath;
};

// The host's showing of an effect in a screen of the given size: one view
// per z index from 0 to layerCount - 1 that the view class plays, each laid
// over the whole screen, given the focus point and orientation and started.
struct Presentation {
  std::unique_ptr<JBFullScreenEffect> effect;
  std::vector<std::unique_ptr<JBFullscreenEffectView>> views;
  zq::LayerRef screen;  // the views' layers are its sublayers, lowest z first
};
// Returns nothing when the effect names no view class.
std::unique_ptr<Presentation> present(std::unique_ptr<JBFullScreenEffect> effect, zq::Size screen,
                                      zq::Point focusPoint, int8_t orientation);

}  // namespace jb
