#pragma once

#include <cstdint>

// The tags of the text alignment control's segments and their keys.
namespace inklayer {

// The key of an alignment tag; nullptr for any other tag.
inline const char* alignmentKey(int64_t tag) {
  switch (tag) {
    case 0: return "text.align.left";
    case 1: return "text.align.center";
    case 2: return "text.align.right";
    case 3: return "text.align.justified";
    default: return nullptr;
  }
}

}  // namespace inklayer
