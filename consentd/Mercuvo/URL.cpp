#include "consentd/Mercuvo/URL.h"

#include <algorithm>
#include <cctype>

namespace consentd {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
  if (text.empty() || text.size() > 8192) return std::nullopt;
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = text[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  URL url;
  url.fText = std::string(text);
  url.fScheme = lower(text.substr(0, colon));
  url.fText.replace(0, colon, url.fScheme);
  std::string_view rest = text.substr(colon + 1);
  bool web = url.fScheme == "http" || url.fScheme == "https";
  if (rest.substr(0, 2) != "//") {
    if (web) return std::nullopt;
    url.fPathStart = colon + 1;
    return url;
  }
  size_t authorityStart = colon + 3;
  size_t authorityEnd = url.fText.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.fText.size();
  std::string_view authority = std::string_view(url.fText).substr(authorityStart, authorityEnd - authorityStart);
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  std::string_view hostPart = authority;
  std::string_view portPart;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    hostPart = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      portPart = after.substr(1);
    }
  } else if (size_t portColon = authority.rfind(':'); portColon != std::string_view::npos) {
    hostPart = authority.substr(0, portColon);
    portPart = authority.substr(portColon + 1);
  }
  if (!portPart.empty()) {
    if (portPart.size() > 5) return std::nullopt;
    uint32_t port = 0;
    for (char c : portPart) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      port = port * 10 + static_cast<uint32_t>(c - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    url.fPort = static_cast<uint16_t>(port);
  }
  if (web && hostPart.empty()) return std::nullopt;
  url.fHost = lower(hostPart);
  url.fPathStart = authorityEnd;
  return url;
}

std::string URL::pathAndQuery() const {
  std::string path = fText.substr(fPathStart);
  if (size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
  if (!path.empty() && path[0] == '/') return path;
  std::string rooted(1, '/');
  rooted.append(path);
  return rooted;
}

std::string URL::withoutQuery() const {
  size_t cut = fText.find_first_of("?#", fPathStart);
  return cut == std::string::npos ? fText : fText.substr(0, cut);
}

URL URL::secureURL() const {
  if (fScheme != "http") return *this;
  return *parse("https" + fText.substr(4));
}

bool hostMatches(std::string_view host, std::string_view pattern) {
  std::string h = lower(host);
  std::string p = lower(pattern);
  if (h.empty() || p.empty()) return false;
  if (p[0] != '.') return h == p;
  std::string_view domain = std::string_view(p).substr(1);
  if (domain.empty()) return false;
  if (h == domain) return true;
  return h.size() > p.size() && h.compare(h.size() - p.size(), p.size(), p) == 0;
}

}  // namespace consentd
