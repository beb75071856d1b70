#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/layerkit/Layer.h"

// A layer package: a folder ("Name.ca") holding "main.json", which
// publishes layer trees by name:
//   {"published": {"0": <layer>, "3": <layer>}}
//   <layer> = {"class": "layer" | "emitter", "name": text,
//              "position": [x, y], "bounds": [x, y, w, h], "opacity": n,
//              "cells": [{"name": text, "birthRate": n, "contentsScale": n}],
//              "sublayers": [<layer>, ...]}   (every member optional)
// Main thread, as layers are.
namespace zq {

inline constexpr const char* kZQPackageTypeZQMLBundle = "com.orvane.layerkit.zqml-bundle";

class ZQPackage {
 public:
  // Loads the package at path. On failure returns null and, when error is
  // given, a reason: the type is not known, the folder or its "main.json" is
  // missing or unreadable, the JSON is malformed, or a layer description has
  // a wrong member type or nests deeper than 64 levels. Options are unused.
  static std::shared_ptr<ZQPackage> packageWithContentsOfURL(const std::filesystem::path& path, const std::string& type,
                                                             const void* options, std::string* error);

  // The layer published under name (the same object on every call), or
  // null.
  LayerRef publishedObjectWithName(const std::string& name) const;

 private:
  std::map<std::string, LayerRef> fPublished;
};

}  // namespace zq
