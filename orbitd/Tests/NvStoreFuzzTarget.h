#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformNvStore.h"
#include "orbitd/Tests/TempDirectory.h"

// Arbitrary bytes as the non-volatile store file: the first byte picks
// whether they are the primary file, the ".bak" copy, or both halves of the
// input one each; the store loads them, recalls every item it can name,
// stores one item and is written back; a second store then reads the files
// and must recall that item unchanged (a load never loses what a flush
// wrote). A broken promise aborts, as a finding.
//
// Threads: one thread at a time.
class NvStoreFuzzTarget {
 public:
  NvStoreFuzzTarget() : fFile((fDirectory / "gps_nvstore.bin").string()) {}

  void run(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    for (const char* suffix : {"", ".bak", ".tmp"}) fs::remove(fFile + suffix);
    const uint8_t mode = size > 0 ? data[0] % 3 : 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    if (mode == 0) {
      fDirectory.write("gps_nvstore.bin", bytes);
    } else if (mode == 1) {
      fDirectory.write("gps_nvstore.bin.bak", bytes);
    } else {
      fDirectory.write("gps_nvstore.bin", bytes.substr(0, bytes.size() / 2));
      fDirectory.write("gps_nvstore.bin.bak", bytes.substr(bytes.size() / 2));
    }

    const std::vector<uint8_t> marker{'f', 'u', 'z', 'z', static_cast<uint8_t>(size)};
    bool stored = false;
    {
      GnssHal::PlatformNvStore store(fFile, false);
      for (int id = -2; id < 40; ++id) (void)store.recall(id);
      stored = store.storePermanent(kMarkerId, std::vector<uint8_t>(marker));
      store.flushPermanent();
    }
    GnssHal::PlatformNvStore reread(fFile, false);
    if (stored && reread.recall(kMarkerId) != marker) {
      std::fprintf(stderr, "NvStoreFuzzTarget: a flushed item did not come back\n");
      std::abort();
    }
  }

 private:
  static constexpr int kMarkerId = 31;
  TempDirectory fDirectory;
  std::string fFile;
};
