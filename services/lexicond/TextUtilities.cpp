/*
 * Helpers for dictionary text: guessing the encoding of raw bytes, removing Arabic marks, and
 * testing and comparing UTF-16 strings. Mark removal and word distance both decompose their input
 * first, so a letter with a built-in mark and the same letter followed by that mark are treated
 * alike. ICU failures show up as an invalid encoding, a false result or undecomposed text,
 * depending on the function.
 */
#include "services/lexicond/TextUtilities.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/ucsdet.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Rules of the platform string transform (each "\u" is one backslash).
constexpr const char16_t* kAllArabicMarksRule =
    u"[\\u0610-\\u061A \\u064B-\\u065F \\u0670 \\u06D6-\\u06DC \\u06DF-\\u06E4 \\u06E7-\\u06E8 \\u06EA-\\u06ED] Remove";
// Unlike the rule above, this one keeps U+0653 to U+0655, U+06DF, U+06E0 and U+06E4. Decomposition
// turns U+0623 into U+0627 U+0654, so the hamza survives here, while the rule above leaves the
// bare U+0627.
constexpr const char16_t* kArabicVowelMarksRule =
    u"[\\u0610-\\u061A \\u064B-\\u0652 \\u0656-\\u065F \\u0670 \\u06D6-\\u06DC \\u06E1-\\u06E3 \\u06E7-\\u06E8 \\u06EA-\\u06ED] Remove";

icu::UnicodeString decomposed(std::u16string_view text) {
  icu::UnicodeString source(text.data(), int32_t(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || !nfd) return source;
  icu::UnicodeString out = nfd->normalize(source, status);
  return U_SUCCESS(status) ? out : source;
}

}  // namespace

lexicond::support::StringEncoding DetectEncodingOfStringData(const platform::Bytes& data) {
  using lexicond::support::kStringEncodingInvalid;
  // ICU takes the length as int32_t, so larger data is refused before the cast.
  if (data.size() > size_t(INT32_MAX)) return kStringEncodingInvalid;
  UErrorCode status = U_ZERO_ERROR;
  UCharsetDetector* detector = ucsdet_open(&status);
  if (U_FAILURE(status) || !detector) return kStringEncodingInvalid;
  lexicond::support::StringEncoding encoding = kStringEncodingInvalid;
  ucsdet_setText(detector, reinterpret_cast<const char*>(data.data()), int32_t(data.size()), &status);
  const UCharsetMatch* match = U_SUCCESS(status) ? ucsdet_detect(detector, &status) : nullptr;
  if (U_SUCCESS(status) && match) {
    // The match and its name belong to the detector, so the name is mapped to an encoding before
    // the detector is closed.
    const char* name = ucsdet_getName(match, &status);
    if (U_SUCCESS(status) && name) encoding = lexicond::support::stringEncodingForIANACharSetName(name);
  }
  ucsdet_close(detector);
  return encoding;
}

bool ExtraNormalizeStringForArabic(std::u16string& string, int flag) {
  icu::UnicodeString text = decomposed(string);
  // The string is replaced by its decomposition before the transform is made, so a false result
  // leaves it decomposed with its marks still in place.
  string.assign(reinterpret_cast<const char16_t*>(text.getBuffer()), size_t(text.length()));
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  // A transliterator per call: one instance is not to be shared by threads.
  std::unique_ptr<icu::Transliterator> transform(icu::Transliterator::createInstance(
      icu::UnicodeString(flag ? kAllArabicMarksRule : kArabicVowelMarksRule), UTRANS_FORWARD, parseError,
      status));
  if (U_FAILURE(status) || !transform) return false;
  transform->transliterate(text);
  string.assign(reinterpret_cast<const char16_t*>(text.getBuffer()), size_t(text.length()));
  return true;
}

// Only the 52 ASCII letters count: a precomposed U+00E9 does not, but a decomposed one does
// through its "e".
bool ContainsLatinAlphabets(std::u16string_view string) {
  return std::any_of(string.begin(), string.end(),
                     [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); });
}

// These are the same ranges as in kAllArabicMarksRule; a change to one needs the same change in
// the other.
bool IsArabicMark(char16_t c) {
  return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
         (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) || (c >= 0x06E7 && c <= 0x06E8) ||
         (c >= 0x06EA && c <= 0x06ED);
}

// A weighted edit distance in which marks weigh little. U+0628 U+064E against U+0628 alone gives
// 0.1 for the skipped mark; against U+0628 U+0650 it gives 0.02 for the exchanged one.
double DistanceBetweenWords(std::u16string_view a, std::u16string_view b) {
  const icu::UnicodeString x = decomposed(a), y = decomposed(b);
  const size_t m = size_t(x.length()), n = size_t(y.length());
  // Two rows of the (m + 1) x (n + 1) matrix are enough for one pass.
  std::vector<double> previous(n + 1), current(n + 1);
  for (size_t j = 0; j <= n; ++j) previous[j] = double(j);
  for (size_t i = 1; i <= m; ++i) {
    const char16_t xc = x.charAt(int32_t(i - 1));
    const bool xMark = IsArabicMark(xc);
    const double skipX = xMark ? 0.1 : 1.0;
    current[0] = double(i);
    for (size_t j = 1; j <= n; ++j) {
      const char16_t yc = y.charAt(int32_t(j - 1));
      const bool yMark = IsArabicMark(yc);
      // Exchanging two different letters costs 2.0, as much as skipping both. Two different marks
      // cost 0.02, and a mark against a letter costs 1.0.
      double substitution = xc == yc ? 0.0 : 2.0;
      if (xMark && yMark) {
        substitution /= 100.0;
      } else if (xMark || yMark) {
        substitution *= 0.5;
      }
      const double skipY = yMark ? 0.1 : 1.0;
      current[j] = std::min({previous[j - 1] + substitution, previous[j] + skipX, current[j - 1] + skipY});
    }
    std::swap(previous, current);
  }
  // The swap has put the last finished row in previous. With an empty a this is still the initial
  // row, giving n.
  return previous[n];
}
