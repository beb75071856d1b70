#pragma once

#include <cstdint>

// The integer tags that the annotation framework gives its tool items.
namespace inklayer {

inline constexpr int64_t kTextToolTag = 764014;
inline constexpr int64_t kIntelligentSketchToolTag = 764015;
inline constexpr int64_t kVariableSketchToolTag = 764016;
inline constexpr int64_t kUnlabelledToolTag = 764017;
inline constexpr int64_t kDoodleToolTag = 764018;
inline constexpr int64_t kSignatureToolTag = 764019;
inline constexpr int64_t kLoupeToolTag = 764020;

}  // namespace inklayer
