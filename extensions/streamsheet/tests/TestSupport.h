#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extensions/streamsheet/Platform/Capturio.h"

// What the broadcast picker's tests share: a temporary system root, a fake
// host that records its reports, and PNG data.
namespace streamsheet_test {

// Points LUMARO_ROOT at a new temporary folder for the test's life.
class TemporaryRoot {
 public:
  TemporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "streamsheet-XXXXXX").string();
    fPath = mkdtemp(pattern.data());
    setenv("LUMARO_ROOT", fPath.c_str(), 1);
  }
  ~TemporaryRoot() {
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  const std::filesystem::path& path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

struct Report {
  std::optional<std::string> launchURL, broadcastURL, bundleID;
  bool cancelled = false;
};

class FakeHost final : public streamsheet::GXBroadcastActivityCommunicationHostProtocol {
 public:
  void extensionDidFinishWithLaunchURL(std::optional<std::string> launchURL, std::optional<std::string> broadcastURL,
                                       std::optional<std::string> bundleID, bool cancelled) override {
    {
      std::lock_guard lock(fMutex);
      fReports.push_back({std::move(launchURL), std::move(broadcastURL), std::move(bundleID), cancelled});
    }
    streamsheet::Presenter::shared().notify();
  }
  void presentationInfoWithCompletion(std::function<void(int64_t, streamsheet::Rect, uint64_t)> completion) override {
    completion(style, rect, 99);
  }
  std::vector<Report> reports() const {
    std::lock_guard lock(fMutex);
    return fReports;
  }
  int64_t style = 2;
  streamsheet::Rect rect{10, 20, 300, 400};

 private:
  mutable std::mutex fMutex;
  std::vector<Report> fReports;
};

// A PNG of the size, all pixels one colour.
inline platform::Bytes encodePNG(uint32_t width, uint32_t height) {
  platform::Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<platform::Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(width) * 3, 0x80);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The signature and a valid IHDR chunk claiming the size; no image data.
inline platform::Bytes pngHeaderOnly(uint32_t width, uint32_t height) {
  platform::Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  platform::Bytes chunk = {'I', 'H', 'D', 'R'};
  auto be32 = [](platform::Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  };
  be32(chunk, width);
  be32(chunk, height);
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
  out.insert(out.end(), chunk.begin(), chunk.end());
  be32(out, uint32_t(crc32(0, chunk.data(), uInt(chunk.size()))));
  return out;
}

}  // namespace streamsheet_test
