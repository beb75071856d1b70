/*
 * Splits text into words with an ICU word break iterator and flags each word by the characters in
 * it. create copies the text and places the iterator at its start; each call of next moves on to
 * the following boundary, skipping stretches that are no words. compoundSubTokens works on the
 * same text by character class alone and leaves the iterator untouched, so it can be called
 * between calls of next.
 */
#include "services/lexicond/Platform/StringTokenizer.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

namespace lexicond::support {

namespace {

enum class CharClass { Letter, Digit, CJ, Other };

CharClass classify(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(c, &status);
  // The script is tested first because ideographs and kana are also alphabetic and would otherwise
  // come out as Letter.
  if (U_SUCCESS(status) && (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA))
    return CharClass::CJ;
  if (u_isdigit(c)) return CharClass::Digit;
  // Combining marks count as letters, so "e" followed by U+0301 stays one run of letters.
  if (u_isalpha(c) || u_getIntPropertyValue(c, UCHAR_GENERAL_CATEGORY_MASK) & U_GC_M_MASK) return CharClass::Letter;
  return CharClass::Other;
}

}  // namespace

// The break iterator refers to the text and does not copy it. The text must therefore stay
// unchanged and at one address, which holds because Impl lives on the heap and only its pointer
// moves.
struct StringTokenizer::Impl {
  icu::UnicodeString text;
  std::unique_ptr<icu::BreakIterator> words;
  int32_t position = 0;
};

StringTokenizer::StringTokenizer(std::unique_ptr<Impl> impl) : fImpl(std::move(impl)) {}
StringTokenizer::~StringTokenizer() = default;

std::unique_ptr<StringTokenizer> StringTokenizer::create(std::u16string_view text, uint64_t /*options*/,
                                                         const std::string& locale) {
  auto impl = std::make_unique<Impl>();
  impl->text = icu::UnicodeString(text.data(), int32_t(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  impl->words.reset(icu::BreakIterator::createWordInstance(icu::Locale(locale.c_str()), status));
  if (U_FAILURE(status) || !impl->words) return nullptr;
  impl->words->setText(impl->text);
  impl->position = impl->words->first();
  return std::unique_ptr<StringTokenizer>(new StringTokenizer(std::move(impl)));
}

std::optional<Token> StringTokenizer::next() {
  while (fImpl->position != icu::BreakIterator::DONE) {
    int32_t start = fImpl->position;
    int32_t end = fImpl->words->next();
    fImpl->position = end;
    if (end == icu::BreakIterator::DONE) break;
    // The rule status describes the stretch that ends at the boundary just reached. In "ab 12",
    // the space is skipped, "ab" gives range {0, 2} with no flags, and "12" gives {3, 2} with
    // kHasNonLetters.
    int32_t rule = fImpl->words->getRuleStatus();
    if (rule < UBRK_WORD_NONE_LIMIT) continue;  // spaces, punctuation
    Token token{{size_t(start), size_t(end - start)}, 0};
    if (rule >= UBRK_WORD_KANA && rule < UBRK_WORD_IDEO_LIMIT) token.flags |= kIsCJWord;
    for (int32_t i = start; i < end;) {
      UChar32 c = fImpl->text.char32At(i);
      if (classify(c) != CharClass::Letter && classify(c) != CharClass::CJ) token.flags |= kHasNonLetters;
      i += U16_LENGTH(c);
    }
    return token;
  }
  return std::nullopt;
}

// For "ab12" at location 3, the result is {0, 2} and {2, 2}: locations count from the start of the
// token. A range running past the text is cut at its end.
std::vector<Token> StringTokenizer::compoundSubTokens(TokenRange range, size_t maxCount) const {
  std::vector<Token> out;
  int32_t start = int32_t(range.location), end = int32_t(range.location + range.length);
  end = std::min(end, fImpl->text.length());
  int32_t runStart = -1;
  CharClass runClass = CharClass::Other;
  auto close = [&](int32_t at) {
    // Runs of class Other are dropped but still separate their neighbours. Once maxCount is
    // reached, further runs are discarded.
    if (runStart >= 0 && runClass != CharClass::Other && out.size() < maxCount) {
      out.push_back({{size_t(runStart - start), size_t(at - runStart)}, runClass == CharClass::CJ ? kIsCJWord : 0u});
    }
    runStart = -1;
  };
  for (int32_t i = start; i < end;) {
    UChar32 c = fImpl->text.char32At(i);
    CharClass kind = classify(c);
    if (runStart < 0 || kind != runClass) {
      close(i);
      runStart = i;
      runClass = kind;
    }
    i += U16_LENGTH(c);
  }
  close(end);
  return out;
}

}  // namespace lexicond::support
