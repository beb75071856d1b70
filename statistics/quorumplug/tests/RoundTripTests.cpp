// End to end: evalhost loads quorumplug, which sends a recipe and records to
// a real tallyrunner process over the IPC layer, in a temporary system root.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Spreadtally.pb.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/Listener.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::Value;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string json(const Value& v) { return platform::encodeJson(v).bytes; }

// False once the process has ended, also while it waits to be reaped (a
// zombie, which kill(pid, 0) still reaches); WNOWAIT leaves it unreaped.
bool running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorumplug-XXXXXX";
    fRoot = mkdtemp(pattern);
    setenv("LUMARO_ROOT", fRoot.c_str(), 1);
    fs::path bin = std::getenv("LUMARO_BIN_DIR") ? std::getenv("LUMARO_BIN_DIR") : ".";
    // The host runs from the system root, where the identity registry names it.
    fs::create_directories(fRoot / "usr/libexec");
    for (const char* name : {"evalhost", "evalhost-false", "evalhost-none"})
      fs::copy_file(bin / "evalhost", fRoot / "usr/libexec" / name);
    Value registry = platform::Dictionary{
        {"identities",
         platform::Array{
             platform::Dictionary{{"executable", "/usr/libexec/evalhost"},
                                  {"entitlements", platform::Dictionary{{"com.orvane.private.kwx-service", true}}}},
             platform::Dictionary{{"executable", "/usr/libexec/evalhost-false"},
                                  {"entitlements", platform::Dictionary{{"com.orvane.private.kwx-service", false}}}},
         }}};
    writeFile(fRoot / "etc/lumaro/identities/hosts.json", json(registry));
    fs::create_directories(fRoot / "usr/lib/lumaro/private/Sharedlore.fwk");
    fs::create_symlink(QUORUMPLUG_SHAREDLORE_LIBRARY, fRoot / "usr/lib/lumaro/private/Sharedlore.fwk/Sharedlore");
    writeFile(fRoot / "etc/lumaro/sharedlore/privacy.json",
              R"({"identifiers": {"com.orvane.obrin.vocal_GBDT": {"sigma": 0.01}, "com.orvane.obrin.vocal": {"sigma": 0.01}}})");

    fService = spawn({(bin / "tallyrunner").string()}, {"LUMARO_LOG_STDERR=0"});
    ASSERT_GT(fService, 0);
    fs::path socket = platform::ipc::Listener::socketPath("com.orvane.obrin.tallyrunner");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(socket));
  }

  void TearDown() override {
    if (fService > 0) {
      kill(fService, SIGTERM);
      waitExit(fService);
    }
    unsetenv("LUMARO_ROOT");
    std::error_code ec;
    fs::remove_all(fRoot, ec);
  }

  // A GBDT recipe over a one-split model, three records of this plug-in, one
  // of another type and one listed without an info.
  fs::path writeFixture(Value userInfo) {
    fs::path dir = fRoot / "fixture";
    Value tree = platform::Dictionary{
        {"tree_param", platform::Dictionary{{"num_nodes", "3"}}},
        {"left_children", platform::Array{1, -1, -1}},
        {"right_children", platform::Array{2, -1, -1}},
        {"split_indices", platform::Array{0, 0, 0}},
        {"split_conditions", platform::Array{1.5, -0.5, 0.5}},
        {"default_left", platform::Array{1, 0, 0}}};
    Value model = platform::Dictionary{
        {"learner", platform::Dictionary{
                        {"learner_model_param", platform::Dictionary{{"base_score", "5E-1"}, {"num_feature", "2"}}},
                        {"objective", platform::Dictionary{{"name", "binary:logistic"}}},
                        {"gradient_booster", platform::Dictionary{{"name", "gbtree"},
                                                                  {"model", platform::Dictionary{{"trees", platform::Array{tree}}}}}}}}};
    writeFile(dir / "stump.json", json(model));
    writeFile(dir / "map.txt", "a,ann\n");
    writeFile(dir / "recipe.json", json(platform::Dictionary{{"userInfo", std::move(userInfo)},
                                                            {"attachments", platform::Array{"stump.json", "map.txt"}}}));
    auto record = [](const char* type, const char* letter, double f0) {
      return Value(platform::Dictionary{{"type", type},
                                        {"info", platform::Dictionary{{"Class", letter}}},
                                        {"data", platform::Array{f0, 1.0}}});
    };
    platform::Dictionary records{{"r1", record("com.orvane.quorumplug", "A", 1.4)},
                                 {"r2", record("com.orvane.quorumplug", "B", 1.5)},
                                 {"r3", record("com.orvane.quorumplug", "D", 1.6)},
                                 {"other", record("com.orvane.other", "A", 0.0)},
                                 {"noinfo", Value(platform::Dictionary{{"type", "com.orvane.quorumplug"},
                                                                       {"data", platform::Array{1.0, 1.0}}})}};
    writeFile(dir / "records.json", json(platform::Dictionary{{"records", Value(std::move(records))}}));
    return dir;
  }

  static platform::Dictionary gbdtRecipe() {
    return {{"ModelType", "GBDT"},
            {"ModelFileName", "stump.json"},
            {"VocalClassifierMapFileName", "map.txt"},
            {"InputSplice", platform::Array{0, 1}},
            {"GBDTQuestions", platform::Array{platform::Dictionary{{"splits", platform::Dictionary{{"0", platform::Array{1.5}}}}}}},
            {"maxNorm", 10.0},
            {"normBinCount", 1000}};
  }

  // Runs a host copy; returns its exit status and the decoded result.json.
  std::pair<int, Value> runHost(const std::string& host, const fs::path& fixture) {
    fs::path out = fRoot / ("out-" + host);
    pid_t pid = spawn({(fRoot / "usr/libexec" / host).string(), QUORUMPLUG_PLUGIN, fixture.string(), out.string()},
                      {"LUMARO_LOG_STDERR=0"});
    int status = waitExit(pid);
    auto decoded = platform::decodeJson(readFile(out / "result.json"));
    return {status, decoded.value};
  }

  int openssl(const std::string& args) { return std::system(("openssl " + args + " > /dev/null 2>&1").c_str()); }

  fs::path fRoot;
  pid_t fService = -1;
};

