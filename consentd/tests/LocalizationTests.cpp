// Localized strings: storefront and "_ROW" rules, languages and fallbacks,
// and the checked placeholder substitution of localized formats.

#include <gtest/gtest.h>

#include "consentd/Daemon/Localizations.h"
#include "consentd/Nodwell/KJFormat.h"
#include "consentd/tests/TestSupport.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using testing::TempRoot;

// Checks how a localized text is chosen and then filled in. Tests on this fixture have the strings
// installed and look them up through Localizations::stringWithKey, either with an explicit country
// and locale or with neither, in which case the bag and then the device's locale supply them. The
// remaining tests need no installed strings: one shows what a lookup gives without them, one
// covers the choice of language alone, and one covers kjFillFormat, which puts arguments into the
// "%@" formats such lookups return.
class LocalizationsTest : public ::testing::Test {
 protected:
  void SetUp() override { root.installStrings(); }
  TempRoot root;
};

// Country and language are chosen independently. US and CA, in any letter case, take the plain
// text, while other countries or none take the "_ROW" text. So "AT" with "de-AT" gives the German
// "laden" form, and "US" with "de-DE" gives the German "kaufen" form.
TEST_F(LocalizationsTest, StorefrontChoosesPlainOrRestOfWorldTexts) {
  struct Case {
    const char* key;
    std::optional<std::string> country;
    const char* locale;
    std::optional<std::string> expected;
    // A missing key comes back as its own text, so the returned string alone does not show a
    // failed lookup. The log line does.
    bool errorLogged;
  };
  std::vector<Case> cases = {
      {"NOTIFICATION_TITLE_APPROVER", "US", "en-US", "%@ asks to buy", false},
      {"NOTIFICATION_TITLE_APPROVER", "us", "en-US", "%@ asks to buy", false},
      {"NOTIFICATION_TITLE_APPROVER", "Ca", "en_CA", "%@ asks to buy", false},
      {"NOTIFICATION_TITLE_APPROVER", "GB", "en-GB", "%@ asks to get", false},
      {"NOTIFICATION_TITLE_APPROVER", std::nullopt, "en", "%@ asks to get", false},
      {"NOTIFICATION_TITLE_APPROVER", "AT", "de-AT", "%@ möchte etwas laden", false},
      {"NOTIFICATION_TITLE_APPROVER", "US", "de-DE", "%@ möchte etwas kaufen", false},
      // No "_ROW" entry: the plain text, without an error.
      {"ACTION_APPROVE", "DE", "de-DE", "Erlauben", false},
      {"AUTHENTICATION_OPTIN_DIALOG_BUTTON_APPROVE", "GB", "en", "Use", false},
      // A language the bundle lacks falls back to the development language.
      {"ACTION_DECLINE", "FR", "fr-FR", "Decline", false},
      // Neither form in the table: the key, with an error.
      {"NO_SUCH_KEY", "GB", "en", "NO_SUCH_KEY", true},
      {"NO_SUCH_KEY", "US", "en", "NO_SUCH_KEY", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.country.value_or("(none)") + " " + c.locale);
    // Created anew for each case, so an error logged by one key is not counted against the next.
    platform::log::Capture capture;
    EXPECT_EQ(Localizations::stringWithKey(c.key, c.country, c.locale), c.expected);
    EXPECT_EQ(capture.contains("Localizations: Failed to retreive localized string"), c.errorLogged);
  }
}

// Calls without a country or locale take both from the bag. The lower-case "gb" selects the
// rest-of-world text and "de-DE" selects German. LANG is changed between the calls to show that it
// has no say while the bag has a language tag.
TEST_F(LocalizationsTest, BagGivesStorefrontAndLanguage) {
  root.writeBag(platform::Value(platform::Dictionary{{"countryCode", "gb"}, {"language-tag", "de-DE"}}));
  ::setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(Localizations::stringWithKey("NOTIFICATION_TITLE_APPROVER"), "%@ möchte etwas laden");
  ::setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(Localizations::stringWithKey("NOTIFICATION_TITLE_APPROVER"), "%@ möchte etwas laden");
}

