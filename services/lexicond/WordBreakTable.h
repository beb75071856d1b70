#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Fills `table` (length + 1 entries, the caller's) for the `length` UTF-16
// units of `string` from `location`: -1 where no word covers the position,
// 1 where a word starts, 0 inside a word. A range beyond the string is
// clipped to it (the remaining entries stay -1). Any thread.
void BuildWordBreakTable(std::u16string_view string, size_t location, size_t length, const std::string& locale,
                         int64_t* table);