TEST_F(RoundTripTest, EncryptedResultDecryptsWithOpenssl) {
  ASSERT_EQ(openssl("genrsa -out '" + (fRoot / "key.pem").string() + "' 2048"), 0);
  ASSERT_EQ(openssl("rsa -in '" + (fRoot / "key.pem").string() + "' -RSAPublicKey_out -outform DER -out '" +
                    (fRoot / "pub.der").string() + "'"),
            0);
  std::string der = readFile(fRoot / "pub.der");
  std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
  b64.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                             reinterpret_cast<const unsigned char*>(der.data()), static_cast<int>(der.size())));
  platform::Dictionary recipe = gbdtRecipe();
  recipe.set("PellocAggServiceKey", b64);
  auto [status, reply] = runHost("evalhost", writeFixture(recipe));
  ASSERT_EQ(status, 0) << json(reply);
  const Value& result = *reply.dictionaryValue().find("result");
  EXPECT_EQ(result.dictionaryValue().find("NumberTrainingRecords")->int64Value(), 3);
  EXPECT_FALSE(result.dictionaryValue().contains("ModelDeltas"));
  EXPECT_FALSE(result.dictionaryValue().contains("ModelDeltasNoisy"));

  spreadtally::KWXEncryptedData encrypted;
  ASSERT_TRUE(encrypted.ParseFromString(readFile(fRoot / "out-evalhost/result.bin")));
  EXPECT_EQ(encrypted.version(), 1u);
  EXPECT_EQ(encrypted.algorithm(), "AES/CBC/PKCS5Padding");
  writeFile(fRoot / "ek.bin", encrypted.encryptedkey());
  writeFile(fRoot / "ct.bin", encrypted.data());
  ASSERT_EQ(openssl("pkeyutl -decrypt -inkey '" + (fRoot / "key.pem").string() +
                    "' -pkeyopt rsa_padding_mode:none -in '" + (fRoot / "ek.bin").string() + "' -out '" +
                    (fRoot / "block.bin").string() + "'"),
            0);
  std::string block = readFile(fRoot / "block.bin");
  ASSERT_EQ(block.size(), 256u);
  EXPECT_EQ(block.substr(0, 240), std::string(240, '\0'));
  std::string hex;
  char digits[3];
  for (unsigned char c : block.substr(240)) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  ASSERT_EQ(openssl("enc -d -aes-128-cbc -K " + hex + " -iv 00000000000000000000000000000000 -in '" +
                    (fRoot / "ct.bin").string() + "' -out '" + (fRoot / "plain.bin").string() + "'"),
            0);
  spreadtally::KWXZMTNoisable noisable;
  ASSERT_TRUE(noisable.ParseFromString(readFile(fRoot / "plain.bin")));
  EXPECT_EQ(noisable.weight(), 1.0);
  std::vector<double> expected;
  for (const Value& layer : result.dictionaryValue().find("$local_only.VocalClassiferModelUpdate")->arrayValue())
    for (const Value& v : layer.arrayValue()) expected.push_back(v.doubleValue());
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(std::vector<double>(noisable.data().begin(), noisable.data().end()), expected);
}

