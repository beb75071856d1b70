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

constexpr const char* kUsage =
    "usage: effecthost MODULE [--size W H] [--focus X Y] [--orientation N]\n"
    "  --size W H        the screen in points, each side above 0, at most 100000 (390 844)\n"
    "  --focus X Y       the message's focus point, each from -100000 to 100000 (195 422)\n"
    "  --orientation N   the message's orientation: 0 left to right (the default), 1 right to left\n";

int usage(const std::string& why) { return platform::system::usageError(kUsage, "effecthost", why.c_str()); }

constexpr double kLongestSide = 100000;

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc < 2) return usage("no MODULE given");
  if (argv[1][0] == '-') return usage(std::string("the first argument is the MODULE, not the option ") + argv[1]);
  zq::Size size{390, 844};
  zq::Point focus{195, 422};
  long long orientation = 0;
  using platform::system::parseFiniteNumber;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size") {
      if (i + 2 >= argc) return usage("--size needs W and H");
      if (!parseFiniteNumber(argv[i + 1], 0, kLongestSide, &size.width) ||
          !parseFiniteNumber(argv[i + 2], 0, kLongestSide, &size.height) || size.width <= 0 || size.height <= 0)
        return usage("--size takes two numbers above 0, at most 100000");
      i += 2;
    } else if (arg == "--focus") {
      if (i + 2 >= argc) return usage("--focus needs X and Y");
      if (!parseFiniteNumber(argv[i + 1], -kLongestSide, kLongestSide, &focus.x) ||
          !parseFiniteNumber(argv[i + 2], -kLongestSide, kLongestSide, &focus.y))
        return usage("--focus takes two numbers from -100000 to 100000");
      i += 2;
    } else if (arg == "--orientation") {
      if (i + 1 >= argc) return usage("--orientation needs N");
      if (!platform::system::parseWholeNumber(argv[i + 1], 0, 1, &orientation))
        return usage("--orientation takes 0 (left to right) or 1 (right to left)");
      i += 1;
    } else {
      return usage("unknown option " + arg);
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
