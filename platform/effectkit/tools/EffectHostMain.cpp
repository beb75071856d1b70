// effecthost: loads a full-screen effect module as the messaging host does,
// prints the effect's description, plays it on a simulated 60 Hz frame clock
// and prints the layer trees of its views after the first frame and when
// each view's layers went away.
//
//   effecthost MODULE [--size W H] [--focus X Y] [--orientation N]
//
// Exit status: 0 played, 1 the module did not load or names no view, 64 usage
// (--help prints the usage).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/effectkit/EffectHost.h"
#include "platform/layerkit/DisplayLink.h"
#include "platform/layerkit/MediaTime.h"
#include "platform/system/Usage.h"

namespace {

void printTree(const zq::LayerRef& layer, int depth) {
  const auto p = layer->position();
  const auto b = layer->bounds();
  std::printf("%*s%s position (%g, %g) size (%g, %g)%s\n", depth * 2, "", layer->name.empty() ? "-" : layer->name.c_str(),
              p.x, p.y, b.size.width, b.size.height, layer->animations().empty() ? "" : " animated");
  for (const auto& sub : layer->sublayers()) printTree(sub, depth + 1);
}

bool parseDouble(const char* text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

constexpr const char* kUsage = "usage: effecthost MODULE [--size W H] [--focus X Y] [--orientation N]\n";

int usage() { return platform::system::usageError(kUsage); }

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc < 2 || argv[1][0] == '-') return usage();
  zq::Size size{390, 844};
  zq::Point focus{195, 422};
  double orientation = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" && i + 2 < argc) {
      if (!parseDouble(argv[i + 1], &size.width) || !parseDouble(argv[i + 2], &size.height)) return usage();
      i += 2;
    } else if (arg == "--focus" && i + 2 < argc) {
      if (!parseDouble(argv[i + 1], &focus.x) || !parseDouble(argv[i + 2], &focus.y)) return usage();
      i += 2;
    } else if (arg == "--orientation" && i + 1 < argc) {
      if (!parseDouble(argv[i + 1], &orientation) || orientation < -128 || orientation > 127) return usage();
      i += 1;
    } else {
      return usage();
    }
  }

  std::string error;
  auto bundle = jb::EffectBundle::load(argv[1], &error);
  if (!bundle) {
    std::fprintf(stderr, "effecthost: %s\n", error.c_str());
    return 1;
  }
  auto effect = bundle->makeEffect();
  const double duration = effect->duration();
  const jb::URL sound = effect->soundEffectFileURL();
  const auto* viewClass = effect->effectViewClass();
  std::printf("identifier %s\n", bundle->identifier().c_str());
  std::printf("duration %g\nlayers %lld\nview %s\n", duration, static_cast<long long>(effect->layerCount()),
              viewClass ? viewClass->name.c_str() : "-");
  std::printf("sound %s%s\n", sound ? sound->c_str() : "-", effect->soundEffectHasHapticTrack() ? " (haptic)" : "");
  std::printf("dark %s, over navigation bar %s, message filters %zu\n", effect->effectIsDark() ? "yes" : "no",
              effect->shouldDrawOverNavigationBar() ? "yes" : "no", effect->messageFilters().size());

  zq::ManualMediaClock clock(0);
  auto shown = jb::present(std::move(effect), size, focus, static_cast<int8_t>(orientation));
  if (!shown) {
    std::fprintf(stderr, "effecthost: the effect names no view\n");
    return 1;
  }
  std::vector<double> gone(shown->views.size(), -1);
  const int frames = static_cast<int>((duration + 1) * 60);
  for (int frame = 1; frame <= frames; ++frame) {
    clock.set(frame / 60.0);
    zq::ZQDisplayLink::renderFrame();
    zq::runDueMainWork();
    for (size_t i = 0; i < shown->views.size(); ++i) {
      const auto& layer = shown->views[i]->view().layer();
      if (frame == 1) {
        std::printf("z index %lld after the first frame:\n", static_cast<long long>(shown->views[i]->zIndex()));
        for (const auto& root : layer->sublayers()) printTree(root, 1);
      }
      if (gone[i] < 0 && layer->sublayers().empty()) gone[i] = clock.now();
    }
  }
  for (size_t i = 0; i < shown->views.size(); ++i) {
    std::printf("z index %lld: ", static_cast<long long>(shown->views[i]->zIndex()));
    if (gone[i] < 0)
      std::printf("still shown\n");
    else
      std::printf("removed at %.3f s\n", gone[i]);
    shown->views[i]->stopAnimation();
  }
  return 0;
}
