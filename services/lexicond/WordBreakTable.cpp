/*
 * Turns the tokens of a word tokenizer into per-unit marks for one range of a string.
 * BuildWordBreakTable first sets every entry to -1, then tokenizes the clipped range and
 * overwrites the units that words cover, through markWord except for one kind of token.
 */
#include "services/lexicond/WordBreakTable.h"

#include <algorithm>

#include "services/lexicond/Platform/StringTokenizer.h"

namespace {

using lexicond::support::StringTokenizer;

constexpr uint64_t kTokenizerOptions = 0x80;
constexpr size_t kMaxSubTokens = 128;

// Marks a word of `length` at `start`: 1 then length - 1 zeros, within the
// table's `size` entries.
void markWord(int64_t* table, size_t size, size_t start, size_t length) {
  if (length == 0 || start >= size) return;
  table[start] = 1;
  for (size_t i = start + 1; i < start + length && i < size; ++i) table[i] = 0;
}

}  // namespace

void BuildWordBreakTable(std::u16string_view string, size_t location, size_t length, const std::string& locale,
                         int64_t* table) {
  if (!table) return;
  // Done before the early returns below, so an empty range or a tokenizer that can't be made still
  // leaves a filled table.
  std::fill(table, table + length + 1, int64_t(-1));
  if (location >= string.size()) return;
  std::u16string_view text = string.substr(location, std::min(length, string.size() - location));
  auto tokenizer = StringTokenizer::create(text, kTokenizerOptions, locale);
  if (!tokenizer) return;
  const size_t size = length;  // the final entry stays -1
  while (auto token = tokenizer->next()) {
    const auto& range = token->range;
    if (token->flags & (StringTokenizer::kHasDerivedSubTokens | StringTokenizer::kHasNonLetters |
                        StringTokenizer::kIsCJWord)) {
      // Sub-token locations count from the token: a sub-token at 2 in a token at 5 starts at entry
      // 7.
      for (const auto& sub : tokenizer->compoundSubTokens(range, kMaxSubTokens)) {
        if (sub.flags & StringTokenizer::kIsCJWord) continue;
        markWord(table, size, range.location + sub.range.location, sub.range.length);
      }
    } else if (token->flags & StringTokenizer::kWholeRangeIsWordStart) {
      // Here every unit starts a word: a token of length 2 gives 1, 1 and not 1, 0.
      for (size_t i = range.location; i < range.location + range.length && i < size; ++i) table[i] = 1;
    } else {
      markWord(table, size, range.location, range.length);
    }
  }
}
