#include "extensions/signonplug/Platform/Basekit.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Text.h"

namespace signonplug {

namespace {
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<QNURLComponents> QNURLComponents::parse(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  QNURLComponents parts;
  parts.scheme = lower(url.substr(0, colon));
  if (!std::all_of(parts.scheme.begin(), parts.scheme.end(),
                   [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
    return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    parts.percentEncodedQuery = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) parts.path = std::string(rest.substr(slash));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    parts.host = lower(authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1));
  } else {
    parts.host = lower(authority.substr(0, authority.find(':')));
  }
  return parts;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexDigit(text[i + 1]);
    const int low = hexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (!platform::isValidUtf8(out)) return std::nullopt;
  return out;
}

std::vector<QNURLComponents::QueryItem> QNURLComponents::queryItems() const {
  std::vector<QueryItem> items;
  if (!percentEncodedQuery) return items;
  std::string_view query = *percentEncodedQuery;
  while (true) {
    const size_t amp = query.find('&');
    std::string_view item = query.substr(0, amp);
    const size_t equals = item.find('=');
    if (auto name = percentDecode(item.substr(0, equals))) {
      QueryItem entry{std::move(*name), std::nullopt};
      if (equals != std::string_view::npos) entry.value = percentDecode(item.substr(equals + 1));
      items.push_back(std::move(entry));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return items;
}

std::string simplifiedDisplayString(std::string_view url) {
  auto parts = QNURLComponents::parse(url);
  if (!parts || parts->host.empty()) return std::string(url);
  std::string_view host = parts->host;
  if (host.substr(0, 4) == "www.") host.remove_prefix(4);
  return std::string(host);
}

std::optional<std::string> QNHTTPURLResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headerFields)
    if (lower(key) == lower(name)) return value;
  return std::nullopt;
}

}  // namespace signonplug
