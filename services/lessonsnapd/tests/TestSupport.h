#pragma once

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>

#include <chrono>
#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/PropertyList.h"
#include "platform/dispatch/RunLoop.h"

namespace lessonsnapd::test {

namespace fs = std::filesystem;

// A decoded picture: 3 (JPEG) or 4 (PNG, straight RGBA) bytes per pixel.
struct Picture {
  size_t width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* at(size_t x, size_t y) const { return &pixels[(y * width + x) * channels]; }
};

inline std::optional<Picture> decodeJpeg(const std::vector<uint8_t>& bytes) {
  struct Error {
    jpeg_error_mgr manager;
    jmp_buf jump;
  } error;
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = [](j_common_ptr i) { longjmp(reinterpret_cast<Error*>(i->err)->jump, 1); };
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  Picture picture{info.output_width, info.output_height, 3, {}};
  picture.pixels.resize(picture.width * picture.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &picture.pixels[info.output_scanline * picture.width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return picture;
}

inline std::optional<Picture> decodePng(const std::vector<uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Picture picture{image.width, image.height, 4, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

// A solid-colour PNG.
inline std::vector<uint8_t> solidPng(size_t width, size_t height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> pixels;
  for (size_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

inline std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  return {text.begin(), text.end()};
}

inline void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline void writeJson(const fs::path& path, const platform::Value& value) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(platform::writePropertyList(path, value), "");
}

// A fresh system root in LUMARO_ROOT for one test.
class TemporaryRoot {
 public:
  TemporaryRoot() {
    char pattern[] = "/tmp/lessonsnapd-XXXXXX";
    fPath = mkdtemp(pattern);
    setenv("LUMARO_ROOT", fPath.c_str(), 1);
  }
  ~TemporaryRoot() {
    unsetenv("LUMARO_ROOT");
    std::error_code ec;
    fs::remove_all(fPath, ec);
  }
  const fs::path& path() const { return fPath; }
  fs::path operator/(const std::string& relative) const { return fPath / fs::path(relative).relative_path(); }

  // The display description of the stand-in.
  void writeDisplay(double width, double height, double scale, const std::string& currentOrientation = "rot0") const {
    writeJson(*this / "/etc/lumaro/display.json",
              platform::Value(platform::Dictionary{{"name", "LCD"}, {"width", width}, {"height", height},
                                                   {"scale", scale}, {"nativeOrientation", "rot0"},
                                                   {"currentOrientation", currentOrientation}}));
  }

 private:
  fs::path fPath;
};

// Runs the main run loop until `done` holds or 20 s have passed.
inline bool runMainUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    platform::dispatch::runloop::runFor(5'000'000);
  }
  return true;
}

// Classifies a decoded pixel as one of the test pattern's colours.
inline char colourName(const uint8_t* p) {
  auto high = [](uint8_t v) { return v > 160; };
  auto low = [](uint8_t v) { return v < 96; };
  if (high(p[0]) && low(p[1]) && low(p[2])) return 'R';
  if (low(p[0]) && high(p[1]) && low(p[2])) return 'G';
  if (low(p[0]) && low(p[1]) && high(p[2])) return 'B';
  if (high(p[0]) && high(p[1]) && high(p[2])) return 'W';
  return '?';
}

// The colours at the centres of the picture's four quadrants: top left,
// top right, bottom left, bottom right.
inline std::string quadrants(const Picture& picture) {
  size_t x0 = picture.width / 4, x1 = picture.width * 3 / 4, y0 = picture.height / 4, y1 = picture.height * 3 / 4;
  return {colourName(picture.at(x0, y0)), colourName(picture.at(x1, y0)), colourName(picture.at(x0, y1)),
          colourName(picture.at(x1, y1))};
}

}  // namespace lessonsnapd::test
