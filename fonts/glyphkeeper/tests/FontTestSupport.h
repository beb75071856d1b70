/*
 * Gives the font tests a throwaway system root, ready-made clients and small helpers for files,
 * shell commands and error lists. TempRoot sets an environment variable for the whole process, so
 * a test creates it before looking up a folder and keeps only one alive at a time. The sample
 * fonts lie outside that root, in the machine's installed packages, and must be present for the
 * tests to run.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fonts/glyphkeeper/Glyphkeeper.h"
#include "platform/core/Text.h"
#include "platform/core/Value.h"
#include "platform/fontframework/FileURL.h"
#include "platform/prefs/Store.h"

namespace glyphkeeper::testing {

namespace fs = std::filesystem;

// Fonts of the Debian packages in scripts/packages.txt.
inline const char* kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kTrueTypeBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* kOpenTypeCFF = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";
inline const char* kCollection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Sorted because directory order is unspecified and tests pick fonts by index.
inline std::vector<std::string> dejaVuFonts() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator("/usr/share/fonts/truetype/dejavu"))
    if (e.path().extension() == ".ttf") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A temporary system root for one test: LUMARO_ROOT points at it while the
// object lives, with the user library and a preferences store inside.
class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (fs::temp_directory_path() / "glyphkeeper-test-XXXXXX").string();
    // mkdtemp replaces the X characters inside `pattern` itself, so afterwards the string holds
    // the real directory name.
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    fPath = fs::path(pattern);
    // Set before the test body runs, so folders looked up there resolve inside the new directory.
    setenv("LUMARO_ROOT", fPath.c_str(), 1);
    fs::create_directories(fPath / "var/user/lumaro/preferences");
    fStore = std::make_unique<platform::prefs::Store>("com.orvane.Glyphcast.glyphkeeper",
                                                      fPath / "var/user/lumaro/preferences");
  }
  ~TempRoot() {
    // The store goes first, while its folder and the variable still exist.
    fStore.reset();
    unsetenv("LUMARO_ROOT");
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(fPath, ec);
  }
  const fs::path& path() const { return fPath; }
  // Appending an absolute path would replace fPath altogether, so the leading slash is dropped:
  // "/src/a.ttf" becomes src/a.ttf below the temporary root.
  fs::path operator/(const std::string& systemPath) const { return fPath / fs::path(systemPath).relative_path(); }
  platform::prefs::Store& prefs() { return *fStore; }

 private:
  fs::path fPath;
  std::unique_ptr<platform::prefs::Store> fStore;
};

// A privileged client (like the font daemon).
inline GlyphkeeperClient daemonClient() {
  GlyphkeeperClient c;
  c.hasSigningInformation = true;
  c.signingIdentifier = "com.orvane.glyphd";
  c.fullAccess = true;
  return c;
}

// A provider app with the provider entitlement, without full access.
inline GlyphkeeperClient providerClient(const std::string& id) {
  GlyphkeeperClient c;
  c.hasSigningInformation = true;
  c.signingIdentifier = id;
  c.userFontsEntitlement = platform::Value(platform::Array{platform::Value("system-installation")});
  return c;
}

// Errors give the index back in their user info, which lets a test tell which font of a call an
// error belongs to.
inline platform::Value fontInfo(const std::string& path, int index) {
  platform::Dictionary d;
  d.set("QNZHFontFileURLAttribute", platform::fonts::fileURLString(path));
  d.set("parameterIndexes", platform::Value(platform::Array{platform::Value(int64_t(index))}));
  return platform::Value(std::move(d));
}

// Returns standard output only. A command that could not be started and one that printed nothing
// both give an empty string. The text goes through the shell, so paths in it need shellQuote.
inline std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  // A quote inside closes the quoted text, adds an escaped quote and opens it again: a'b becomes
  // 'a'\''b'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // Empty lines are dropped and a last line without a newline is kept: "a\n\nb" gives "a" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

inline std::vector<int64_t> errorCodes(const platform::Array& errors) {
  std::vector<int64_t> codes;
  for (const auto& e : errors) codes.push_back(e["code"].int64Value());
  return codes;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes can be read back as soon
  // as the function returns. An existing file is overwritten.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace glyphkeeper::testing
