// End to end: evalhost loads quorumplug, which sends a recipe and records to
// a real tallyrunner process over the IPC layer, in a temporary system root.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

#include "Spreadtally.pb.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/Listener.h"

// POSIX leaves this declaration to the program; spawn reads the inherited environment through it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::Value;

// A file that cannot be opened reads as an empty string, so a missing output shows up in the
// caller's parse or size check.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates missing parent folders and replaces what the file held before, so tests can rewrite a
// fixture in place.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string json(const Value& v) { return platform::encodeJson(v).bytes; }

// False once the process has ended, also while it waits to be reaped (a
// zombie, which kill(pid, 0) still reaches); WNOWAIT leaves it unreaped.
bool running(pid_t pid) {
  // Zeroed because WNOHANG also returns 0 when the child has not ended, and si_pid staying 0 is
  // what tells the two apart. A pid that is not an unreaped child makes waitid fail, which counts
  // as not running.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Starts args[0] and returns its pid, or -1 on failure. posix_spawn does not search PATH, so
// args[0] has to be a path. The child inherits the standard streams.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  // An extra entry replaces the inherited one of its name.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // The name keeps its "=", so an extra TMPDIR=/x replaces TMPDIR=/tmp but leaves TMP=/tmp
    // alone.
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& extra : extraEnv) replaced = replaced || extra.rfind(name, 0) == 0;
    if (!replaced) env.push_back(std::move(entry));
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv, envp;
  // The pointers refer to the strings in args and env, so neither vector may change between here
  // and posix_spawn. Both pointer lists end with a null, as exec requires.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// Blocks until the child ends and reaps it. Death by a signal is reported as in a shell, as 128
// plus its number, so SIGKILL (9) gives 137; -1 means that there was nothing to wait for.
int waitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The service's peak growth while 16 requests of 15.6 MB each arrive at
// once (README, Limits), with a margin for a sanitized build's redzones.
constexpr size_t kConcurrentPeakBound = size_t{1536} << 20;

