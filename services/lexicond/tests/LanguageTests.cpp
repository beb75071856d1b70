// Language codes: comparison, the preferred English and script lookup.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "services/lexicond/LanguageCodes.h"

namespace {

// Each row is checked twice, with and without the out-flag, so the result must not depend on the
// flag being asked for. The flag and the result are separate answers: "en_US" against "en-GB" sets
// the flag to 1 yet returns false, while "de" against "fr" gives 0 and false.
TEST(CompareLanguageCodeTest, Table) {
  // The preferred English for Australia may be either en_US or en_GB, as the next test allows, so
  // the first row takes its expected result from the library instead of a fixed value.
  const bool australiaIsBritish = CopyPreferredEnglishLanguage("en_AU") == std::optional<std::string>("en_GB");
  struct Case {
    const char* a;
    const char* b;
    bool same;
    int matched;  // the out-flag; -1: left untouched
  };
  const std::vector<Case> cases = {
      {"en-AU", "en-GB", australiaIsBritish, 1},
      {"en_US", "en-GB", false, 1},
      {"en", "en_US", true, 1},
      {"EN_us", "en_US", true, 1},
      {"zh_CN", "zh-Hans", true, 1},
      {"zh_TW", "zh-Hans", false, 1},
      {"zh_TW", "zh-Hant", true, 1},
      {"zh", "zh-Hans", false, 1},
      {"nb", "nn", true, 1},
      {"nb_NO", "no", true, 1},
      {"*", "fr", true, 1},
      {"de", "*", true, 1},
      {"de", "fr", false, 0},
      {"fr_FR", "fr_CA", false, 1},
      {"fr", "fr_CA", true, 1},
      {"sr-Latn", "sr-Cyrl", false, 1},
      {nullptr, "fr", false, -1},
      {"fr", nullptr, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(none)") + " / " + (c.b ? c.b : "(none)"));
    // Starting at -1 lets the rows with a missing code prove that the flag was not written; a
    // start of 0 would look like a written "no match".
    int matched = -1;
    auto optional = [](const char* s) { return s ? std::optional<std::string_view>(s) : std::nullopt; };
    EXPECT_EQ(CompareLanguageCode(optional(c.a), optional(c.b), &matched), c.same);
    EXPECT_EQ(matched, c.matched);
    EXPECT_EQ(CompareLanguageCode(optional(c.a), optional(c.b), nullptr), c.same);
  }
}

TEST(CopyPreferredEnglishLanguageTest, CountryDecides) {
  EXPECT_EQ(CopyPreferredEnglishLanguage("en_GB"), "en_GB");
  EXPECT_EQ(CopyPreferredEnglishLanguage("en_US"), "en_US");
  EXPECT_EQ(CopyPreferredEnglishLanguage("en-US"), "en_US");
  // German for Britain is matched as English for Britain.
  EXPECT_EQ(CopyPreferredEnglishLanguage("de_GB"), "en_GB");
  EXPECT_EQ(CopyPreferredEnglishLanguage("de_AU"), CopyPreferredEnglishLanguage("en_AU"));
  auto australia = CopyPreferredEnglishLanguage("en_AU");
  // Stops the test here if there is no value, because the next line dereferences the optional.
  ASSERT_TRUE(australia);
  EXPECT_TRUE(*australia == "en_US" || *australia == "en_GB") << *australia;
}

TEST(GetScriptForLanguageTest, Table) {
  struct Case {
    const char* code;
    std::optional<std::string> script;
  };
  // Letter case matters for some codes only: "KO" and "ZH-HANT" are found, but "EN" has no script
  // although "en" gives "Latn". A bare "zh" gives none either, since only the longer forms say
  // which Chinese script is meant.
  const std::vector<Case> cases = {
      {"ja", "Jpan"},       {"KO", "Kore"},  {"zh-Hans", "Hans"}, {"ZH-HANT", "Hant"},
      {"en", "Latn"},       {"en-GB", "Latn"}, {"qu", "Latn"},    {"EN", std::nullopt},
      {"ru", std::nullopt}, {"zh", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetScriptForLanguage(c.code), c.script);
  }
}

}  // namespace
