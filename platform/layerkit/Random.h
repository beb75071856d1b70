#pragma once

#include <cstdint>
#include <functional>

// The platform's 32-bit random number source, replaceable in tests.
// Safe from any thread; replacing the source is for a test's main thread
// while nothing else draws.
namespace zq {

uint32_t random32();

// Installs a source (an empty one restores the system's); returns the
// previous one.
std::function<uint32_t()> setRandomSource(std::function<uint32_t()> source);

}  // namespace zq
