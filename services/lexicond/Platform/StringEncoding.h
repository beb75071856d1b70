#pragma once

#include <cstdint>
#include <string_view>

// The platform's string encodings: the numbers by which strings name the
// character sets they convert from and to, and their IANA names.
namespace lexicond::support {

using StringEncoding = uint32_t;

inline constexpr StringEncoding kStringEncodingInvalid = 0xFFFFFFFFu;

enum : StringEncoding {
  kStringEncodingASCII = 1,
  kStringEncodingUTF8 = 2,
  kStringEncodingUTF16BE = 3,
  kStringEncodingUTF16LE = 4,
  kStringEncodingUTF32BE = 5,
  kStringEncodingUTF32LE = 6,
  kStringEncodingISOLatin1 = 10,
  kStringEncodingISOLatin2 = 11,
  kStringEncodingISOLatin5 = 12,     // ISO-8859-9
  kStringEncodingISOCyrillic = 13,   // ISO-8859-5
  kStringEncodingISOArabic = 14,     // ISO-8859-6
  kStringEncodingISOGreek = 15,      // ISO-8859-7
  kStringEncodingISOHebrew = 16,     // ISO-8859-8
  kStringEncodingWindowsLatin1 = 20, // windows-1252
  kStringEncodingWindowsLatin2 = 21, // windows-1250
  kStringEncodingWindowsCyrillic = 22,
  kStringEncodingWindowsGreek = 23,
  kStringEncodingWindowsLatin5 = 24,
  kStringEncodingWindowsHebrew = 25,
  kStringEncodingWindowsArabic = 26,
  kStringEncodingKOI8R = 30,
  kStringEncodingShiftJIS = 40,
  kStringEncodingEUCJP = 41,
  kStringEncodingISO2022JP = 42,
  kStringEncodingGB18030 = 50,
  kStringEncodingISO2022CN = 51,
  kStringEncodingBig5 = 52,
  kStringEncodingEUCKR = 60,
  kStringEncodingISO2022KR = 61,
};

// The encoding an IANA character-set name (or one of its registered
// aliases, compared ignoring case) stands for, or kStringEncodingInvalid.
StringEncoding stringEncodingForIANACharSetName(std::string_view name);

}  // namespace lexicond::support
