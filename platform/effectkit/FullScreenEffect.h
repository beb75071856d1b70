#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/effectkit/Bundle.h"
#include "platform/effectkit/EffectView.h"
#include "platform/effectkit/MessageFilter.h"
#include "platform/layerkit/Value.h"

// The messaging toolkit's full-screen effect description: an effect
// subclasses it and answers the host's questions. Main thread.
namespace jb {

// The class of an effect's view: its name, how to make one, and the z
// indexes (layers of the effect) that it plays.
struct EffectViewClass {
  std::string name;
  std::function<std::unique_ptr<JBFullscreenEffectView>()> make;
  std::function<std::set<int64_t>()> effectedZIndexes;
};

class JBFullScreenEffect {
 public:
  JBFullScreenEffect() = default;
  virtual ~JBFullScreenEffect() = default;
  JBFullScreenEffect(const JBFullScreenEffect&) = delete;
  JBFullScreenEffect& operator=(const JBFullScreenEffect&) = delete;

  // The base answers: no sound, no haptic track, one layer, no view class,
  // below the navigation bar, not dark, 0 seconds, no background colour, no
  // message filters.
  virtual URL soundEffectFileURL() { return nullptr; }
  virtual bool soundEffectHasHapticTrack() { return false; }
  virtual int64_t layerCount() { return 1; }
  virtual const EffectViewClass* effectViewClass() { return nullptr; }
  virtual bool shouldDrawOverNavigationBar() { return false; }
  virtual bool effectIsDark() { return false; }
  virtual double duration() { return 0; }
  virtual std::optional<zq::Color> backgroundColor() { return std::nullopt; }
  virtual std::vector<MessageFilterRef> messageFilters() { return {}; }

  // The toolkit's own filters for big emoji, tap-backs and stickers (a new
  // object on every call).
  static MessageFilterRef bigEmojiFilter();
  static MessageFilterRef tapBackFilter();
  static MessageFilterRef stickerFilter();
};

}  // namespace jb
