/*
 * Checks the path mapping against a table of roots (unset, empty, "/", with and without a trailing
 * slash), setting the variable anew for each row.
 */
#include "platform/root/Root.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct ScopedRoot {
  explicit ScopedRoot(const char* value) {
    if (value) setenv("LUMARO_ROOT", value, 1); else unsetenv("LUMARO_ROOT");
  }
  // Unsets the variable instead of restoring an earlier value, so no row sees the root of the row
  // before.
  ~ScopedRoot() { unsetenv("LUMARO_ROOT"); }
};

TEST(Root, ResolvesSystemPathsUnderTheRoot) {
  struct Case { const char* root; const char* path; const char* expected; };
  const Case cases[] = {
      {nullptr, "/var/db/orbitd", "/var/db/orbitd"},
      {"", "/dev/cu.gps", "/dev/cu.gps"},
      {"/", "/dev/cu.gps", "/dev/cu.gps"},
      {"/tmp/r", "/var/db/orbitd/gps_nvstore.bin", "/tmp/r/var/db/orbitd/gps_nvstore.bin"},
      {"/tmp/r/", "/usr/lib/libquillo.so", "/tmp/r/usr/lib/libquillo.so"},
      {"/tmp/r", "relative/file", "relative/file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.root ? c.root : "(unset)") + " " + c.path);
    ScopedRoot root(c.root);
    EXPECT_EQ(platform::rootPath(c.path).lexically_normal(),
              std::filesystem::path(c.expected).lexically_normal());
  }
}

}  // namespace
