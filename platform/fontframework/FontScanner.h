#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Reads the faces of a font file with FreeType: TrueType, OpenType (CFF) and
// collections. Stateless; safe to call from any thread (each call uses its
// own FreeType library object).
namespace platform::fonts {

struct FontFace {
  std::string postScriptName;
  // The typographic family name when the font has one, else its family name.
  std::string familyName;
};

struct FontScan {
  enum class Status { Ok, Unreadable, NotAFont };
  Status status = Status::NotAFont;
  std::vector<FontFace> faces;         // the faces that could be read
  std::vector<std::string> failedFaces;  // "face <index>" for faces that could not
  std::string error;                   // why, when not Ok
};

// Files larger than this are not read.
inline constexpr uintmax_t kMaxFontFileBytes = 128u << 20;

// A file whose sfnt table directory points past its end (a truncated file)
// is NotAFont, even where FreeType would open it.
FontScan scanFontFile(const std::filesystem::path& file);

}  // namespace platform::fonts
