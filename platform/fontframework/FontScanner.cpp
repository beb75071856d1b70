/*
 * Reads a font file into memory, checks its table directory and then lets FreeType open the faces
 * one by one. scanFontFile drives this: readRegularFile supplies the bytes, checkSfnt rejects
 * files whose tables reach past the end, and typographicFamily picks the preferred family name.
 * Problems travel as text, with an empty string meaning success. A face that can't be used is
 * listed as failed and does not stop the scan of the others.
 */
#include "platform/fontframework/FontScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

namespace platform::fonts {
namespace {

// The caller must have checked that at + 3 lies inside the string. The uint8_t casts keep bytes
// from 0x80 up from being sign-extended.
uint32_t be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}
uint16_t be16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1]));
}

bool isSfntVersion(uint32_t tag) {
  return tag == 0x00010000 || tag == 0x4F54544F /* OTTO */ || tag == 0x74727565 /* true */ ||
         tag == 0x74797031 /* typ1 */;
}

// Empty when the table directory of the font at `offset` lies inside the
// file and every table it lists does; else why not.
std::string checkSfntAt(const std::string& bytes, uint64_t offset) {
  // 12 bytes is the fixed part of the directory. The sum is done in 64 bits, so an offset near the
  // 32-bit limit can't wrap round and pass.
  if (offset + 12 > bytes.size()) return "table directory past the end of the file";
  if (!isSfntVersion(be32(bytes, offset))) return "not an sfnt font";
  uint64_t tables = be16(bytes, offset + 4);
  if (tables == 0) return "no tables";
  // A record takes 16 bytes: a font at offset 0 with 10 tables needs at least 12 + 160 = 172
  // bytes.
  if (offset + 12 + tables * 16 > bytes.size()) return "table records past the end of the file";
  for (uint64_t i = 0; i < tables; ++i) {
    uint64_t record = offset + 12 + i * 16;
    uint64_t start = be32(bytes, record + 8), length = be32(bytes, record + 12);
    // Table offsets count from the start of the file, also inside a collection, so the font's own
    // offset is not added. A table that ends exactly at the end of the file passes.
    if (start + length > bytes.size()) return "a table lies past the end of the file";
  }
  return {};
}

// Empty for files that are not sfnt (FreeType judges those) and for sound
// sfnt files and collections.
std::string checkSfnt(const std::string& bytes) {
  if (bytes.size() < 4) return "file too short";
  uint32_t tag = be32(bytes, 0);
  if (isSfntVersion(tag)) return checkSfntAt(bytes, 0);
  if (tag != 0x74746366 /* ttcf */) return {};
  if (bytes.size() < 12) return "collection header past the end of the file";
  uint64_t count = be32(bytes, 8);
  // The font offsets start at byte 12 with 4 bytes each, so a count of 2 needs 20 bytes. This
  // bound also limits the loop below.
  if (count == 0 || 12 + count * 4 > bytes.size()) return "collection directory past the end of the file";
  for (uint64_t i = 0; i < count; ++i) {
    // One bad member rejects the whole collection, unlike a face that FreeType fails to open
    // later, which just goes into failedFaces.
    std::string problem = checkSfntAt(bytes, be32(bytes, 12 + i * 4));
    if (!problem.empty()) return problem;
  }
  return {};
}

