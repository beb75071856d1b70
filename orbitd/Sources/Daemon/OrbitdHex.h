#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orbitd::util {

// Upper-case hexadecimal of a byte range, two digits per byte, with
// `separator` between bytes unless it is '\0' ({0x0A, 0xFF}, ',' gives
// "0A,FF"). An empty range gives "EmptyBuffer". Any thread.
std::string charToHex(const uint8_t* data, size_t length, char separator);
// The same for a signed length; a negative one gives
// "NegativeBufferLength,<length>".
std::string charToHex(const uint8_t* data, long length, char separator);

}  // namespace orbitd::util
