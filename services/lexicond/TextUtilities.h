#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "services/lexicond/Platform/StringEncoding.h"

// Text helpers of the exported library. They work on their arguments only and
// may be called from any thread.

// The platform string encoding of the text in `data` as ICU's character-set
// detector guesses it; kStringEncodingInvalid when the detector cannot be
// opened, detects nothing, or names a set the platform has no encoding for.
lexicond::support::StringEncoding DetectEncodingOfStringData(const platform::Bytes& data);

// Decomposes `string` (form D) and removes Arabic marks from all of it: with
// a non-zero `flag` every mark of IsArabicMark, else the narrower set that
// keeps U+0653-U+0655 and U+06DF-U+06E0 and U+06E4. Returns whether the
// transform succeeded (the string is left decomposed but unfiltered when not).
bool ExtraNormalizeStringForArabic(std::u16string& string, int flag);

// Whether any UTF-16 unit is an ASCII letter; false for the empty string.
bool ContainsLatinAlphabets(std::u16string_view string);

// The Arabic marks that are cheap in word distance.
bool IsArabicMark(char16_t c);

// A weighted edit distance of the decomposed words: a substitution costs 2
// (divided by 100 between two Arabic marks, halved when one side is one),
// skipping a character 1 (0.1 for an Arabic mark). Never negative.
double DistanceBetweenWords(std::u16string_view a, std::u16string_view b);