std::string utf16beToUtf8(const FT_Byte* s, FT_UInt length) {
  std::string out;
  // Steps by two bytes; an odd byte at the end is dropped.
  for (FT_UInt i = 0; i + 1 < length; i += 2) {
    uint32_t c = uint32_t(s[i]) << 8 | s[i + 1];
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < length) {
      uint32_t low = uint32_t(s[i + 2]) << 8 | s[i + 3];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2 skips
        // the low half, which has been used up.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A surrogate still here has no partner. UTF-8 can't encode it, so it becomes the replacement
    // character.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | c >> 6));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // Three bytes: 0x20AC comes out as E2 82 AC.
      out.push_back(char(0xE0 | c >> 12));
      out.push_back(char(0x80 | (c >> 6 & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | c >> 18));
      out.push_back(char(0x80 | (c >> 12 & 0x3F)));
      out.push_back(char(0x80 | (c >> 6 & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Name-table records by the numbers the font format gives them: platform
// 3 holds UTF-16BE strings (encoding 1 for Unicode, 0 for symbol fonts;
// language 0x0409 is US English), platform 1 single-byte strings (encoding
// 0 is the Roman script, language 0 English).
constexpr FT_UShort kUtf16Platform = 3;
constexpr FT_UShort kUtf16UnicodeEncoding = 1;
constexpr FT_UShort kUtf16SymbolEncoding = 0;
constexpr FT_UShort kUtf16UsEnglish = 0x0409;
constexpr FT_UShort kSingleBytePlatform = 1;
constexpr FT_UShort kSingleByteRomanEncoding = 0;
constexpr FT_UShort kSingleByteEnglish = 0;

// The English typographic family name (name ID 16), or nullopt. A UTF-16
// record wins; a plain ASCII single-byte record is taken otherwise.
std::optional<std::string> typographicFamily(FT_Face face) {
  // Held back until the loop ends, since a UTF-16 record may still follow and takes precedence.
  std::optional<std::string> singleByte;
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY)
      continue;
    if (name.platform_id == kUtf16Platform && name.language_id == kUtf16UsEnglish &&
        (name.encoding_id == kUtf16UnicodeEncoding || name.encoding_id == kUtf16SymbolEncoding)) {
      std::string text = utf16beToUtf8(name.string, name.string_len);
      if (!text.empty()) return text;
    }
    if (name.platform_id == kSingleBytePlatform && name.encoding_id == kSingleByteRomanEncoding &&
        name.language_id == kSingleByteEnglish && !singleByte) {
      std::string text(reinterpret_cast<const char*>(name.string), name.string_len);
      bool ascii = true;
      // Roman-script bytes from 0x80 up are not UTF-8, so a name that has them is passed over
      // rather than returned garbled.
      for (unsigned char c : text) ascii = ascii && c < 0x80;
      if (ascii && !text.empty()) singleByte = text;
    }
  }
  return singleByte;
}

// Owns one FreeType library object. The pointer stays null when initialisation fails, which the
// user must check; faces must be released before this object goes.
struct Library {
  FT_Library library = nullptr;
  Library() { FT_Init_FreeType(&library); }
  ~Library() {
    if (library) FT_Done_FreeType(library);
  }
};

}  // namespace

std::string readRegularFile(const std::filesystem::path& file, uintmax_t maxBytes, std::string& bytes, int* error) {
  // O_NOCTTY keeps a terminal at this path from becoming the controlling one. The file type is
  // checked on the open descriptor, so the file that was checked is also the one that is read.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (error) *error = errno;
    return std::strerror(errno);
  }
  std::string why = readRegularFile(fd, maxBytes, bytes, error);
  ::close(fd);
  return why;
}

std::string readRegularFile(int fd, uintmax_t maxBytes, std::string& bytes, int* error) {
  auto fail = [error](int code, std::string why) {
    if (error) *error = code;
    return why;
  };
  struct stat st {};
  std::string why;
  int code = 0;
  if (::fstat(fd, &st) != 0) {
    code = errno;
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    code = EINVAL;
    why = "not a regular file";
  } else if (uintmax_t(st.st_size) > maxBytes) {
    code = EFBIG;
    why = "file too large";
  } else {
    // The buffer is sized from fstat, so bytes appended afterwards are not read and maxBytes holds
    // for memory as well.
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      // A signal interrupted the read before any data came; try again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        code = errno;
        why = std::strerror(errno);
        break;
      }
      // The file has become shorter since fstat. This is not an error: the resize below trims the
      // buffer to what was read.
      if (n == 0) break;
      done += size_t(n);
    }
    bytes.resize(done);
  }
  return why.empty() ? why : fail(code, why);
}

FontScan scanFontFile(const std::filesystem::path& file) {
  FontScan scan;
  std::string bytes;
  scan.error = readRegularFile(file, kMaxFontFileBytes, bytes);
  if (!scan.error.empty()) {
    scan.status = FontScan::Status::Unreadable;
    return scan;
  }

  // Set ahead of the checks, so that the early returns below report NotAFont; Ok is set at the
  // very end.
  scan.status = FontScan::Status::NotAFont;
  if (std::string problem = checkSfnt(bytes); !problem.empty()) {
    scan.error = problem;
    return scan;
  }
  Library lib;
  if (!lib.library) {
    scan.error = "font library unavailable";
    return scan;
  }
  // FreeType does not copy this memory, so bytes must stay unchanged until the last face is
  // released.
  const auto* data = reinterpret_cast<const FT_Byte*>(bytes.data());
  FT_Face probe = nullptr;
  // Index -1 opens no particular face; it just makes FreeType report how many there are.
  if (FT_New_Memory_Face(lib.library, data, FT_Long(bytes.size()), -1, &probe) != 0 || !probe) {
    scan.error = "not a font file";
    return scan;
  }
  FT_Long faces = probe->num_faces;
  FT_Done_Face(probe);
  for (FT_Long index = 0; index < faces; ++index) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib.library, data, FT_Long(bytes.size()), index, &face) != 0 || !face) {
      // Without an open face there is no name to report, so the index stands in.
      scan.failedFaces.push_back("face " + std::to_string(index));
      continue;
    }
    // The string belongs to the face, so it has to be copied before FT_Done_Face.
    const char* ps = FT_Get_Postscript_Name(face);
    std::optional<std::string> family = typographicFamily(face);
    if (!family && face->family_name) family = face->family_name;
    // A face counts when it has both names and at least one glyph, and glyph 0 loads.
    // FT_LOAD_NO_SCALE allows that trial load without a size having been set.
    bool usable = ps && *ps && family && !family->empty() && face->num_glyphs > 0 &&
                  FT_Load_Glyph(face, 0, FT_LOAD_NO_SCALE) == 0;
    if (usable) {
      scan.faces.push_back({ps, *family});
    } else {
      scan.failedFaces.push_back(ps && *ps ? std::string(ps) : "face " + std::to_string(index));
    }
    FT_Done_Face(face);
  }
  // One usable face is enough for Ok; callers find the rest in failedFaces.
  if (scan.faces.empty()) {
    scan.error = "no face could be read";
    return scan;
  }
  scan.status = FontScan::Status::Ok;
  return scan;
}

}  // namespace platform::fonts
