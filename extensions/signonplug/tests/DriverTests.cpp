// End to end: the driver loads the extension module through the extension
// host and feeds it requests; the page's JSON is checked with jq.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/ValueCodec.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string quoted(const fs::path& path) {
  std::string out(1, '\'');
  out += path.string();
  out += '\'';
  return out;
}

class SignonplugDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "signonplug-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    fDir = pattern;
  }
  void TearDown() override { fs::remove_all(fDir); }

  // Runs the driver with the scenario; returns one decoded line per request.
  std::vector<Value> run(const std::string& scenario) {
    writeFile(fDir / "scenario.json", scenario);
    const std::string command = "env LUMARO_LOG_FILE=" + quoted(fDir / "log") +
                                " LUMARO_LOG_PRIVATE=1 LUMARO_LOG_DEBUG=1 LUMARO_LOG_STDERR=0 " SIGNONPLUG_DRIVER " " +
                                SIGNONPLUG_MODULE " " + quoted(fDir / "scenario.json") + " > " +
                                quoted(fDir / "out") + " 2> " + quoted(fDir / "err");
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(fDir / "err");
    std::vector<Value> lines;
    std::istringstream out(readFile(fDir / "out"));
    for (std::string line; std::getline(out, line);) {
      auto decoded = platform::decodeJson(line);
      EXPECT_TRUE(decoded.ok()) << line;
      lines.push_back(decoded.value);
    }
    return lines;
  }

  // Runs jq with the filter over the JSON embedded in the page.
  std::string jq(const std::string& page, const std::string& filter) {
    const std::string start = "const credmeshData = ";
    const size_t from = page.find(start);
    const size_t to = page.find(";\n", from);
    if (from == std::string::npos || to == std::string::npos) return "<no data in page>";
    writeFile(fDir / "data.json", page.substr(from + start.size(), to - from - start.size()));
    writeFile(fDir / "filter.jq", filter);
    const std::string command = "jq -e -c -f " + quoted(fDir / "filter.jq") + " " + quoted(fDir / "data.json") +
                                " > " + quoted(fDir / "jq.out") + " 2>&1";
    const int status = std::system(command.c_str());
    std::string result = readFile(fDir / "jq.out");
    if (!result.empty() && result.back() == '\n') result.pop_back();
    return status == 0 ? result : "<jq failed: " + result + ">";
  }

  fs::path fDir;
};

constexpr const char* kScript = R"("script": {
  "credential": {"identityToken": "eyJ.secret-id-token.sig", "authorizationCode": "c0de-s3cret",
                 "email": "ada@example.net", "givenName": "Ada"},
  "primaryApplications": {"com.example.web": {"client_id": "com.example.app", "client_name": "Example"}}})";

std::string request(const std::string& query, const char* origin = "https://example.net") {
  std::string entry = R"({"url": "https://auth.orvane.com/authorize?client_id=com.example.web&redirect_uri=https%3A%2F%2Fexample.net%2Fcb&response_type=code)" +
                      query + R"(", "caller": "com.orvane.browser")";
  if (origin) entry += std::string(R"(, "initiatorOrigin": ")") + origin + "\"";
  return entry + "}";
}

}  // namespace

TEST_F(SignonplugDriver, PagesCarryTheResultAndNothingBreaksOutOfTheScript) {
  const auto lines = run(std::string("{") + kScript + R"(, "requests": [)" +
                         request("&scope=email+name&response_mode=web_message&state=s-1&frame_id=f") + "," +
                         request("&state=%3C%2Fscript%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E") + "," +
                         request("&originURL=https%3A%2F%2Forvane.com", nullptr) + "]}");
  ASSERT_EQ(lines.size(), 3u);

  const Value& first = lines[0];
  EXPECT_EQ(first["ending"].stringValue(), "httpResponse");
  EXPECT_EQ(first["endings"].int64Value(), 1);
  EXPECT_EQ(first["status"].int64Value(), 200);
  EXPECT_EQ(first["contentType"].stringValue(), "text/html; charset=utf-8");
  EXPECT_EQ(first["requestedScopes"], Value(platform::Array{"email", "name"}));
  const std::string page = first["body"].stringValue();
  EXPECT_EQ(jq(page, ".event"), "\"SignwayTakeoverDidComplete\"");
  EXPECT_EQ(jq(page, ".authorization"), R"({"id_token":"eyJ.secret-id-token.sig","grant_code":"c0de-s3cret","state":"s-1"})");
  EXPECT_EQ(jq(page, ".user"), R"({"email":"ada@example.net","name":{"firstName":"Ada","lastName":""}})");
  EXPECT_EQ(jq(page, "[.response_mode, .redirect_uri]"), R"(["web_message","https://example.net/cb"])");

  const std::string hostile = lines[1]["body"].stringValue();
  EXPECT_EQ(hostile.find("</script><script>"), std::string::npos);
  EXPECT_EQ(jq(hostile, ".authorization.state"), R"("</script><script>alert(1)</script>")");

  // An origin that only the query names is not trusted: the request is not handled.
  EXPECT_EQ(lines[2]["ending"].stringValue(), "doNotHandle");

  // Neither token nor code reaches the log, even with private data shown.
  const std::string log = readFile(fDir / "log");
  EXPECT_NE(log.find("Authorization Succeded with credential"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret-id-token"), std::string::npos);
  EXPECT_EQ(log.find("c0de-s3cret"), std::string::npos);
}

TEST_F(SignonplugDriver, ErrorsAndCancellationsEndTheRequest) {
  const auto lines = run(R"({"script": {"authorizationError": {"code": -7101}}, "requests": [)" + request("") + "," +
                         request("", "https://signin.orvane.com") + "]}");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["ending"].stringValue(), "cancel");
  EXPECT_EQ(lines[1]["ending"].stringValue(), "error");
  EXPECT_EQ(lines[1]["errorCode"].int64Value(), -7101);
  EXPECT_TRUE(lines[1]["firstParty"].boolValue());

  const auto noTemplate = run(R"({"script": {"template": null}, "requests": [)" + request("") + "]}");
  ASSERT_EQ(noTemplate.size(), 1u);
  EXPECT_EQ(noTemplate[0]["errorCode"].int64Value(), -7029);
}

TEST_F(SignonplugDriver, TheShippedModuleHasNoTestMode) {
  // Asked to cycle through test apps, it still names the web service's own app.
  const auto lines = run(std::string("{") + kScript + R"(, "requests": [)" + request("") + "]}");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["proxiedClientBundleID"].stringValue(), "com.example.app");
  std::string script = kScript;
  script.insert(script.rfind('}'), R"(, "autocycleApps": 1)");
  const auto cycled = run("{" + script + R"(, "requests": [)" + request("") + "]}");
  ASSERT_EQ(cycled.size(), 1u);
  EXPECT_EQ(cycled[0]["ending"].stringValue(), "httpResponse");
  EXPECT_EQ(cycled[0]["proxiedClientBundleID"].stringValue(), "com.example.app");
}
