#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Linguistic-asset assertions: ask the input system (its linguistic-asset
// client, loaded by path on first use) to keep, or no longer keep, the
// linguistic data of a dictionary's languages. Each language's assertion is
// "com.orvane.Wordhoard;<language>;<dictionary>" for the client
// "com.orvane.Wordhoard", region with empty country, province and city.
// Both log what they are asked at error level (NXVLog type 16), also with a
// missing argument, and do nothing more without both arguments or without
// the client class. Any thread; completions are ignored.

void AddLinguisticDataAssetion(std::optional<std::string_view> dictionaryIdentifier,
                               const std::vector<std::string>* languages);
void RemoveLinguisticDataAssetion(std::optional<std::string_view> dictionaryIdentifier,
                                  const std::vector<std::string>* languages);

// The assertion identifier of a dictionary's language.
std::string LinguisticAssertionIdentifier(std::string_view dictionaryIdentifier, std::string_view language);
