// A compiler target plug-in for tests: when loaded it writes the marker
// file named by FAKE_FGL_PLUGIN_MARKER, so a test sees whether it ran.
#include <cstdio>
#include <cstdlib>

namespace {
struct Marker {
  Marker() {
    if (const char* path = std::getenv("FAKE_FGL_PLUGIN_MARKER")) {
      if (FILE* f = std::fopen(path, "w")) {
        std::fputs("loaded\n", f);
        std::fclose(f);
      }
    }
  }
} gMarker;
}  // namespace
