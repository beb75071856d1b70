#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace neurolith {

// One training example: float buffers by key ("data", "label"). The point
// shares ownership of each buffer, so a buffer lives as long as the point.
class HVDataPoint {
 public:
  struct Buffer {
    std::shared_ptr<const float> values;
    size_t size = 0;
  };

  void setData(std::shared_ptr<const float> values, size_t size, const std::string& key) {
    fBuffers[key] = Buffer{std::move(values), size};
  }
  // The buffer under a key, or nullptr.
  const Buffer* dataForKey(const std::string& key) const {
    auto it = fBuffers.find(key);
    return it == fBuffers.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Buffer> fBuffers;
};

// The runtime's source of training examples.
class HVDataSource {
 public:
  virtual ~HVDataSource() = default;
  virtual int32_t numberOfDataPoints() = 0;
  // The point at an index below numberOfDataPoints(), or nullptr when it cannot be made.
  virtual std::shared_ptr<HVDataPoint> dataPointAtIndex(int32_t index) = 0;
};

}  // namespace neurolith
