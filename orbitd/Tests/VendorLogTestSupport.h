#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// Reading vendor-log files back with decoders this project did not write:
// the lz4 and xz tools, and zlib's inflate.
namespace vendorlogtest {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The standard output of a shell command; false when it did not exit 0.
inline bool run(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  return ::pclose(pipe) == 0;
}

// Inflates concatenated zlib streams; false on any damage.
inline bool inflateAll(const std::string& input, std::string& output) {
  output.clear();
  size_t offset = 0;
  while (offset < input.size()) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + offset));
    stream.avail_in = static_cast<uInt>(input.size() - offset);
    int result = Z_OK;
    char buffer[65536];
    while (result == Z_OK) {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      result = inflate(&stream, Z_NO_FLUSH);
      output.append(buffer, sizeof buffer - stream.avail_out);
    }
    offset = input.size() - stream.avail_in;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return false;
  }
  return true;
}

// `text` between single quotes, for a shell command line.
inline std::string quoted(const std::string& text) {
  std::string out(1, '\'');
  out.append(text);
  out.push_back('\'');
  return out;
}

// The content of one log file, decoded by its suffix.
inline bool decode(const std::filesystem::path& file, std::string& content) {
  const std::string suffix = file.extension().string();
  if (suffix == ".lz4") return run("lz4 -dc < " + quoted(file.string()), content);
  if (suffix == ".lzma") return run("xz -dc < " + quoted(file.string()), content);
  if (suffix == ".zlib") return inflateAll(readFile(file), content);
  content = readFile(file);
  return true;
}

// What the decoders make of a file that a killed writer left: the stream
// may stop without its end, so the tools' exit status is not asked, only
// what they decoded. zlib streams are read by python3's zlib.
inline std::string decodeUnfinished(const std::filesystem::path& file) {
  const std::string suffix = file.extension().string();
  std::string content;
  if (suffix == ".lz4") {
    run("lz4 -dc < " + quoted(file.string()) + " 2>/dev/null", content);
  } else if (suffix == ".lzma") {
    run("xz -dc < " + quoted(file.string()) + " 2>/dev/null", content);
  } else if (suffix == ".zlib") {
    run("python3 -c " +
            quoted("import sys, zlib\n"
                   "data = sys.stdin.buffer.read()\n"
                   "while data:\n"
                   "    stream = zlib.decompressobj()\n"
                   "    sys.stdout.buffer.write(stream.decompress(data))\n"
                   "    data = stream.unused_data if stream.eof else bytes()\n") +
            " < " + quoted(file.string()),
        content);
  } else {
    content = readFile(file);
  }
  return content;
}

// The regular files of `directory` whose names begin with `prefix`, oldest
// first (names carry the time and the file number).
inline std::vector<std::filesystem::path> logFiles(const std::filesystem::path& directory, const std::string& prefix) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file() && !entry.is_symlink() && entry.path().filename().string().rfind(prefix, 0) == 0) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every entry below `root`, and `root` itself, with its mode and its
// content (a link: its target), to show that nothing there changed.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  auto add = [&entries, &root](const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    std::string value = std::to_string(info.st_mode) + ":";
    if (S_ISREG(info.st_mode)) value += readFile(path);
    if (S_ISLNK(info.st_mode)) value += std::filesystem::read_symlink(path).string();
    entries[std::filesystem::relative(path, root).string()] = value;
  };
  add(root);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) add(entry.path());
  return entries;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace vendorlogtest
