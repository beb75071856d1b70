#include "platform/effectkit/FullScreenEffect.h"

namespace jb {
namespace {
MessageFilterRef typed(int64_t type) {
  auto f = JBFullscreenEffectMessageFilter::filter();
  f->setType(type);
  return f;
}
}  // namespace

// The toolkit's filter types for these message kinds.
MessageFilterRef JBFullScreenEffect::bigEmojiFilter() { return typed(3); }
MessageFilterRef JBFullScreenEffect::tapBackFilter() { return typed(4); }
MessageFilterRef JBFullScreenEffect::stickerFilter() { return typed(5); }

}  // namespace jb
