#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/layerkit/Value.h"

// A layer filter: a type and its named inputs. Main thread.
namespace zq {

inline constexpr const char* kZQFilterGaussianBlur = "gaussianBlur";
inline constexpr const char* kZQFilterColorSaturate = "colorSaturate";
inline constexpr const char* kZQFilterColorMatrix = "colorMatrix";
inline constexpr const char* kZQFilterPlusL = "plusL";
inline constexpr const char* kZQFilterPlusD = "plusD";

class ZQFilter {
 public:
  static std::shared_ptr<ZQFilter> filterWithType(std::string type) {
    auto f = std::make_shared<ZQFilter>();
    f->fType = std::move(type);
    return f;
  }
  const std::string& type() const { return fType; }
  void setValue(const std::string& key, Value value) { fInputs[key] = std::move(value); }
  // The input under key; an empty value when it was never set.
  Value value(const std::string& key) const {
    auto it = fInputs.find(key);
    return it == fInputs.end() ? Value{} : it->second;
  }

 private:
  std::string fType;
  std::map<std::string, Value> fInputs;
};

using FilterRef = std::shared_ptr<ZQFilter>;

}  // namespace zq
