// The fuzz targets' bounded random-input loops, run in the suite with any
// compiler: mutated well-formed requests and plain random bytes through
// request parsing and dispatch against the simulated engine, and damaged
// store files through the non-volatile store's reader.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/common.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "orbitd/Tests/NvStoreFuzzTarget.h"
#include "orbitd/Tests/ProtoReflection.h"
#include "orbitd/Tests/RequestFuzzTarget.h"
#include "platform/log/Log.h"

namespace {

std::filesystem::path libraryDirectory() {
  const char* dir = std::getenv("LUMARO_LIB_DIR");
  return dir ? dir : ORBITD_TEST_LIB_DIR;
}

// Flips, overwrites, cuts or grows a few bytes of `bytes`.
std::string mutate(std::string bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < edits; ++i) {
    const size_t at = bytes.empty() ? 0 : random() % bytes.size();
    switch (random() % 4) {
      case 0:
        if (!bytes.empty()) bytes[at] = static_cast<char>(bytes[at] ^ (1u << (random() % 8)));
        break;
      case 1:
        if (!bytes.empty()) bytes[at] = static_cast<char>(random());
        break;
      case 2:
        bytes.resize(at);
        break;
      default:
        bytes.insert(at, std::string(1 + random() % 8, static_cast<char>(random())));
        break;
    }
  }
  return bytes;
}

// How many inputs (ORBITD_FUZZ_INPUTS scales the defaults for longer runs
// by hand) and the seed (ORBITD_FUZZ_SEED).
int inputs(int defaultCount) {
  const char* scale = std::getenv("ORBITD_FUZZ_INPUTS");
  return scale ? std::max(1, std::atoi(scale)) * defaultCount : defaultCount;
}
uint32_t seed(uint32_t defaultSeed) {
  const char* text = std::getenv("ORBITD_FUZZ_SEED");
  return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : defaultSeed;
}

std::string randomBytes(std::mt19937& random, size_t maxSize) {
  std::string bytes(random() % (maxSize + 1), '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

}  // namespace

TEST(FuzzLoopTest, ArbitraryRequestBytesAreParsedAndDispatchedSafelyAndAnsweredOnce) {
  RequestFuzzTarget target(libraryDirectory());
  std::mt19937 random(seed(7));
  const auto* types = proto::orbitd::Request::Type_descriptor();
  int dispatched = 0;
  google::protobuf::LogSilencer quiet;  // the parser's complaints about broken strings
  const int count = inputs(3000);
  for (int i = 0; i < count; ++i) {
    std::string input;
    if (i % 4 == 3) {
      input = randomBytes(random, 96);
    } else {
      proto::orbitd::Request request;
      uint32_t seed = static_cast<uint32_t>(random());
      orbitd::test::fillAllFields(&request, seed, 3);
      request.set_type(static_cast<proto::orbitd::Request::Type>(types->value(random() % types->value_count())->number()));
      input = request.SerializeAsString();
      if (i % 4 != 0) input = mutate(input, random);
    }
    dispatched += target.run(reinterpret_cast<const uint8_t*>(input.data()), input.size()) ? 1 : 0;
  }
  // Every dispatched input is answered exactly once, parse failures not at all.
  EXPECT_TRUE(target.waitAnswered(30));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(target.responses(), target.dispatched());
  EXPECT_GT(dispatched, count / 4);
  EXPECT_GT(target.indications(), 0u);
}

TEST(FuzzLoopTest, DamagedStoreFilesLoadWithoutLosingWhatIsFlushedAfterwards) {
  platform::log::setStderrEnabled(false);
  NvStoreFuzzTarget target;
  // A valid file to damage: a store with a few items, flushed.
  std::string valid;
  {
    TempDirectory directory;
    const std::string file = (directory / "seed.bin").string();
    {
      GnssHal::PlatformNvStore store(file, false);
      for (int id = 1; id <= 6; ++id) store.storePermanent(id, std::vector<uint8_t>(10 * id, static_cast<uint8_t>(id)));
      store.flushPermanent();
    }
    std::ifstream in(file, std::ios::binary);
    valid.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(valid.empty());
  std::mt19937 random(seed(11));
  for (int i = 0; i < inputs(400); ++i) {
    std::string input = i % 3 == 2 ? randomBytes(random, 256) : mutate(valid, random);
    input.insert(input.begin(), static_cast<char>(random() % 3));  // which files
    target.run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
}
