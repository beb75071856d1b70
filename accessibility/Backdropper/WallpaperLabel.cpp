// The wallpaper description service: the file name is stripped of its scale,
// device, screen-size, variant and format parts, mapped through the
// file-name table (built once; one row depends on the device kind at that
// moment) to a description key, and the key is localized. Main thread.
#include "accessibility/Backdropper/Backdropper.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Strings.h"
#include "platform/log/Log.h"
#include "platform/viewloom/Viewloom.h"

#include <map>
#include <string>
#include <utility>

namespace {

using namespace ax;
using backdropper::removeAll;

const ProcessValue sImageMapping;

const platform::log::Handle& appAccessibilityLog() {
  return platform::log::handle("com.orvane.accessibility", "AppAccessibility");
}

// The table in its platform form: a dictionary, a repeated file name keeping
// the later row.
Value buildImageMapping() {
  std::map<std::string, Value, std::less<>> rows;
  auto row = [&](const char* name, const char* key) { rows[name] = Value(key); };
  // Numbered pictures.
  row("100", "UnderWater");
  row("100.CB_Wave", "ColoredWave");
  row("101", "NebulaStars");
  row("102", "EarthHorizon");
  row("103", "NorthernLights");
  row("104", "SnowyMountains");
  row("105", "WinterLake");
  row("106", "CloseUpWater");
  row("107", "SunsetHillsVista");
  row("108", "BlackAndWhiteLakeAndHills");
  row("109", "GoldenGrassHills");
  row("110", "OceanWaterOnBeach");
  row("111", "CrashingWave");
  row("112", "FrothyWave");
  row("113", "WaterLilly");
  row("114", "GoldenPoppyFlowers");
  row("115", "FlowerBallsOnLongStalks");
  row("116", "CloseUpGrass");
  row("117", "CloseUpDewDrops");
  row("118", "CloseUpBladeGrass");
  row("120", "LightYellowToGreenishGradient");
  row("121", "LightToDarkBlueGradient");
  row("122", vl::AXDeviceIsPad() ? "DarkBlueToLightGreenGradient" : "GeodesicHexagons");
  row("123", "WoodCirclesInShingleFashion");
  row("124", "FlecksOfColors");
  row("125", "OverlappingSquares");
  row("126", "ColoredOverlappingPatterns1");
  row("127", "ColoredOverlappingPatterns2");
  row("128", "GeodesicHexagons");
  row("200", "RedDots");
  row("201", "BrightYellowDots");
  row("202", "BlueDots");
  row("203", "GreenDots");
  row("204", "WhiteDots");
  row("205", "BlackDots");
  row("206", "GrayDots");
  row("300", "LightBlueDots");
  row("301", "YellowDots");
  row("302", "PinkDots");
  row("303", "DarkerRedDots");
  row("304", "LightGrayDots");
  row("305", "DarkGrayDots");
  // Named pictures.
  row("Trees", "SnowyTrees");
  row("Mountains", "SnowyMountainsNew");
  row("Water", "UnderWater");
  row("Earth", "NearlyHiddenEarth");
  row("Space", "SpiralGalaxy");
  row("Moon", "MoonSurface");
  row("Flower_Bouquet", "FlowerBouquet");
  row("Flower_White", "SingleWhiteFlower");
  row("Flower_Purple", "SinglePurpleFlower");
  row("Flower_Red", "SingleRedFlower");
  row("Flower_Pink", "SinglePinkFlower");
  row("Purple_Dahlia", "PurpleDahliaFlower");
  row("Leaf", "SingleGreenLeaf");
  row("Leaf_Green", "SingleGreenLeaf");
  row("RedSpider", "SingleRedSpider");
  row("Dots_White", "WhiteDots");
  row("Dots_Grey", "GrayDots");
  row("Dots_Black", "BlackDots");
  row("Dots_Pink", "PinkDots");
  row("Dots_Yellow", "YellowDots");
  row("Dots_Blue", "BlueDots");
  row("Dots_Green", "GreenDots");
  row("Blue_Gradient", "LightToDarkBlueGradient");
  row("Inhouse_Chicklets_Multi", "OverlappingSquares");
  row("Inhouse_Triangles_Multi", "ColoredOverlappingPatterns1");
  row("Inhouse_Triangles_Teal", "ColoredOverlappingPatterns2");
  row("Inhouse_Confetti", "FlecksOfColors");
  row("Classic_Beach", "OceanWaterOnBeach");
  row("Classic_Wave", "CrashingWave");
  row("NASA_Nebula", "NebulaStars");
  row("NASA_Earth", "EarthHorizon");
  row("Classic_Grass", "CloseUpGrass");
  row("Inhouse_Poppy_Multiple", "GoldenPoppyFlower");
  row("Classic_Lily", "WaterLilly");
  row("Fish", "LionFish_Swimming");
  // Pictures described by their own name.
  for (const char* name : {"MountainStars", "DarkSea", "Mars_HERO", "Mars2", "Mars3", "Feathers_Red",
                           "Nudibranch_Pink-zinc", "Nudibranch_Blue-zinc", "Nudibranch_Gold-zinc",
                           "Nudibranch_Red-zinc", "Droplet_Blue", "Droplet_Red", "Droplet_Yellow", "Buildfest2017"})
    row(name, name);
  // Photographers' pictures; the first gradient's file name comes again
  // with the last gradient, which the dictionary keeps.
  row("Ostrander_Gradient", "LightPurpleToTanGradient");
  row("Ostrander_Gradient_Dusk", "DarkBlueToPinkGradient");
  row("Ostrander_Gradient", "DarkBlueToLightGreenGradient");
  row("Vasquez_WinterLake", "WinterLake");
  row("Vasquez_Water", "CloseUpWater");
  row("Lindqvist_LakeHills", "BlackAndWhiteLakeAndHills");
  row("Lindqvist_Aurora", "NorthernLights");
  row("Marchetti_SunsetHills", "SunsetHillsVista");
  return makeDictionary(std::move(rows));
}

// Built under the runtime's process lock, so concurrent first calls build it
// once.
Value imageMapping() {
  std::lock_guard lock(Runtime::current().processMutex());
  Value mapping = sImageMapping.get();
  if (mapping.isNil()) {
    mapping = buildImageMapping();
    sImageMapping.set(mapping);
  }
  return mapping;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t digitsAt(const std::string& s, size_t at) {
  size_t n = 0;
  while (at + n < s.size() && isDigit(s[at + n])) ++n;
  return n;
}

// Removes every leftmost, non-overlapping match of a pattern; match answers
// the length of a match at the position, or 0.
template <class Match>
std::string removeMatches(const std::string& s, Match match) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (const size_t n = match(s, i); n > 0) {
      i += n;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// "-\d{3,4}w-\d{3,4}h"
size_t screenSizeAt(const std::string& s, size_t i) {
  if (s[i] != '-') return 0;
  const size_t w = digitsAt(s, i + 1);
  if (w < 3 || w > 4 || i + 1 + w + 1 >= s.size() || s[i + 1 + w] != 'w' || s[i + 2 + w] != '-') return 0;
  const size_t at = i + 3 + w;
  const size_t h = digitsAt(s, at);
  if (h < 3 || h > 4 || at + h >= s.size() || s[at + h] != 'h') return 0;
  return at + h + 1 - i;
}

// "\d{1,4}\."
size_t numberDotAt(const std::string& s, size_t i) {
  const size_t n = digitsAt(s, i);
  return n >= 1 && n <= 4 && i + n < s.size() && s[i + n] == '.' ? n + 1 : 0;
}

std::string strippedFileName(std::string name) {
  for (const char* part : {"@2x", "@3x", "~tavlo", "~mivo", "~halvin", "-568h", "-163r", "-414w-736h", "-375w-667h",
                           ".png", ".jpg"})
    removeAll(name, part);
  name = removeMatches(name, screenSizeAt);
  for (const char* part : {"-marble", "-granite", "_Tavlo"}) removeAll(name, part);
  return removeMatches(name, numberDotAt);
}

struct ThumbnailRow {
  const char* name;
  const char* key;
};

constexpr ThumbnailRow kDynamicThumbnails[] = {
    {"NewBokeh-Dark-Blue_thumb", "NewBokehBlue_thumb"},
    {"NewBokeh-Dark-Green_thumb", "NewBokehGreen_thumb"},
    {"NewBokeh-Dark-Mixed_thumb", "NewBokehMixedColors_thumb"},
    {"NewBokeh-Dark-Orange_thumb", "NewBokehOrange_thumb"},
    {"NewBokeh-Dark-Purple_thumb", "NewBokehPurple_thumb"},
    {"NewBokeh-Dark-Red_thumb", "NewBokehRed_thumb"},
    {"NewBokeh-Dark-Yellow_thumb", "NewBokehYellow_thumb"},
    {"NewBokeh-Light-Blue_thumb", "dynamic.bokeh.blue.description"},
    {"NewBokeh-Light-DefaultSilver_thumb", "dynamic.bokeh.silver.description"},
    {"NewBokeh-Light-Default_thumb", "dynamic.bokeh.light.blue.purple.description"},
    {"NewBokeh-Light-Green_thumb", "dynamic.bokeh.green.description"},
    {"NewBokeh-Light-Red_thumb", "dynamic.bokeh.red.description"},
    {"NewBokeh-Light-Silver_thumb", "dynamic.bokeh.grey.description"},
    {"NewBokeh-Light-Yellow_thumb", "dynamic.bokeh.yellow.description"},
};

}  // namespace

namespace backdropper {

void removeAll(std::string& text, std::string_view part) {
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

const char* dynamicThumbnailKey(std::string_view thumbnailName) {
  for (const ThumbnailRow& row : kDynamicThumbnails)
    if (thumbnailName == row.name) return row.key;
  return nullptr;
}

}  // namespace backdropper

extern "C" AX_EXPORT ax::Value AXWallpaperLabel(const ax::Value& fileName) {
  const ax::Value mapping = imageMapping();
  if (!fileName.isString()) return {};
  const std::string stripped = strippedFileName(*fileName.string());
  appAccessibilityLog().info("filename: %@", stripped.c_str());
  ax::Value key = mapping.as<ax::Dictionary>()->valueFor(stripped);
  if (key.isNil()) key = ax::Value(stripped);
  const ax::Value text = backdropper::localized(*key.string());
  if (!ax::plainText(text).empty()) return text;
  return ax::Value(stripped);
}
