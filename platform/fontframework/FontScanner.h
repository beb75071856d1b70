#pragma once

#include <cstdint>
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

// Reads a whole regular file of at most `maxBytes` into `bytes`, opening it
// without blocking, so a FIFO or device in the way is refused rather than
// waited on. "" on success, else why not (`error` receives the errno, or 0).
std::string readRegularFile(const std::filesystem::path& file, uintmax_t maxBytes, std::string& bytes,
                            int* error = nullptr);
// The same for a file already open for reading (the descriptor stays the
// caller's).
std::string readRegularFile(int fd, uintmax_t maxBytes, std::string& bytes, int* error = nullptr);

// A file whose sfnt table directory points past its end (a truncated file)
// is NotAFont, even where FreeType would open it.
FontScan scanFontFile(const std::filesystem::path& file);

}  // namespace platform::fonts
