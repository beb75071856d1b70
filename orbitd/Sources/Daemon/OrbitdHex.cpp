/*
 * Turns bytes into hexadecimal text; the signed overload filters out negative lengths and hands
 * the rest to the unsigned one.
 */
#include "orbitd/Sources/Daemon/OrbitdHex.h"

namespace orbitd::util {

std::string charToHex(const uint8_t* data, size_t length, char separator) {
  if (length == 0 || data == nullptr) return "EmptyBuffer";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // With a separator this reserves one character more than needed: 2 bytes take 5, and 6 are
  // reserved.
  text.reserve(length * (separator != '\0' ? 3 : 2));
  for (size_t i = 0; i < length; ++i) {
    if (i != 0 && separator != '\0') text.push_back(separator);
    text.push_back(kDigits[data[i] >> 4]);
    text.push_back(kDigits[data[i] & 0x0F]);
  }
  return text;
}

std::string charToHex(const uint8_t* data, long length, char separator) {
  if (length < 0) return "NegativeBufferLength," + std::to_string(static_cast<long long>(length));
  return charToHex(data, static_cast<size_t>(length), separator);
}

}  // namespace orbitd::util
