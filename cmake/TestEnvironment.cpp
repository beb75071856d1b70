// Linked into every test program: a test run by hand, outside ctest, finds
// the build's folders as it does under ctest. Folders set in the environment
// win over these defaults.
#include <cstdlib>

namespace {

const bool kBuildFoldersSet = [] {
  ::setenv("LUMARO_BIN_DIR", LUMARO_TEST_BIN_DIR, 0);
  ::setenv("LUMARO_LIB_DIR", LUMARO_TEST_LIB_DIR, 0);
  ::setenv("LUMARO_SOURCE_DIR", LUMARO_TEST_SOURCE_DIR, 0);
  return true;
}();

}  // namespace
