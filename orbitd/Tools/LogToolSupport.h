#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log/Log.h"

// What the log tools share: the check that the log writer wrote what it was
// given, and the listing of what it wrote.
namespace orbitd::tools {

// The log writer's error lines in `capture` that mean records did not reach
// a file, each once: a folder it refused or could not make, a file it could
// not open or write, a compressed stream it could not write or end (with
// the reason lines that follow them). Empty when everything given reached
// its files; a compression that cannot start is no such failure, as its
// records go to an uncompressed file. The capture must have been made
// before the writer started.
inline std::vector<std::string> writerFailures(const platform::log::Capture& capture) {
  static const char* const kFailures[] = {
      "VendorLogger,could not create directory", "VendorLogger,failed to open", "VendorLogger,write failed",
      "VendorLogger,writeCompressed,", "VendorLogger,flushBlock,", "VendorLogger,flushCompression,failed to finalize",
  };
  std::vector<std::string> failures;
  bool reason = false;  // the line after a failure says why
  for (const platform::log::Record& record : capture.records()) {
    if (record.level != platform::log::Level::Error && record.level != platform::log::Level::Fault) continue;
    const bool failure = std::any_of(std::begin(kFailures), std::end(kFailures), [&](const char* prefix) {
      return record.message.rfind(prefix, 0) == 0;
    });
    const bool keep = failure || (reason && record.message.rfind("VendorLogger,", 0) == 0);
    reason = failure;
    if (keep && std::find(failures.begin(), failures.end(), record.message) == failures.end())
      failures.push_back(record.message);
  }
  return failures;
}

// Prints the failures and "nothing was written into DIR" (or "DIR was not
// written whole") on standard error; true when there were any.
inline bool reportWriterFailures(const char* tool, const std::string& directory, bool anyWritten,
                                 const std::vector<std::string>& failures) {
  if (failures.empty()) return false;
  for (const std::string& failure : failures) std::fprintf(stderr, "%s: %s\n", tool, failure.c_str());
  if (anyWritten) {
    std::fprintf(stderr, "%s: %s was not written whole\n", tool, directory.c_str());
  } else {
    std::fprintf(stderr, "%s: nothing was written into %s\n", tool, directory.c_str());
  }
  return true;
}

// The entries of `directory`, one path a line on standard output; false,
// with the reason on standard error, when it cannot be listed.
inline bool listDirectory(const char* tool, const std::string& directory, size_t* count = nullptr) {
  std::error_code error;
  size_t entries = 0;
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::printf("%s\n", entry->path().c_str());
    ++entries;
  }
  if (count != nullptr) *count = entries;
  if (error) {
    std::fprintf(stderr, "%s: cannot list %s: %s\n", tool, directory.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

}  // namespace orbitd::tools
