#pragma once

#include <optional>
#include <string>
#include <string_view>

// Language codes: locale identifiers such as "en_US" or "zh-Hant". Every
// function may be called from any thread.

// Whether two codes name the same language variant. Either missing gives
// false (the out-flag untouched); equal ignoring case, or "*" on either side,
// gives true with the flag set to 1. Otherwise both are canonicalised and
// compared by language, then script, then country, after Chinese gets its
// script from China or Taiwan, English with a country becomes the English
// the platform prefers for it, and "nb"/"nn" become "no". The flag is 1 when
// the languages agree.
bool CompareLanguageCode(std::optional<std::string_view> a, std::optional<std::string_view> b,
                         int* languageMatched);

// "en_US" or "en_GB", whichever the platform's localization matching prefers
// for the identifier (its language taken as English when it has a country),
// or nullopt.
std::optional<std::string> CopyPreferredEnglishLanguage(std::string_view localeIdentifier);

// "Jpan", "Kore", "Hans" or "Hant" for "ja", "ko", "zh-Hans", "zh-Hant"
// (ignoring case); "Latn" for a code of the Latin-script list (compared
// exactly); else nullopt.
std::optional<std::string> GetScriptForLanguage(std::string_view code);

// Whether `code` is in the Latin-script list (compared exactly).
bool IsLatinScriptLanguage(std::string_view code);
