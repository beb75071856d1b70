/*
 * Gives tests a throw-away system root, helpers for files and digests, a polling wait and a child
 * process with a chosen uid. Creating a TempRoot exports its folder as LUMARO_ROOT, which
 * processes started afterwards inherit, and destroying it unsets the variable. A test therefore
 * holds one root at a time and creates it before anything that depends on the variable.
 */
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace glyphd::testing {

namespace fs = std::filesystem;

inline const char* kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kTrueTypeBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* kOpenTypeCFF = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";

// A temporary system root (LUMARO_ROOT) that other users may traverse.
class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (fs::temp_directory_path() / "glyphd-test-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    fPath = pattern;
    ::chmod(fPath.c_str(), 0755);
    setenv("LUMARO_ROOT", fPath.c_str(), 1);
  }
  ~TempRoot() {
    unsetenv("LUMARO_ROOT");
    std::error_code ec;
    fs::remove_all(fPath, ec);
  }
  const fs::path& path() const { return fPath; }
  // relative_path drops the leading slash. Joined as it stands, "/etc/x" would replace fPath and
  // name a file of the real system.
  fs::path operator/(const std::string& systemPath) const { return fPath / fs::path(systemPath).relative_path(); }

 private:
  fs::path fPath;
};

inline void writeFile(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms(0644)) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  // Set explicitly, because the mode a new file gets depends on the umask.
  fs::permissions(path, perms);
}

inline std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string sha256(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &length, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", md[i]);
    hex += two;
  }
  return hex;
}

// Waits (generously) for a condition; true when it held in time.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
  // The condition is tried before the time is looked at, so one that already holds succeeds even
  // with a limit of zero.
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A child that takes on a uid (when given) and waits to be killed: a live
// process whose audit token tests can use.
class IdleProcess {
 public:
  explicit IdleProcess(std::optional<uid_t> uid) {
    fPid = ::fork();
    if (fPid == 0) {
      // The uid changes last: without root's rights the child could no longer change its groups.
      if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0)) ::_exit(126);
      for (;;) ::pause();
    }
  }
  ~IdleProcess() {
    if (fPid > 0) {
      ::kill(fPid, SIGKILL);
      ::waitpid(fPid, nullptr, 0);
    }
  }
  pid_t pid() const { return fPid; }

 private:
  pid_t fPid = -1;
};

}  // namespace glyphd::testing
