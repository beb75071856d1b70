/*
 * Maps a character-set name to the platform's encoding number in up to two passes over one
 * constant table. The name is first compared directly; when it has no row, ICU's converter alias
 * data supplies another name, which is looked up in the same table. A valid result therefore comes
 * from a row of that table, and anything else ends as kStringEncodingInvalid.
 */
#include "services/lexicond/Platform/StringEncoding.h"
#include "services/lexicond/Ascii.h"

#include <unicode/ucnv.h>

#include <cctype>
#include <string>

namespace lexicond::support {

namespace {

using lexicond::equalIgnoringCase;

struct Entry {
  std::string_view name;  // the IANA name
  StringEncoding encoding;
};

// An encoding without a row here is never returned, even when ICU knows its name. The names are
// distinct, so the order of the rows does not affect the result.
constexpr Entry kEncodings[] = {
    {"US-ASCII", kStringEncodingASCII},          {"UTF-8", kStringEncodingUTF8},
    {"UTF-16BE", kStringEncodingUTF16BE},        {"UTF-16LE", kStringEncodingUTF16LE},
    {"UTF-32BE", kStringEncodingUTF32BE},        {"UTF-32LE", kStringEncodingUTF32LE},
    {"ISO-8859-1", kStringEncodingISOLatin1},    {"ISO-8859-2", kStringEncodingISOLatin2},
    {"ISO-8859-9", kStringEncodingISOLatin5},    {"ISO-8859-5", kStringEncodingISOCyrillic},
    {"ISO-8859-6", kStringEncodingISOArabic},    {"ISO-8859-7", kStringEncodingISOGreek},
    {"ISO-8859-8", kStringEncodingISOHebrew},    {"windows-1252", kStringEncodingWindowsLatin1},
    {"windows-1250", kStringEncodingWindowsLatin2}, {"windows-1251", kStringEncodingWindowsCyrillic},
    {"windows-1253", kStringEncodingWindowsGreek}, {"windows-1254", kStringEncodingWindowsLatin5},
    {"windows-1255", kStringEncodingWindowsHebrew}, {"windows-1256", kStringEncodingWindowsArabic},
    {"KOI8-R", kStringEncodingKOI8R},            {"Shift_JIS", kStringEncodingShiftJIS},
    {"EUC-JP", kStringEncodingEUCJP},            {"ISO-2022-JP", kStringEncodingISO2022JP},
    {"GB18030", kStringEncodingGB18030},         {"ISO-2022-CN", kStringEncodingISO2022CN},
    {"Big5", kStringEncodingBig5},               {"EUC-KR", kStringEncodingEUCKR},
    {"ISO-2022-KR", kStringEncodingISO2022KR},
};

StringEncoding lookup(std::string_view name) {
  for (const auto& entry : kEncodings) {
    if (equalIgnoringCase(entry.name, name)) return entry.encoding;
  }
  return kStringEncodingInvalid;
}

}  // namespace

StringEncoding stringEncodingForIANACharSetName(std::string_view name) {
  if (name.empty()) return kStringEncodingInvalid;
  // "utf-8" matches the UTF-8 row here, ignoring case, and gives 2 without asking ICU.
  if (auto encoding = lookup(name); encoding != kStringEncodingInvalid) return encoding;
  // An alias: its IANA standard name through ICU's alias table.
  std::string text(name);
  UErrorCode status = U_ZERO_ERROR;
  // For "latin1" ICU answers "ISO-8859-1", whose row gives 10. The returned string belongs to ICU
  // and is not freed.
  const char* canonical = ucnv_getCanonicalName(text.c_str(), "IANA", &status);
  if (U_FAILURE(status) || !canonical) {
    // ICU functions do nothing when status already holds a failure, so it is reset before each new
    // attempt. This path goes from the given name to ICU's own converter name, and from there to
    // the IANA name.
    status = U_ZERO_ERROR;
    const char* internal = ucnv_getAlias(text.c_str(), 0, &status);
    if (U_FAILURE(status) || !internal) return kStringEncodingInvalid;
    status = U_ZERO_ERROR;
    canonical = ucnv_getStandardName(internal, "IANA", &status);
    if (U_FAILURE(status) || !canonical) return kStringEncodingInvalid;
  }
  return lookup(canonical);
}

}  // namespace lexicond::support
