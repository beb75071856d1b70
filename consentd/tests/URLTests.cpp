// URLs and host matching, which decide where credentials may go.

#include <gtest/gtest.h>

#include "consentd/Credmesh/RYAuthenticationController.h"
#include "consentd/Mercuvo/URL.h"
#include "consentd/Nodwell/KJError.h"

namespace consentd {
namespace {

TEST(URLTest, Parse) {
  struct Case {
    const char* text;
    bool valid;
    const char* scheme;
    const char* host;
    std::optional<uint16_t> port;
    const char* pathAndQuery;
  };
  std::vector<Case> cases = {
      {"https://example.com", true, "https", "example.com", std::nullopt, "/"},
      {"HTTPS://Example.COM:8443/a/b?x=1#frag", true, "https", "example.com", 8443, "/a/b?x=1"},
      {"https://trusted.test@evil.test/p", true, "https", "evil.test", std::nullopt, "/p"},
      {"https://[::1]:9000/x", true, "https", "::1", 9000, "/x"},
      {"http://127.0.0.1:1/", true, "http", "127.0.0.1", 1, "/"},
      {"mailto:someone@example.com", true, "mailto", "", std::nullopt, "/someone@example.com"},
      {"https://", false, "", "", std::nullopt, ""},
      {"https:/example.com", false, "", "", std::nullopt, ""},
      {"https://example.com:0/", false, "", "", std::nullopt, ""},
      {"https://example.com:65536/", false, "", "", std::nullopt, ""},
      {"https://example.com:12a/", false, "", "", std::nullopt, ""},
      {"https://exa mple.com/", false, "", "", std::nullopt, ""},
      {" https://example.com/", false, "", "", std::nullopt, ""},
      {"https://example.com/\r\nX: y", false, "", "", std::nullopt, ""},
      {"example.com/path", false, "", "", std::nullopt, ""},
      {"", false, "", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<URL> url = URL::parse(c.text);
    ASSERT_EQ(url.has_value(), c.valid);
    if (!url) continue;
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->pathAndQuery(), c.pathAndQuery);
  }
  EXPECT_EQ(URL::parse("https://h/p?secret=1#f")->withoutQuery(), "https://h/p");
}

TEST(URLTest, SecureFormAndHostMatching) {
  EXPECT_EQ(URL::parse("http://example.com:80/a?b")->secureURL().absoluteString(), "https://example.com:80/a?b");
  EXPECT_EQ(URL::parse("https://example.com/")->secureURL().absoluteString(), "https://example.com/");
  EXPECT_EQ(URL::parse("ftp://example.com/")->secureURL().scheme(), "ftp");

  struct Case {
    const char* host;
    const char* pattern;
    bool matches;
  };
  std::vector<Case> cases = {
      {"store.orvane.test", ".orvane.test", true},
      {"orvane.test", ".orvane.test", true},
      {"a.b.orvane.test", ".ORVANE.test", true},
      {"evilorvane.test", ".orvane.test", false},
      {"orvane.test.evil", ".orvane.test", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.10", "127.0.0.1", false},
      {"sub.example.com", "example.com", false},
      {"", ".orvane.test", false},
      {"x", ".", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " ~ " + c.pattern);
    EXPECT_EQ(hostMatches(c.host, c.pattern), c.matches);
  }
}

TEST(KJErrorTest, DictionaryFormRoundTrips) {
  KJError error(0, "User error", "Authentication failed", KJError(kRYErrorUserCancelled, "Cancelled", "The user cancelled"));
  std::optional<KJError> back = KJError::fromValue(error.toValue());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, error);
  ASSERT_NE(back->underlying(), nullptr);
  EXPECT_EQ(back->underlying()->code(), kRYErrorUserCancelled);
  EXPECT_EQ(error.description(),
            "com.orvane.Nodwell 0: User error: Authentication failed (underlying: com.orvane.Nodwell -7101: Cancelled: "
            "The user cancelled)");
  EXPECT_EQ(KJError::fromValue(platform::Value("text")), std::nullopt);
}

}  // namespace
}  // namespace consentd
