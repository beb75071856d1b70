#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The few Basekit types the sign-in extension and its frameworks share:
// errors, URLs with their query items, and HTTP responses. Plain values; safe
// to use from any thread.
namespace signonplug {

struct QNError {
  std::string domain;
  int64_t code = 0;
  std::string description;
  bool operator==(const QNError&) const = default;
};

// The parts of an absolute URL ("scheme://host[:port]/path?query#fragment").
struct QNURLComponents {
  std::string scheme;
  std::string host;  // lower-cased
  std::string path;
  std::optional<std::string> percentEncodedQuery;  // absent without "?"

  // Splits `url`; nullopt when it has no scheme or no "//" authority.
  static std::optional<QNURLComponents> parse(std::string_view url);

  struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // absent for an item without "="
  };
  // The query's items in order, split at "&" and at the first "=", each name
  // and value percent-decoded. A value with a malformed escape or that is no
  // UTF-8 reads as absent; an item whose name cannot be decoded is skipped.
  std::vector<QueryItem> queryItems() const;
};

// Decodes "%XX" escapes; nullopt for a malformed escape or invalid UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

// The URL as a short text for people: the host without a leading "www."
// (the whole text when it is no URL with a host).
std::string simplifiedDisplayString(std::string_view url);

struct QNHTTPURLResponse {
  std::string url;
  int statusCode = 0;
  std::optional<std::string> httpVersion;
  std::vector<std::pair<std::string, std::string>> headerFields;
  // The value of a header field (names compare without case), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

}  // namespace signonplug
