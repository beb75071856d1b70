#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The platform's word tokenizer, over ICU's word break rules for a locale.
//
// Tokens are the words, numbers and Chinese or Japanese words of the text;
// spaces and punctuation between them are no tokens. Each token carries a
// flag word:
//   kHasDerivedSubTokens   not produced by this tokenizer
//   kHasNonLetters         the token holds a character that is no letter
//   kIsCJWord              a Chinese or Japanese word (ideographs, kana)
//   kWholeRangeIsWordStart not produced by this tokenizer
// Options are accepted for callers and do not change the tokens.
//
// One tokenizer is used by one thread at a time.
namespace lexicond::support {

struct TokenRange {
  size_t location = 0;  // UTF-16 units, relative to the tokenized text
  size_t length = 0;
};

struct Token {
  TokenRange range;
  uint32_t flags = 0;
};

class StringTokenizer {
 public:
  static constexpr uint32_t kHasDerivedSubTokens = 0x04;
  static constexpr uint32_t kHasNonLetters = 0x10;
  static constexpr uint32_t kIsCJWord = 0x20;
  static constexpr uint32_t kWholeRangeIsWordStart = 0x40000000;

  // A tokenizer over a copy of `text`, or nullptr when the locale's rules
  // cannot be made.
  static std::unique_ptr<StringTokenizer> create(std::u16string_view text, uint64_t options,
                                                 const std::string& locale);
  ~StringTokenizer();
  StringTokenizer(const StringTokenizer&) = delete;
  StringTokenizer& operator=(const StringTokenizer&) = delete;

  // The next token, or nullopt at the end.
  std::optional<Token> next();

  // Splits the token at `range` into sub-tokens (runs of letters, of digits
  // and of Chinese or Japanese characters), at most `maxCount`, with ranges
  // relative to the token.
  std::vector<Token> compoundSubTokens(TokenRange range, size_t maxCount) const;

 private:
  struct Impl;
  explicit StringTokenizer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> fImpl;
};

}  // namespace lexicond::support