// Each missing value has its own fallback and its own log message, and the value that is present
// is still used.
TEST_F(LocalizationsTest, MissingBagValuesFallBack) {
  {
    SCOPED_TRACE("no language tag: the device's locale");
    root.writeBag(platform::Value(platform::Dictionary{{"countryCode", "US"}}));
    ::setenv("LANG", "de_DE.UTF-8", 1);
    platform::log::Capture capture;
    EXPECT_EQ(Localizations::stringWithKey("ACTION_DECLINE"), "Ablehnen");
    EXPECT_TRUE(capture.contains("Localizations: Failed to retreive language bag key. Error: "));
    // The country code is in the bag, so only the language may be reported as missing.
    EXPECT_FALSE(capture.contains("Failed to retreive country code bag key"));
  }
  {
    SCOPED_TRACE("no country code: the rest-of-world form");
    // The region in "en-US" does not stand in for the missing country code. The language is
    // English, but the text is still the "get" form and not the US "buy" form.
    root.writeBag(platform::Value(platform::Dictionary{{"language-tag", "en-US"}}));
    platform::log::Capture capture;
    EXPECT_EQ(Localizations::stringWithKey("NOTIFICATION_TITLE_APPROVER"), "%@ asks to get");
    EXPECT_TRUE(capture.contains("Localizations: Failed to retreive country code bag key. Error: "));
  }
}

// The strings are deliberately not installed. With no language to look in, the result is empty,
// unlike an unknown key in an installed table, which returns the key.
TEST(LocalizationsNoBundleTest, NoLanguageGivesNothing) {
  TempRoot root;
  platform::log::Capture capture;
  EXPECT_EQ(Localizations::stringWithKey("ACTION_APPROVE", "US", "en"), std::nullopt);
  EXPECT_TRUE(capture.contains("Localizations: Failed to retreive language from bundle"));
  EXPECT_TRUE(capture.contains("Localizations: Failed to retreive localized string"));
}

// Matching ignores letter case and accepts "_" for "-", so "DE_de" finds "de". A region that is
// not available falls back to the same language: "de-CH" gives "de" and "pt-PT" gives "pt-BR". An
// unrelated or empty preference gives "en".
TEST(LocalizationsPreferenceTest, PreferredLocalization) {
  std::vector<std::string> available = {"de", "en", "pt-BR", "zh-Hant"};
  struct Case {
    const char* preference;
    std::optional<std::string> expected;
  };
  std::vector<Case> cases = {
      {"de", "de"}, {"de-CH", "de"}, {"DE_de", "de"}, {"pt", "pt-BR"}, {"pt-PT", "pt-BR"},
      {"zh-Hant-TW", "zh-Hant"}, {"ja-JP", "en"}, {"", "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preference);
    EXPECT_EQ(Localizations::preferredLocalization(available, c.preference), c.expected);
  }
  // The fallback to "en" works only when "en" is in the list, so "ja" against "fr" alone gives
  // nothing rather than the first entry.
  EXPECT_EQ(Localizations::preferredLocalization({"fr"}, "ja"), std::nullopt);
  EXPECT_EQ(Localizations::preferredLocalization({}, "en"), std::nullopt);
}

// A format is filled completely or not at all. Any placeholder other than "%@", its numbered form
// or "%%" rejects the whole string, as do a number beyond the arguments, too few arguments, or a
// mix of numbered and plain placeholders. Surplus arguments are allowed.
TEST(FormatTest, PlaceholdersAreFilledWithCheckedArguments) {
  using Args = std::vector<std::optional<std::string>>;
  struct Case {
    std::optional<std::string> format;
    // An argument without a value is filled in as empty text, so "%@ asks" becomes " asks". A
    // missing format, by contrast, gives no result.
    Args arguments;
    std::optional<std::string> expected;
  };
  std::vector<Case> cases = {
      {"%@ asks to buy", {"Ann"}, "Ann asks to buy"},
      {"%1$@ and %2$@", {"a", "b"}, "a and b"},
      {"%2$@ before %1$@", {"a", "b"}, "b before a"},
      {"100%% sure, %@", {"x"}, "100% sure, x"},
      {"no placeholder", {"x"}, "no placeholder"},
      {"%@ asks", {std::nullopt}, " asks"},
      {"%@", {"%s%n%@"}, "%s%n%@"},  // arguments are never read as formats
      {"%s asks", {"Ann"}, std::nullopt},
      {"%d items", {"3"}, std::nullopt},
      {"%n", {"x"}, std::nullopt},
      {"%@ and %@", {"one"}, std::nullopt},
      {"%3$@", {"a", "b"}, std::nullopt},
      {"%1$@ %@", {"a", "b"}, std::nullopt},
      {"trailing %", {}, std::nullopt},
      {std::nullopt, {"Ann"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.value_or("(no format)"));
    EXPECT_EQ(kjFillFormat(c.format, c.arguments), c.expected);
  }
}

}  // namespace
}  // namespace consentd
