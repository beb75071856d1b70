/*
 * Draws 16 random bytes, sets the version and variant bits, and prints them as 36 characters.
 */
#include "consentd/Nodwell/KJUUID.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cstdio>

namespace consentd {

std::string newUUID() {
  unsigned char b[16] = {};
  if (RAND_bytes(b, sizeof b) != 1) {
    // The kernel's generator is the fallback; identifiers must not repeat.
    (void)getrandom(b, sizeof b, 0);
  }
  // The version digit becomes 4, so 0xAB turns into 0x4B; the variant bits become binary 10, so
  // 0xFF turns into 0xBF.
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace consentd
