#pragma once

#include <cstddef>
#include <cstdint>

namespace orbitd::util {

// The first four bytes of the SHA-256 digest of `length` bytes at `data`,
// read as a big-endian value ("abc" gives 0xBA7816BF): a short identity of
// files and stored items. 0, with an error line, when the digest cannot be
// computed. Any thread.
uint32_t truncatedSha256(const void* data, size_t length);

}  // namespace orbitd::util