TEST_F(RoundTripTest, ClientsWithoutTheEntitlementAreRefused) {
  fs::path fixture = writeFixture(gbdtRecipe());
  for (const char* host : {"evalhost-false", "evalhost-none"}) {
    SCOPED_TRACE(host);
    auto [status, reply] = runHost(host, fixture);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(reply.dictionaryValue().find("result")->isNull());
    const Value* error = reply.dictionaryValue().find("error");
    ASSERT_TRUE(error && error->isDictionary()) << json(reply);
    EXPECT_EQ(error->dictionaryValue().find("domain")->stringValue(), "com.lumaro.zyphlink");
  }
  // The entitled host is served by the same service.
  EXPECT_EQ(runHost("evalhost", fixture).first, 0);
}

TEST_F(RoundTripTest, ServiceErrorsReachTheHostWithoutTheDictionary) {
  platform::Dictionary recipe = gbdtRecipe();
  recipe.remove("maxNorm");
  auto [status, reply] = runHost("evalhost", writeFixture(recipe));
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(reply.dictionaryValue().find("result")->isNull());
  const Value* error = reply.dictionaryValue().find("error");
  ASSERT_TRUE(error && error->isDictionary());
  EXPECT_EQ(error->dictionaryValue().find("domain")->stringValue(), "RLD Obrin Evaluator");
  EXPECT_EQ(error->dictionaryValue().find("code")->int64Value(), 0);
  EXPECT_EQ(error->dictionaryValue().find("description")->stringValue(),
            "Missing required parameters: maxNorm, normBinCount");
  EXPECT_FALSE(fs::exists(fRoot / "out-evalhost/result.bin"));
}

TEST_F(RoundTripTest, RecipesOfTheWrongShapeGetTheErrorAndTheServiceGoesOn) {
  platform::Dictionary mistyped = gbdtRecipe();
  mistyped.set("maxNorm", "x");
  const struct {
    const char* name;
    Value recipe;
    std::string description;
  } cases[] = {
      {"array", platform::Array{1, 2}, "Recipe is not a dictionary"},
      {"string", Value("GBDT"), "Recipe is not a dictionary"},
      {"number", Value(3), "Recipe is not a dictionary"},
      {"maxNorm a string", Value(mistyped), "Recipe value of maxNorm is not a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [status, reply] = runHost("evalhost", writeFixture(c.recipe));
    EXPECT_EQ(status, 1);
    const Value* error = reply.dictionaryValue().find("error");
    ASSERT_TRUE(error && error->isDictionary()) << json(reply);
    EXPECT_EQ(error->dictionaryValue().find("domain")->stringValue(), "RLD Obrin Evaluator");
    EXPECT_EQ(error->dictionaryValue().find("code")->int64Value(), 0);
    EXPECT_EQ(error->dictionaryValue().find("description")->stringValue(), c.description);
  }
  EXPECT_EQ(runHost("evalhost", writeFixture(gbdtRecipe())).first, 0);
  EXPECT_TRUE(running(fService));
}

}  // namespace
