/*
 * Loads a package directory into layer trees that can be looked up by name.
 * packageWithContentsOfURL checks the type and directory, parses main.json and hands each
 * published entry to parseLayer, which recurses through the sublayers. Malformed content is thrown
 * as BadPackage inside the parser and turned into a null result with a message at the entry point.
 */
#include "platform/layerkit/Package.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace zq {
namespace {

using nlohmann::json;

// Bounds the recursion of parseLayer. Published layers start at depth 1, so 64 nested levels load
// and a 65th is rejected.
constexpr int kMaxDepth = 64;

struct BadPackage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Accepts integers as well as fractions; booleans and numeric strings are rejected. The what
// argument names the field in the message.
double number(const json& j, const char* what) {
  if (!j.is_number()) throw BadPackage(std::string(what) + " is not a number");
  return j.get<double>();
}

// The count must match exactly, which lets callers index the result without further checks.
std::vector<double> numbers(const json& j, size_t count, const char* what) {
  if (!j.is_array() || j.size() != count) throw BadPackage(std::string(what) + " needs " + std::to_string(count) + " numbers");
  std::vector<double> out;
  for (const auto& n : j) out.push_back(number(n, what));
  return out;
}

// Keys that are absent leave the layer's defaults in place, and keys not looked up here are
// ignored. The key checks come before each j[...] because reading a missing key from a const json
// object is not allowed.
LayerRef parseLayer(const json& j, int depth) {
  if (depth > kMaxDepth) throw BadPackage("layers nest too deep");
  if (!j.is_object()) throw BadPackage("a layer is not an object");
  std::string kind = "layer";
  if (j.contains("class")) {
    if (!j["class"].is_string()) throw BadPackage("class is not a string");
    kind = j["class"].get<std::string>();
  }
  LayerRef layer;
  // Refers to the same object as layer when the class is emitter and stays null otherwise, which
  // is how the cells check below tells the two apart.
  std::shared_ptr<ZQEmitterLayer> emitter;
  if (kind == "emitter") {
    emitter = std::make_shared<ZQEmitterLayer>();
    layer = emitter;
  } else if (kind == "layer") {
    layer = std::make_shared<ZQLayer>();
  } else {
    throw BadPackage("unknown layer class \"" + kind + "\"");
  }
  if (j.contains("name")) {
    if (!j["name"].is_string()) throw BadPackage("name is not a string");
    layer->name = j["name"].get<std::string>();
  }
  if (j.contains("position")) {
    auto p = numbers(j["position"], 2, "position");
    layer->setPosition({p[0], p[1]});
  }
  if (j.contains("bounds")) {
    auto b = numbers(j["bounds"], 4, "bounds");
    layer->setBounds(makeRect(b[0], b[1], b[2], b[3]));
  }
  if (j.contains("opacity")) layer->setOpacity(static_cast<float>(number(j["opacity"], "opacity")));
  if (j.contains("cells")) {
    if (!emitter) throw BadPackage("cells on a layer that is no emitter");
    if (!j["cells"].is_array()) throw BadPackage("cells is not an array");
    for (const auto& c : j["cells"]) {
      if (!c.is_object()) throw BadPackage("a cell is not an object");
      auto cell = std::make_shared<ZQEmitterCell>();
      // Unlike a layer's name, a cell name of the wrong type is skipped and the cell stays
      // unnamed.
      if (c.contains("name") && c["name"].is_string()) cell->name = c["name"].get<std::string>();
      if (c.contains("birthRate")) cell->birthRate = static_cast<float>(number(c["birthRate"], "birthRate"));
      if (c.contains("contentsScale")) cell->contentsScale = number(c["contentsScale"], "contentsScale");
      emitter->emitterCells.push_back(cell);
    }
  }
  if (j.contains("sublayers")) {
    if (!j["sublayers"].is_array()) throw BadPackage("sublayers is not an array");
    for (const auto& s : j["sublayers"]) layer->addSublayer(parseLayer(s, depth + 1));
  }
  return layer;
}

}  // namespace

std::shared_ptr<ZQPackage> ZQPackage::packageWithContentsOfURL(const std::filesystem::path& path,
                                                               const std::string& type, const void* /*options*/,
                                                               std::string* error) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<ZQPackage> {
    if (error) *error = reason;
    return nullptr;
  };
  if (type != kZQPackageTypeZQMLBundle) return fail("unknown package type \"" + type + "\"");
  std::error_code ec;
  // The error_code overload reports a file system error as false instead of throwing, so it ends
  // in the same message as a missing directory.
  if (!std::filesystem::is_directory(path, ec)) return fail("no package at " + path.string());
  std::ifstream in(path / "main.json", std::ios::binary);
  if (!in) return fail("no main.json in " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, a syntax error yields a discarded value, which is tested next.
  json root = json::parse(text.str(), nullptr, false);
  if (root.is_discarded()) return fail("main.json of " + path.string() + " is not valid JSON");
  auto package = std::make_shared<ZQPackage>();
  try {
    if (!root.is_object() || !root.contains("published") || !root["published"].is_object())
      throw BadPackage("no \"published\" object");
    // One bad layer fails the whole load: the exception leaves the loop and the partly filled
    // package is dropped.
    for (const auto& [name, layer] : root["published"].items()) package->fPublished[name] = parseLayer(layer, 1);
  } catch (const BadPackage& e) {
    return fail(path.string() + ": " + e.what());
  }
  return package;
}

// Hands out the stored layer, not a copy. Adding it to a second parent would take it from the
// first, so use copyTree for each separate use.
LayerRef ZQPackage::publishedObjectWithName(const std::string& name) const {
  auto it = fPublished.find(name);
  return it == fPublished.end() ? nullptr : it->second;
}

}  // namespace zq
