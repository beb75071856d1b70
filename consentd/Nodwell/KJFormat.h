#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace consentd {

// Fills a localized format with text arguments by the system's own
// placeholder substitution, never by printf: "%@" takes the next argument,
// "%1$@" .. "%9$@" a numbered one, and "%%" is a percent sign. A missing
// argument (nullopt) fills in as the empty text.
//
// The format comes from outside the daemon (a strings table), so it is
// checked: any other conversion, a placeholder beyond the arguments given,
// or a mix of numbered and unnumbered placeholders gives nullopt, as does a
// missing format. Safe from any thread.
std::optional<std::string> kjFillFormat(const std::optional<std::string>& format,
                                        const std::vector<std::optional<std::string>>& arguments);

}  // namespace consentd
