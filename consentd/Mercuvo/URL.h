#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace consentd {

// An absolute URL, "scheme://[user@]host[:port][/path][?query][#fragment]"
// or, for schemes without an authority, "scheme:rest". Plain copyable data;
// any thread.
class URL {
 public:
  // The URL of an absolute text, or nullopt when the text is no URL: no
  // scheme, an http(s) URL without host, a bad port, or spaces and control
  // characters anywhere.
  static std::optional<URL> parse(std::string_view text);

  const std::string& absoluteString() const { return fText; }
  // Lower-cased.
  const std::string& scheme() const { return fScheme; }
  // Lower-cased, without brackets for IPv6 literals; "" when there is none.
  const std::string& host() const { return fHost; }
  // The explicit port, or nullopt.
  std::optional<uint16_t> port() const { return fPort; }
  // The path with query ("/a/b?x=1"), "/" when empty. For logs and servers.
  std::string pathAndQuery() const;
  // The URL without its query and fragment (what logs may show).
  std::string withoutQuery() const;

  bool isHTTPS() const { return fScheme == "https"; }

  // The Nodwell framework's secure form: an "http" URL becomes "https" with
  // the same rest; any other URL is returned as it is.
  URL secureURL() const;

  bool operator==(const URL& other) const { return fText == other.fText; }

 private:
  std::string fText;
  std::string fScheme;
  std::string fHost;
  std::optional<uint16_t> fPort;
  size_t fPathStart = 0;  // offset of the path in fText (its size when none)
};

// True when `host` is named by `pattern`: an exact host, or ".example.com"
// for example.com and every host below it. Case-insensitive.
bool hostMatches(std::string_view host, std::string_view pattern);

}  // namespace consentd
