/*
 * Serves random numbers from a replaceable source, falling back to a generator seeded on first
 * use.
 */
#include "platform/layerkit/Random.h"

#include <mutex>
#include <random>
#include <utility>

namespace zq {
namespace {
std::mutex gMutex;
std::function<uint32_t()> gSource;

uint32_t systemRandom() {
  static std::mt19937 engine{std::random_device{}()};
  return static_cast<uint32_t>(engine());
}
}  // namespace

uint32_t random32() {
  std::lock_guard lock(gMutex);
  // The source runs with gMutex held, so it must not call random32 or setRandomSource.
  return gSource ? gSource() : systemRandom();
}

std::function<uint32_t()> setRandomSource(std::function<uint32_t()> source) {
  std::lock_guard lock(gMutex);
  return std::exchange(gSource, std::move(source));
}

}  // namespace zq