// Gives every test a temporary system root and a service process of its own. A test writes a
// fixture folder, runs a copy of evalhost on it and reads the report from the output folder. As
// the service is not shared, its peak memory, log and temporary folder reflect that one test.
class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorumplug-XXXXXX";
    fRoot = mkdtemp(pattern);
    // Set in this process, so that socketPath below uses the new root and the spawned service and
    // hosts inherit it.
    setenv("LUMARO_ROOT", fRoot.c_str(), 1);
    fs::path bin = std::getenv("LUMARO_BIN_DIR") ? std::getenv("LUMARO_BIN_DIR") : ".";
    // The host runs from the system root, where the identity registry names it.
    fs::create_directories(fRoot / "usr/libexec");
    // Three copies of one program: the registry grants the entitlement by executable path, so the
    // copy's name decides what a host may do. evalhost-none is left out of the registry below on
    // purpose.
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
    // A link and not a copy, which lets a test point it at another library before the first
    // request.
    fs::create_symlink(QUORUMPLUG_SHAREDLORE_LIBRARY, fRoot / "usr/lib/lumaro/private/Sharedlore.fwk/Sharedlore");
    writeFile(fRoot / "etc/lumaro/sharedlore/privacy.json",
              R"({"identifiers": {"com.orvane.obrin.vocal_GBDT": {"sigma": 0.01}, "com.orvane.obrin.vocal": {"sigma": 0.01}}})");

    // The service's own temporary directory: compiled models go there.
    fs::create_directories(fRoot / "tmp");
    // A sanitized build keeps freed memory aside; little of it, so that the
    // service's peak memory shows what it holds.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The log file and TMPDIR lie inside the root because tests read the log's size and check that
    // the folder is empty again. The quarantine setting follows the inherited ASAN_OPTIONS, since
    // the last mention of an option wins.
    fService = spawn({(bin / "tallyrunner").string()},
                     {"LUMARO_LOG_STDERR=0", "LUMARO_LOG_FILE=" + (fRoot / "service.log").string(),
                      "TMPDIR=" + (fRoot / "tmp").string(),
                      std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=16"});
    // A fatal failure here skips the test body, but TearDown still runs, with fService at -1.
    ASSERT_GT(fService, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // The service runs under an address-space limit, as on a device; a
    // sanitized build reserves far more address space than it uses.
    struct rlimit limit = {size_t{4} << 30, size_t{4} << 30};
    // The limit is set on the process already started, so it governs what the service maps from
    // here on: 4 GiB, soft and hard.
    ASSERT_EQ(prlimit(fService, RLIMIT_AS, &limit, nullptr), 0);
#endif
    // The socket's appearance is the sign that the service is ready. A service that dies early is
    // noticed when the 30 seconds are over.
    fs::path socket = platform::ipc::Listener::socketPath("com.orvane.obrin.tallyrunner");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop also ends at the deadline, so the file is tested once more.
    ASSERT_TRUE(fs::exists(socket));
  }

  void TearDown() override {
    // The guard matters: kill with pid -1 would signal every process this user may signal. The
    // service is reaped before its root is deleted, so it cannot write there afterwards.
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
    // Every call writes to this one folder, so a path kept from an earlier call then names the
    // latest recipe.
    fs::path dir = fRoot / "fixture";
    // Node 0 splits feature 0 at 1.5, and its children 1 and 2 are leaves, marked by child index
    // -1. For a leaf, split_conditions holds its value: an input of 1.4 is below the split and
    // ends at -0.5, while 1.5 and 1.6 end at 0.5.
    Value tree = platform::Dictionary{
        {"tree_param", platform::Dictionary{{"num_nodes", "3"}}},
        {"left_children", platform::Array{1, -1, -1}},
        {"right_children", platform::Array{2, -1, -1}},
        {"split_indices", platform::Array{0, 0, 0}},
        {"split_conditions", platform::Array{1.5, -0.5, 0.5}},
        {"default_left", platform::Array{1, 0, 0}}};
    // The numbers in learner_model_param are strings because XGBoost's JSON models write them that
    // way.
    Value model = platform::Dictionary{
        {"learner", platform::Dictionary{
                        {"learner_model_param", platform::Dictionary{{"base_score", "5E-1"}, {"num_feature", "2"}}},
                        {"objective", platform::Dictionary{{"name", "binary:logistic"}}},
                        {"gradient_booster", platform::Dictionary{{"name", "gbtree"},
                                                                  {"model", platform::Dictionary{{"trees", platform::Array{tree}}}}}}}}};
    writeFile(dir / "stump.json", json(model));
    // A mapping line is a class letter, a comma and a name in lower case.
    writeFile(dir / "map.txt", "a,ann\n");
    writeFile(dir / "recipe.json", json(platform::Dictionary{{"userInfo", std::move(userInfo)},
                                                            {"attachments", platform::Array{"stump.json", "map.txt"}}}));
    auto record = [](const char* type, const char* letter, double f0) {
      return Value(platform::Dictionary{{"type", type},
                                        {"info", platform::Dictionary{{"Class", letter}}},
                                        {"data", platform::Array{f0, 1.0}}});
    };
    // The first features lie below, on and above the split at 1.5. The last two records must not
    // be trained on, one for its type and one for its missing info, which leaves three.
    platform::Dictionary records{{"r1", record("com.orvane.quorumplug", "A", 1.4)},
                                 {"r2", record("com.orvane.quorumplug", "B", 1.5)},
                                 {"r3", record("com.orvane.quorumplug", "D", 1.6)},
                                 {"other", record("com.orvane.other", "A", 0.0)},
                                 {"noinfo", Value(platform::Dictionary{{"type", "com.orvane.quorumplug"},
                                                                       {"data", platform::Array{1.0, 1.0}}})}};
    writeFile(dir / "records.json", json(platform::Dictionary{{"records", Value(std::move(records))}}));
    return dir;
  }

  // The valid recipe that the tests start from, changing or removing single keys. InputSplice 0, 1
  // spans the two floats of a record, and the question uses the model's own split, feature "0" at
  // 1.5.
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
    // The folder is not cleared between runs of one host, so a result.bin from an earlier run
    // would remain. A test that expects none has to make that run its first.
    fs::path out = fRoot / ("out-" + host);
    pid_t pid = spawn({(fRoot / "usr/libexec" / host).string(), QUORUMPLUG_PLUGIN, fixture.string(), out.string()},
                      {"LUMARO_LOG_STDERR=0"});
    // This wait has no bound; requests that might hang go through runHostBounded.
    int status = waitExit(pid);
    auto decoded = platform::decodeJson(readFile(out / "result.json"));
    return {status, decoded.value};
  }

  // Runs the entitled host on a fixture; a host that has no answer within
  // the bound (generous: a loaded machine runs the largest requests here in
  // a few minutes) is killed and reported as -1 (a hang, not a slow answer).
  int runHostBounded(const fs::path& fixture, Value* reply = nullptr) {
    fs::path out = fRoot / "out-bounded";
    // Cleared first, so that a host that writes nothing cannot pass off an earlier report as its
    // own.
    fs::remove_all(out);
    pid_t pid = spawn({(fRoot / "usr/libexec/evalhost").string(), QUORUMPLUG_PLUGIN, fixture.string(), out.string()},
                      {"LUMARO_LOG_STDERR=0"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    int status = 0;
    // With WNOHANG, 0 means still running. The loop ends when waitpid returns the pid, with status
    // filled in.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        // The killed host is still reaped, so that it does not stay a zombie. The reply is left
        // untouched in this case.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (reply) *reply = platform::decodeJson(readFile(out / "result.json")).value;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // A fixture of the given recipe, extra files and records (name -> record);
  // the recipe's attachments are the files' names.
  fs::path writeFixtureWith(const std::string& name, Value userInfo, const std::vector<std::pair<std::string, std::string>>& files,
                            platform::Dictionary records) {
    // A name of its own gives a fixture its own folder, and so attachment paths that the service
    // has not seen before. Loops add a counter to the name for this.
    fs::path dir = fRoot / name;
    platform::Array attachments;
    // The bytes are written as given, so a file may be malformed on purpose. The attachments keep
    // the order of the files.
    for (const auto& [file, bytes] : files) {
      writeFile(dir / file, bytes);
      attachments.push_back(file);
    }
    writeFile(dir / "recipe.json", json(platform::Dictionary{{"userInfo", std::move(userInfo)},
                                                            {"attachments", std::move(attachments)}}));
    writeFile(dir / "records.json", json(platform::Dictionary{{"records", Value(std::move(records))}}));
    return dir;
  }

  static Value record(const char* letter, platform::Array data, const char* type = "com.orvane.quorumplug") {
    return platform::Dictionary{{"type", type}, {"info", platform::Dictionary{{"Class", letter}}}, {"data", std::move(data)}};
  }

  // A network description with every weight and bias written as `number`.
  static std::string networkText(size_t inputSize, const std::vector<std::pair<std::string, size_t>>& layers,
                                 const std::string& number = "0.01") {
    // Built as text and not through Value, because the spelling of the number sets the file size:
    // "0.001" and its comma take 6 bytes a parameter.
    std::string out = R"({"format": "neurolith.net", "inputSize": )" + std::to_string(inputSize) + R"(, "layers": [)";
    // A layer takes the outputs of the one before it as inputs and has outputs times inputs
    // weights plus one bias an output. With 2 inputs and a layer of 6 that is 12 + 6 = 18
    // parameters.
    size_t inputs = inputSize;
    for (size_t l = 0; l < layers.size(); ++l) {
      const auto& [name, outputs] = layers[l];
      auto numbers = [&](size_t n) {
        std::string text;
        // Space for the digits and a comma for each number, since the largest lists hold 4 million
        // of them.
        text.reserve(n * (number.size() + 1));
        for (size_t k = 0; k < n; ++k) (text += k ? "," : "") += number;
        return text;
      };
      out += (l ? ", " : "") + std::string(R"({"name": ")") + name + R"(", "outputs": )" + std::to_string(outputs) +
             R"(, "activation": "relu", "weights": [)" + numbers(outputs * inputs) + R"(], "biases": [)" +
             numbers(outputs) + "]}";
      inputs = outputs;
    }
    return out + "]}";
  }

  // The good recipe, answered by the same service.
  void expectServiceStillAnswers() {
    // Writes the shared fixture folder anew, so what a test left there does not matter. The
    // bounded run turns a hung service into a failure, and as nothing restarts the service,
    // success means that the original process survived.
    EXPECT_EQ(runHostBounded(writeFixture(gbdtRecipe())), 0);
    EXPECT_TRUE(running(fService));
  }

  std::pair<int, size_t> runTreeModel(const std::string& name, const std::string& model, Value* reply);

  // The service's peak resident memory in bytes.
  size_t servicePeakBytes() const {
    // VmHWM is the kernel's high-water mark of resident memory, given in kB. It does not fall when
    // memory is freed, so tests read it before and after a request and compare; a request that
    // stays below the earlier peak shows a growth of 0.
    std::ifstream in("/proc/" + std::to_string(fService) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      // substr(6) drops "VmHWM:"; stoull skips the blanks before the number and stops at " kB".
      if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    // Reached when the process is gone or the line is absent.
    return 0;
  }

  // The command goes through a shell, so callers put paths in single quotes. The output is
  // discarded, and 0 means success.
  int openssl(const std::string& args) { return std::system(("openssl " + args + " > /dev/null 2>&1").c_str()); }

  fs::path fRoot;
  pid_t fService = -1;
};

TEST_F(RoundTripTest, EncryptedResultDecryptsWithOpenssl) {
  ASSERT_EQ(openssl("genrsa -out '" + (fRoot / "key.pem").string() + "' 2048"), 0);
  // -RSAPublicKey_out writes the bare PKCS#1 key, a modulus and an exponent, without the algorithm
  // wrapper of -pubout.
  ASSERT_EQ(openssl("rsa -in '" + (fRoot / "key.pem").string() + "' -RSAPublicKey_out -outform DER -out '" +
                    (fRoot / "pub.der").string() + "'"),
            0);
  std::string der = readFile(fRoot / "pub.der");
  // EVP_EncodeBlock writes 4 characters for every 3 bytes begun, then a NUL. A key of 270 bytes
  // needs 4 * 90 + 1 = 361, and the resize to the returned 360 drops the NUL, which must not end
  // up in the recipe.
  std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
  b64.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                             reinterpret_cast<const unsigned char*>(der.data()), static_cast<int>(der.size())));
  platform::Dictionary recipe = gbdtRecipe();
  recipe.set("PellocAggServiceKey", b64);
  auto [status, reply] = runHost("evalhost", writeFixture(recipe));
  ASSERT_EQ(status, 0) << json(reply);
  const Value& result = *reply.dictionaryValue().find("result");
  // r1, r2 and r3 count; the record of another type and the one without an info do not.
  EXPECT_EQ(result.dictionaryValue().find("NumberTrainingRecords")->int64Value(), 3);
  // With the service key in the recipe, neither of these two keys may appear in the reply.
  EXPECT_FALSE(result.dictionaryValue().contains("ModelDeltas"));
  EXPECT_FALSE(result.dictionaryValue().contains("ModelDeltasNoisy"));

  spreadtally::KWXEncryptedData encrypted;
  ASSERT_TRUE(encrypted.ParseFromString(readFile(fRoot / "out-evalhost/result.bin")));
  EXPECT_EQ(encrypted.version(), 1u);
  EXPECT_EQ(encrypted.algorithm(), "AES/CBC/PKCS5Padding");
  writeFile(fRoot / "ek.bin", encrypted.encryptedkey());
  writeFile(fRoot / "ct.bin", encrypted.data());
  // Without padding removal, decryption returns the whole RSA block, as long as the 2048-bit
  // modulus: 256 bytes. The 16-byte AES key is its tail, after 240 zero bytes, and the checks
  // below pin that layout.
  ASSERT_EQ(openssl("pkeyutl -decrypt -inkey '" + (fRoot / "key.pem").string() +
                    "' -pkeyopt rsa_padding_mode:none -in '" + (fRoot / "ek.bin").string() + "' -out '" +
                    (fRoot / "block.bin").string() + "'"),
            0);
  std::string block = readFile(fRoot / "block.bin");
  ASSERT_EQ(block.size(), 256u);
  EXPECT_EQ(block.substr(0, 240), std::string(240, '\0'));
  std::string hex;
  char digits[3];
  // Taken as unsigned char, because a negative char would be widened and print as ffffff80 and not
  // as 80. digits holds two hex digits and the NUL.
  for (unsigned char c : block.substr(240)) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  // openssl enc checks and strips the padding by default, so a damaged ciphertext or a wrong key
  // normally gives a failing exit status here.
  ASSERT_EQ(openssl("enc -d -aes-128-cbc -K " + hex + " -iv 00000000000000000000000000000000 -in '" +
                    (fRoot / "ct.bin").string() + "' -out '" + (fRoot / "plain.bin").string() + "'"),
            0);
  spreadtally::KWXZMTNoisable noisable;
  ASSERT_TRUE(noisable.ParseFromString(readFile(fRoot / "plain.bin")));
  EXPECT_EQ(noisable.weight(), 1.0);
  std::vector<double> expected;
  // The encrypted message carries the update as one flat list, so the layers of the reply are
  // joined in order before the comparison.
  for (const Value& layer : result.dictionaryValue().find("$local_only.VocalClassiferModelUpdate")->arrayValue())
    for (const Value& v : layer.arrayValue()) expected.push_back(v.doubleValue());
  ASSERT_EQ(expected.size(), 4u);
  // Compared without a tolerance: both forms have to carry the same doubles.
  EXPECT_EQ(std::vector<double>(noisable.data().begin(), noisable.data().end()), expected);
}

TEST_F(RoundTripTest, ClientsWithoutTheEntitlementAreRefused) {
  fs::path fixture = writeFixture(gbdtRecipe());
  // One host has the entitlement set to false and the other has no registry entry, so having the
  // key is not enough; its value must be true.
  for (const char* host : {"evalhost-false", "evalhost-none"}) {
    SCOPED_TRACE(host);
    auto [status, reply] = runHost(host, fixture);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(reply.dictionaryValue().find("result")->isNull());
    const Value* error = reply.dictionaryValue().find("error");
    ASSERT_TRUE(error && error->isDictionary()) << json(reply);
    // The domain belongs to the IPC layer and not to the evaluator, which shows that the
    // connection was refused before an evaluation.
    EXPECT_EQ(error->dictionaryValue().find("domain")->stringValue(), "com.lumaro.zyphlink");
  }
  // The entitled host is served by the same service.
  EXPECT_EQ(runHost("evalhost", fixture).first, 0);
}

TEST_F(RoundTripTest, ServiceErrorsReachTheHostWithoutTheDictionary) {
  platform::Dictionary recipe = gbdtRecipe();
  // Only maxNorm is removed, yet the expected message names normBinCount too: the two parameters
  // are checked as a pair.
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
  // The first run of this host in the test's own root, so a file here could only come from the
  // failed request.
  EXPECT_FALSE(fs::exists(fRoot / "out-evalhost/result.bin"));
}

TEST_F(RoundTripTest, RecipesOfTheWrongShapeGetTheErrorAndTheServiceGoesOn) {
  platform::Dictionary mistyped = gbdtRecipe();
  // "x" cannot be read as a number. A numeric string such as "10" is accepted, as
  // MaxNormAndNormBinCountReadNumericStrings shows.
  mistyped.set("maxNorm", "x");
  // The first three cases replace the whole recipe, so the service has to test its type before it
  // looks up a key.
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

// Backprop and Neurolith recipes over a network of 2 (Backprop) or 1
// (Neurolith) inputs and 6 outputs, three records that are this plug-in's or
// another's.
TEST_F(RoundTripTest, HugeIterationCountsAreRefusedWithRecordsAndAnsweredAtOnceWithout) {
  // The iteration count is the largest 32-bit int. It is an error only where there are records to
  // train on: with records of another type the same recipe succeeds, having no work to do.
  const struct {
    const char* modelType;
    size_t inputs;
    const char* recordType;
    int status;
    std::string description;
  } cases[] = {
      {"Backprop", 2, "com.orvane.quorumplug", 1, "NumLocalIterations 2147483647 is above the limit of 10000"},
      {"Neurolith", 1, "com.orvane.quorumplug", 1, "NumLocalIterations 2147483647 is above the limit of 10000"},
      {"Backprop", 2, "com.orvane.other", 0, ""},
      {"Neurolith", 1, "com.orvane.other", 0, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.modelType) + " " + c.recordType);
    platform::Dictionary recipe = gbdtRecipe();
    recipe.set("ModelType", c.modelType);
    recipe.set("ModelFileName", "net.json");
    recipe.set("NumLocalIterations", 2147483647);
    // Names the network's single layer, "out", as the one to train.
    recipe.set("TrainLayers", platform::Array{"out"});
    platform::Dictionary records{{"r1", record("A", {1.0, 0.5}, c.recordType)},
                                 {"r2", record("B", {0.5, 1.0}, c.recordType)},
                                 {"r3", record("C", {0.0, 1.0}, c.recordType)}};
    Value reply;
    // The network's input count differs by model type for the same InputSplice 0, 1: Backprop uses
    // both floats of a record, whereas the Neurolith network has one input.
    int status = runHostBounded(writeFixtureWith("iterations" + std::to_string(n++), recipe,
                                                 {{"net.json", networkText(c.inputs, {{"out", 6}})}, {"map.txt", "a,ann\n"}},
                                                 std::move(records)),
                                &reply);
    ASSERT_EQ(status, c.status) << json(reply);
    if (!c.description.empty()) {
      const Value* error = reply.dictionaryValue().find("error");
      ASSERT_TRUE(error && error->isDictionary()) << json(reply);
      EXPECT_EQ(error->dictionaryValue().find("description")->stringValue(), c.description);
    }
  }
  // A recipe never paid for epochs it did not run.
  EXPECT_LT(servicePeakBytes(), size_t{1} << 30);
  expectServiceStillAnswers();
}

TEST_F(RoundTripTest, AttachmentsThatAreNotRegularFilesAreAnsweredAtOnce) {
  fs::path special = fRoot / "special";
  fs::create_directories(special);
  // Opening a FIFO for reading blocks until a writer comes, and reading /dev/zero does not end, so
  // a service that treated either as a plain file would hang or fill its memory.
  ASSERT_EQ(mkfifo((special / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", special / "zero");
  const struct {
    const char* name;
    const char* model;    // a special file in place of the model, or null
    const char* mapping;  // ... of the mapping file
  } cases[] = {
      {"model a FIFO", "fifo", nullptr},
      {"model a link to /dev/zero", "zero", nullptr},
      {"mapping file a FIFO", nullptr, "fifo"},
      {"mapping file a link to /dev/zero", nullptr, "zero"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = writeFixture(gbdtRecipe());
    fs::path copy = fRoot / ("special" + std::to_string(n++));
    // The special files are put into a copy, so the shared fixture folder keeps its regular files.
    fs::copy(dir, copy, fs::copy_options::recursive);
    // Records classified by name, so that the mapping file is read.
    platform::Dictionary byName{{"type", "com.orvane.quorumplug"},
                                {"info", platform::Dictionary{{"Name", "Ann"}, {"Age", 30}}},
                                {"data", platform::Array{1.4, 1.0}}};
    writeFile(copy / "records.json", json(platform::Dictionary{{"records", platform::Dictionary{{"r1", Value(byName)}}}}));
    if (c.model) {
      // create_symlink fails on a path that exists, so the regular file goes first.
      fs::remove(copy / "stump.json");
      fs::create_symlink(special / c.model, copy / "stump.json");
    }
    if (c.mapping) {
      fs::remove(copy / "map.txt");
      fs::create_symlink(special / c.mapping, copy / "map.txt");
    }
    Value reply;
    // 1 is an answered error; a hang would come back as -1.
    ASSERT_EQ(runHostBounded(copy, &reply), 1) << json(reply);
    const Value* error = reply.dictionaryValue().find("error");
    ASSERT_TRUE(error && error->isDictionary()) << json(reply);
    // The wording is checked for model files alone. For a mapping file it is enough that an error
    // arrives.
    if (c.model) {
      EXPECT_NE(error->dictionaryValue().find("description")->stringValue().find("cannot read model file"),
                std::string::npos)
          << json(reply);
    }
  }
  expectServiceStillAnswers();
}

TEST_F(RoundTripTest, LargeNetworkFilesCompileInMemoryNearTheirSize) {
  // 4 M parameters, each written as 6 bytes: a 24 MB model whose compiled
  // copy, written as floats, loads within the network limits.
  std::string model = networkText(1000, {{"hidden", 4000}, {"out", 6}}, "0.001");
  platform::Array data(1001, Value(0.5));
  platform::Dictionary recipe = gbdtRecipe();
  recipe.set("ModelType", "Neurolith");
  recipe.set("ModelFileName", "net.json");
  // The Neurolith network has N inputs for InputSplice 0, N, so a record needs 1001 floats for
  // these 1000 inputs.
  recipe.set("InputSplice", platform::Array{0, 1000});
  recipe.set("TrainLayers", platform::Array{"out"});
  const size_t before = servicePeakBytes();
  Value reply;
  int status = runHostBounded(writeFixtureWith("large", recipe, {{"net.json", model}, {"map.txt", "a,ann\n"}},
                                               {{"r1", record("A", data)}, {"r2", record("B", data)}}),
                              &reply);
  ASSERT_EQ(status, 0) << json(reply).substr(0, 2000);
  // One entry, because TrainLayers names one layer.
  EXPECT_EQ(reply.dictionaryValue().find("result")->dictionaryValue().find("UpdatedModelIndices")->arrayValue().size(), 1u);
  const size_t growth = servicePeakBytes() - before;
  // The bound scales with the file, about 145 MB here. A general JSON tree with an object for
  // every number could exceed it.
  EXPECT_LT(growth, 6 * model.size()) << "peak grew by " << growth << " bytes for a model of " << model.size();
  // The compiled folder went with the evaluation.
  EXPECT_TRUE(fs::is_empty(fRoot / "tmp"));
  expectServiceStillAnswers();
}

TEST_F(RoundTripTest, NetworksTheReplyCannotCarryAreRefusedBeforeTraining) {
  // Backprop reports every layer that is not frozen: here "h" alone, with
  // 3 parameters an output. The reply carries 1,048,576 values in all, which
  // leaves 1,048,507 for the deltas of one layer with one training loss.
  const struct {
    size_t outputs;
    int status;
  } cases[] = {{349503, 1}, {349502, 0}};
  // Each output of "h" has 2 weights and a bias. 3 * 349503 = 1,048,509 is 2 over the limit, and 3
  // * 349502 = 1,048,506 is the largest multiple of 3 that fits, so the cases sit on either side
  // of the edge.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputs);
    platform::Dictionary recipe = gbdtRecipe();
    recipe.set("ModelType", "Backprop");
    recipe.set("ModelFileName", "net.json");
    // The ids count layers from 0, so "1" freezes "out" and leaves "h" to report.
    recipe.set("FrozenComponentIds", "1");
    Value reply;
    int status = runHostBounded(
        writeFixtureWith("reply" + std::to_string(n++), recipe,
                         {{"net.json", networkText(2, {{"h", c.outputs}, {"out", 6}}, "0")}, {"map.txt", "a,ann\n"}},
                         {{"r1", record("A", {1.0, 0.5})}, {"r2", record("B", {0.5, 1.0})}}),
        &reply);
    ASSERT_EQ(status, c.status) << json(reply).substr(0, 2000);
    if (c.status == 1) {
      EXPECT_EQ(reply.dictionaryValue().find("error")->dictionaryValue().find("description")->stringValue(),
                "Model too large for the reply: " + std::to_string(3 * c.outputs) +
                    " parameters to report, at most 1048507 fit in the reply's 1048576 values");
    } else {
      const Value& result = *reply.dictionaryValue().find("result");
      // The accepted model returns its deltas in full, with nothing cut off to make them fit.
      EXPECT_EQ(result.dictionaryValue().find("$local_only.VocalClassiferModelUpdate")->arrayValue().at(0).arrayValue().size(),
                3 * c.outputs);
    }
  }
  expectServiceStillAnswers();
}

TEST_F(RoundTripTest, RecordValuesThatAreNotFiniteFloatsAreRefusedByRecord) {
  // 1e39 is finite as a double and infinite as a float.
  Value reply;
  // JSON has no spelling for infinity, so the fixture holds 1e39, and the host's conversion to
  // float produces the infinite value that the service then sees. writeFixture is called here just
  // for its stump.json.
  int status = runHostBounded(writeFixtureWith("nonfinite", gbdtRecipe(), {{"stump.json", readFile(writeFixture(gbdtRecipe()) / "stump.json")}, {"map.txt", "a,ann\n"}},
                                               {{"r1", record("A", {1e39, 1.0})}}),
                              &reply);
  ASSERT_EQ(status, 1) << json(reply);
  // Records and values are counted from 0, so this is the first float of r1.
  EXPECT_EQ(reply.dictionaryValue().find("error")->dictionaryValue().find("description")->stringValue(),
            "Record 0: value 0 of its data is not a finite number");
  expectServiceStillAnswers();
}

// The stump model of writeFixture with its "gradient_booster" replaced.
std::string stumpWithBooster(const std::string& boosterJson) {
  return R"({"learner": {"learner_model_param": {"base_score": "5E-1", "num_feature": "2"},
             "objective": {"name": "binary:logistic"}, "gradient_booster": )" +
         boosterJson + "}}";
}

TEST_F(RoundTripTest, MalformedBoostersGetTheErrorAndTheServiceGoesOn) {
  int n = 0;
  // All four are valid JSON, so parsing succeeds and the check of the booster's type has to cope:
  // an array, a string, a number, and an object whose name is not a string.
  for (const char* booster : {"[]", R"("gbtree")", "7", R"({"name": ["gbtree"]})"}) {
    SCOPED_TRACE(booster);
    Value reply;
    int status = runHostBounded(writeFixtureWith("booster" + std::to_string(n++), gbdtRecipe(),
                                                 {{"stump.json", stumpWithBooster(booster)}, {"map.txt", "a,ann\n"}},
                                                 {{"r1", record("A", {1.4, 1.0})}}),
                                &reply);
    ASSERT_EQ(status, 1) << json(reply);
    const Value* error = reply.dictionaryValue().find("error");
    ASSERT_TRUE(error && error->isDictionary()) << json(reply);
    EXPECT_EQ(error->dictionaryValue().find("description")->stringValue(), "invalid tree model: unsupported booster");
    // Checked inside the loop, so that a crash is blamed on the booster that caused it.
    ASSERT_TRUE(running(fService));
  }
  expectServiceStillAnswers();
}

TEST_F(RoundTripTest, WhatAnEvaluationThrowsBecomesThatRequestsError) {
  // The framework is loaded at the first request: this service gets the one
  // whose privatization throws.
  fs::path link = fRoot / "usr/lib/lumaro/private/Sharedlore.fwk/Sharedlore";
  // SetUp has already started the service, but no request has been sent, so the exchanged link
  // still takes effect.
  fs::remove(link);
  fs::create_symlink(QUORUMPLUG_THROWING_SHAREDLORE_LIBRARY, link);
  // The second round shows that the service survives the first exception and handles another one
  // alike. There is no closing good request, because with this library loaded the good recipe
  // fails as well.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    Value reply;
    ASSERT_EQ(runHostBounded(writeFixture(gbdtRecipe()), &reply), 1) << json(reply);
    const Value* error = reply.dictionaryValue().find("error");
    ASSERT_TRUE(error && error->isDictionary()) << json(reply);
    EXPECT_EQ(error->dictionaryValue().find("domain")->stringValue(), "RLD Obrin Evaluator");
    EXPECT_EQ(error->dictionaryValue().find("description")->stringValue(), "Evaluation failed: the privatizer threw");
    EXPECT_TRUE(running(fService));
  }
}

TEST_F(RoundTripTest, TrainingBeyondTheWorkLimitIsRefusedAtOnce) {
  // 4,028,006 parameters, 3 records and 10,000 epochs: 1.2e11 parameter
  // passes, within the epoch and record-epoch limits but hours of training.
  std::string model = networkText(1000, {{"hidden", 4000}, {"out", 6}}, "0");
  platform::Array data(1001, Value(0.5));
  platform::Dictionary recipe = gbdtRecipe();
  recipe.set("ModelType", "Backprop");
  recipe.set("ModelFileName", "net.json");
  recipe.set("InputSplice", platform::Array{0, 999});
  // Freezes "hidden" and leaves 24,006 parameters to train. Counting those alone would give 3 *
  // 10000 * 24006 = 720,180,000, well below the limit, so the test also pins that the whole model
  // counts.
  recipe.set("FrozenComponentIds", "0");
  // Exactly the highest epoch count allowed, so that the work limit and not the epoch limit
  // refuses the recipe.
  recipe.set("NumLocalIterations", 10000);
  Value reply;
  int status = runHostBounded(writeFixtureWith("work", recipe, {{"net.json", model}, {"map.txt", "a,ann\n"}},
                                               {{"r1", record("A", data)}, {"r2", record("B", data)}, {"r3", record("C", data)}}),
                              &reply);
  ASSERT_EQ(status, 1) << json(reply).substr(0, 2000);
  // 3 * 10000 * 4028006 = 120,840,180,000, about a fifth above the limit.
  EXPECT_EQ(reply.dictionaryValue().find("error")->dictionaryValue().find("description")->stringValue(),
            "Records times NumLocalIterations times model parameters (3 x 10000 x 4028006) is above the limit of "
            "100000000000");
  expectServiceStillAnswers();
}

TEST_F(RoundTripTest, ConcurrentLargeGBDTRequestsAreAnsweredWithinTheServiceBound) {
  // A client of its own, entitled like the host, sends 16 requests at once,
  // each with one record of 3.9 M floats (15.6 MB).
  fs::copy_file(QUORUMPLUG_CONCURRENT_CLIENT, fRoot / "usr/libexec/concurrent-client");
  // This registry file appears after the service has started, and the client must still be
  // recognized as entitled when it connects.
  writeFile(fRoot / "etc/lumaro/identities/clients.json",
            json(platform::Dictionary{
                {"identities", platform::Array{platform::Dictionary{
                                   {"executable", "/usr/libexec/concurrent-client"},
                                   {"entitlements", platform::Dictionary{{"com.orvane.private.kwx-service", true}}}}}}}));
  fs::path fixture = writeFixture(gbdtRecipe());
  const size_t before = servicePeakBytes();
  // 3,900,000 floats of 4 bytes are 15.6 MB a request, so the 16 records alone come to about 250
  // MB.
  pid_t client = spawn({(fRoot / "usr/libexec/concurrent-client").string(), "16", "3900000",
                        (fixture / "stump.json").string(), (fixture / "map.txt").string()},
                       {"LUMARO_LOG_STDERR=0"});
  ASSERT_GT(client, 0);
  // The client exits with 0 only when every one of its requests got a result; one error or lost
  // connection makes it nonzero.
  EXPECT_EQ(waitExit(client), 0);
  ASSERT_TRUE(running(fService));
  const size_t growth = servicePeakBytes() - before;
  std::printf("[ figure   ] peak growth with 16 requests of 15.6 MB at once: %zu bytes\n", growth);
  EXPECT_LT(growth, kConcurrentPeakBound) << "peak grew by " << growth << " bytes";
  expectServiceStillAnswers();
}

TEST_F(RoundTripTest, MappingsOfNewFoldersKeepTheServiceFlatAndAreNotCopiedPerRecord) {
  // A host that downloads each recipe into a new folder: 6 requests, each
  // with a 14 MB mapping (1.4 M names) of its own path and 500 records
  // classified by name. Each name lookup used to copy the whole mapping, and
  // each path's mapping used to stay for the life of the service.
  std::string mapping;
  char line[32];
  // snprintf fills the buffer before append runs, and its return value, 11 characters for a line
  // such as b,n0000042 with its newline, leaves out the NUL.
  for (int i = 0; i < 1400000; ++i) mapping.append(line, std::snprintf(line, sizeof line, "b,n%07d\n", i));
  // The name that the records look for stands in the last line, so the mapping has to be read to
  // its end.
  mapping += "a,ann\n";
  const std::string model = readFile(writeFixture(gbdtRecipe()) / "stump.json");
  platform::Dictionary records;
  // The odd records carry the name that the mapping knows and the even ones do not, which gives
  // 250 of each.
  for (int r = 0; r < 500; ++r) {
    records.set("r" + std::to_string(r),
                platform::Dictionary{{"type", "com.orvane.quorumplug"},
                                     {"info", platform::Dictionary{{"Name", r % 2 ? "Ann Lee" : "Nobody"}, {"Age", 30}}},
                                     {"data", platform::Array{1.4, 1.0}}});
  }
  size_t afterSecond = 0;
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    Value reply;
    ASSERT_EQ(runHostBounded(writeFixtureWith("download" + std::to_string(n), gbdtRecipe(),
                                              {{"stump.json", model}, {"map.txt", mapping}}, records),
                             &reply),
              0)
        << json(reply).substr(0, 2000);
    // Ann maps to "a" (class 0 at 30, target 0); nobody else is in the mapping (class 5, skipped).
    EXPECT_EQ(reply.dictionaryValue().find("result")->dictionaryValue().find("NumberTrainingRecords")->int64Value(), 250);
    // The baseline is taken after the second request, when one-time costs such as loading
    // libraries and warming up the allocator are paid. What grows later is kept per folder.
    if (n == 1) afterSecond = servicePeakBytes();
  }
  const size_t growth = servicePeakBytes() - afterSecond;
  std::printf("[ figure   ] peak growth over the 4 later mappings: %zu bytes\n", growth);
  EXPECT_LT(growth, size_t{96} << 20) << "peak grew by " << growth << " bytes over 4 more mappings of "
                                      << mapping.size() << " bytes";
}

TEST_F(RoundTripTest, LabelMapsWriteOneLineARequest) {
  // A 2 MB recipe: a label map entry of a million parts, over 3 records.
  std::string parts = "0";
  for (int i = 1; i < 1000000; ++i) parts += ",0";
  platform::Dictionary recipe = gbdtRecipe();
  recipe.set("ModelType", "Backprop");
  recipe.set("ModelFileName", "net.json");
  recipe.set("LabelMap", platform::Dictionary{{"1", parts}});
  Value reply;
  ASSERT_EQ(runHostBounded(writeFixtureWith("labelmap", recipe,
                                            {{"net.json", networkText(2, {{"out", 6}})}, {"map.txt", "a,ann\n"}},
                                            {{"r1", record("A", {1.0, 0.5})}, {"r2", record("B", {0.5, 1.0})},
                                             {"r3", record("C", {0.0, 1.0})}}),
                           &reply),
            0)
      << json(reply).substr(0, 2000);
  const std::string log = readFile(fRoot / "service.log");
  // One log line per part and record would be 3 million lines; the bound of 1 MiB leaves room for
  // a summary only.
  EXPECT_LT(log.size(), size_t{1} << 20);
  EXPECT_NE(log.find("Label map: 1000000 merges and 0 drops for each record"), std::string::npos);
  expectServiceStillAnswers();
}

// A tree model of `trees` trees of 2047 nodes each (every inner node splits
// feature 0 or 1), written with the fewest digits.
std::string treeModelText(size_t trees) {
  // A full binary tree of 11 levels: 2^11 - 1 = 2047 nodes, of which 0 to 1022 are inner nodes and
  // 1023 to 2046 are leaves.
  std::string tree = R"({"tree_param": {"num_nodes": "2047"}, "left_children": [)";
  // Writes value(i) for each node and closes the bracket that the text before it opened. It has to
  // run once after each key.
  auto list = [&](auto value) {
    for (int i = 0; i < 2047; ++i) (tree += i ? "," : "") += std::to_string(value(i));
    tree += "]";
  };
  // The nodes are laid out as in a heap: node i has the children 2i + 1 and 2i + 2. The last inner
  // node, 1022, gets 2045 and 2046, the last two leaves.
  list([](int i) { return i < 1023 ? 2 * i + 1 : -1; });
  tree += R"(, "right_children": [)";
  list([](int i) { return i < 1023 ? 2 * i + 2 : -1; });
  tree += R"(, "split_indices": [)";
  list([](int i) { return i % 2; });
  tree += R"(, "split_conditions": [)";
  // For an inner node this is the threshold and for a leaf its value, so both are 0, 1 or 2.
  list([](int i) { return i % 3; });
  tree += R"(, "default_left": [)";
  list([](int i) { return i % 2; });
  tree += "}";
  std::string out = R"({"learner": {"learner_model_param": {"base_score": "5E-1", "num_feature": "2"},
    "objective": {"name": "binary:logistic"}, "gradient_booster": {"name": "gbtree", "model": {"trees": [)";
  // Sized for the trees, a comma after each and the closing brackets, so that appending does not
  // reallocate a text of many megabytes.
  out.reserve(out.size() + trees * (tree.size() + 1) + 8);
  for (size_t t = 0; t < trees; ++t) (out += t ? "," : "") += tree;
  return out + "]}}}}";
}

// Runs the GBDT recipe over a model text of its own folder; returns the exit
// status and the growth of the service's peak memory.
std::pair<int, size_t> RoundTripTest::runTreeModel(const std::string& name, const std::string& model, Value* reply) {
  // Read before the host starts; the second reading below comes after it has ended, so the
  // difference covers loading, compiling and evaluating the model.
  const size_t before = servicePeakBytes();
  int status = runHostBounded(writeFixtureWith(name, gbdtRecipe(), {{"stump.json", model}, {"map.txt", "a,ann\n"}},
                                               {{"r1", record("A", {1.4, 1.0})}}),
                              reply);
  return {status, servicePeakBytes() - before};
}

TEST_F(RoundTripTest, TreeModelsCompileInMemoryNearTheirSize) {
  // 1,000 trees, 2 M nodes in 27 MB: a model many times larger than real
  // ones, small enough to compile quickly on a loaded sanitized build.
  const std::string model = treeModelText(1000);
  Value reply;
  auto [status, growth] = runTreeModel("trees", model, &reply);
  ASSERT_EQ(status, 0) << json(reply).substr(0, 2000);
  std::printf("[ figure   ] peak growth %zu bytes for a tree model of %zu bytes\n", growth, model.size());
  // Bounded by a multiple of the file size and not by a fixed figure, so the test still holds when
  // the number of trees is changed.
  EXPECT_LT(growth, 6 * model.size()) << "peak grew by " << growth << " bytes for a model of " << model.size();
  // The compiled copy of the model has to be deleted by the time the host has its answer.
  EXPECT_TRUE(fs::is_empty(fRoot / "tmp"));
  expectServiceStillAnswers();
}

TEST_F(RoundTripTest, TreeModelFilesAboveTheLimitAreRefusedUnparsed) {
  // A file with the key of a tree model: what it costs is reading it.
  std::string model = R"({"learner": [)";
  while (model.size() <= (size_t{64} << 20)) model += "{},";
  model += "{}]}";
  Value reply;
  auto [status, growth] = runTreeModel("oversized", model, &reply);
  ASSERT_EQ(status, 1) << json(reply).substr(0, 2000);
  EXPECT_EQ(reply.dictionaryValue().find("error")->dictionaryValue().find("description")->stringValue(),
            "invalid tree model: tree model of " + std::to_string(model.size()) +
                " bytes is above the limit of 67108864 bytes");
  std::printf("[ figure   ] peak growth %zu bytes for a refused file of %zu bytes\n", growth, model.size());
  // Parsing would create some 22 million empty objects and cost many times the file. Three times
  // its size leaves room for reading it and little more.
  EXPECT_LT(growth, 3 * model.size()) << "peak grew by " << growth << " bytes for a file of " << model.size();
  expectServiceStillAnswers();
}

TEST_F(RoundTripTest, MaxNormAndNormBinCountReadNumericStrings) {
  platform::Dictionary recipe = gbdtRecipe();
  // Strings that hold a number are accepted for both parameters and have to work like 10.0 and
  // 1000.
  recipe.set("maxNorm", "10");
  recipe.set("normBinCount", "1000");
  Value reply;
  EXPECT_EQ(runHostBounded(writeFixture(recipe), &reply), 0) << json(reply);
  // A bin count has to be whole: "1000.5" is numeric and is refused all the same.
  recipe.set("normBinCount", "1000.5");
  EXPECT_EQ(runHostBounded(writeFixture(recipe), &reply), 1) << json(reply);
  expectServiceStillAnswers();
}

}  // namespace
