#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Platform/PropertyList.h"

namespace tallyrunner::testing {

inline DataRef floatsData(const std::vector<float>& values) {
  auto data = std::make_shared<Data>(values.size() * sizeof(float));
  if (!values.empty()) std::memcpy(data->data(), values.data(), data->size());
  return data;
}

inline std::vector<float> floatsOf(const Value& array) {
  std::vector<float> out;
  for (const Value& v : array) out.push_back(v.get<float>());
  return out;
}

// A fresh directory removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tallyrunner-test-XXXXXX").string();
    fPath = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return fPath; }
  std::filesystem::path write(const std::string& name, const std::string& contents) const {
    std::filesystem::path p = fPath / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << contents;
    return p;
  }

 private:
  std::filesystem::path fPath;
};

}  // namespace tallyrunner::testing
