/*
 * Copies the format to the output in one pass, replacing placeholders as it meets them and
 * returning nullopt at the first one it rejects, so a caller never gets a half-filled text.
 */
#include "consentd/Nodwell/KJFormat.h"

namespace consentd {

std::optional<std::string> kjFillFormat(const std::optional<std::string>& format,
                                        const std::vector<std::optional<std::string>>& arguments) {
  if (!format) return std::nullopt;
  const std::string& text = *format;
  std::string out;
  size_t next = 0;
  bool numbered = false;
  bool sequential = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    char c = text[i + 1];
    size_t index;
    if (c == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (c == '@') {
      sequential = true;
      index = next++;
      i += 1;
    } else if (c >= '1' && c <= '9' && i + 3 < text.size() && text[i + 2] == '$' && text[i + 3] == '@') {
      numbered = true;
      // "%2$@ of %1$@" with "3" and "10" gives "10 of 3". One digit is read, so "%10$@" is
      // rejected.
      index = static_cast<size_t>(c - '1');
      i += 3;
    } else {
      return std::nullopt;
    }
    if (numbered && sequential) return std::nullopt;
    if (index >= arguments.size()) return std::nullopt;
    // Argument text is not scanned again, so a percent sign in it stays as it is.
    if (arguments[index]) out += *arguments[index];
  }
  return out;
}

}  // namespace consentd
