/*
 * Hashes the byte range in one EVP_Digest call and packs the first four digest bytes with shifts,
 * so the result doesn't depend on the host's byte order.
 */
#include "orbitd/Sources/Daemon/OrbitdHash.h"

#include <openssl/evp.h>

#include "orbitd/Sources/Daemon/OrbitdLog.h"

namespace orbitd::util {

uint32_t truncatedSha256(const void* data, size_t length) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // A null pointer is only acceptable for an empty range.
  const bool ok = (data != nullptr || length == 0) &&
                  EVP_Digest(data == nullptr ? "" : data, length, digest, &digestLength, EVP_sha256(), nullptr) == 1 &&
                  digestLength >= 4;
  if (!ok) {
    log::general().error("#orbitdUtil,CC_SHA256 failed on,%p,%zu", data, length);
    return 0;
  }
  // Each byte is widened before its shift; a promoted signed int could overflow at << 24.
  return (static_cast<uint32_t>(digest[0]) << 24) | (static_cast<uint32_t>(digest[1]) << 16) |
         (static_cast<uint32_t>(digest[2]) << 8) | static_cast<uint32_t>(digest[3]);
}

}  // namespace orbitd::util
