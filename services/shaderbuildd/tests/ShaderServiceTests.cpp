// The real shaderbuildd in a temporary system root, with the fake compiler
// framework and target plug-in, over the IPC layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dispatch/Semaphore.h"
#include "platform/ipc/Zyphlink.h"
#include "platform/ipc/testing/AdversarialClient.h"
#include "platform/ipc/testing/ServiceProcess.h"
#include "services/shaderbuildd/Platform/Cagewell.h"
#include "services/shaderbuildd/ShaderService.h"
#include "services/shaderbuildd/tests/ShaderTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::Value;
using platform::ipc::Message;
using shaderbuildd::testing::waitFor;

// Runs the built service as a child process against a temporary root and talks to it over one
// connection. A test first installs what it needs under the root, then calls start(), then sends
// requests. TearDown() ends the child before the root's folder is removed, as members are
// destroyed after it.
class ShaderServiceTest : public ::testing::Test {
 protected:
  // Creates the framework folder without the compiler in it. Tests that need one call
  // installCompiler(), and the test for a missing compiler relies on its absence.
  void SetUp() override {
    fFramework = fRoot.path() / "usr/lib/lumaro/private/FGLCompiler.fwk";
    fs::create_directories(fFramework / "PlugIns");
    fMarker = fRoot.path() / "plugin-loaded";
  }
  void TearDown() override {
    // Once waitForExit() has reaped the child, its pid must not be signalled or waited for again;
    // fExited records that.
    if (fService > 0 && !fExited) {
      kill(fService, SIGTERM);
      waitpid(fService, nullptr, 0);
    }
  }

  void installCompiler() { fs::create_symlink(SHADERBUILDD_FAKE_COMPILER, fFramework / "FGLCompiler"); }
  // Copies the plug-in instead of linking it, because the service judges the canonical path: a
  // link would resolve to the build folder and be refused even under PlugIns.
  fs::path installPlugin(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy_file(SHADERBUILDD_FAKE_PLUGIN, folder / "target.so", fs::copy_options::overwrite_existing);
    return folder / "target.so";
  }

  // Returns void because the ASSERT macros leave the function with a plain return. The files a
  // test needs at launch must be in place before this call.
  void start(std::vector<std::string> extraEnv = {}) {
    std::vector<std::string> env{"LUMARO_LOG_FILE=" + (fRoot.path() / "log.txt").string(),
                                 "FAKE_FGL_PLUGIN_MARKER=" + fMarker.string()};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    fs::remove(platform::ipc::Listener::socketPath(ShaderService::kServiceName));  // left by a service that ended before
    fService = platform::ipc::testing::spawnService(platform::ipc::testing::buildProgram("shaderbuildd"), env);
    ASSERT_GT(fService, 0);
    // The child needs time to begin listening, so the connection is made only once the service can
    // be reached.
    ASSERT_TRUE(platform::ipc::testing::waitForService(ShaderService::kServiceName));
    fConnection = platform::ipc::Connection::toService(ShaderService::kServiceName);
    fConnection->setEventHandler([](const platform::ipc::Event&) {});
    fConnection->resume();
  }

  // The reply, or nullopt when the wait ended with an error.
  std::optional<Message> request(Message message) {
    auto event = fConnection->sendWithReplySync(std::move(message));
    if (!event.isMessage()) return std::nullopt;
    return event.message;
  }

  static Message compile(const std::string& data, uint64_t type = 5) {
    Message m;
    m.set("requestType", Value(type));
    m.setData("data", data);
    return m;
  }

  // Reads the whole file anew on each call, so it can be polled while the service is still
  // writing.
  std::string log() const {
    std::ifstream in(fRoot.path() / "log.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The service's exit as a signal number (0 when it exited normally).
  int waitForExit() {
    // Blocks until the child ends. A child ended by SIGABRT yields that signal's number, while a
    // plain exit yields 0 whatever its exit code was.
    int status = 0;
    waitpid(fService, &status, 0);
    fExited = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  shaderbuildd::testing::TempRoot fRoot;
  fs::path fFramework, fMarker;
  pid_t fService = -1;
  bool fExited = false;
  std::shared_ptr<platform::ipc::Connection> fConnection;
};

TEST_F(ShaderServiceTest, PingsAndSandboxTokens) {
  installCompiler();
  start();
  Message ping;
  ping.set("requestType", Value(uint64_t(9)));
  auto pong = request(ping);
  ASSERT_TRUE(pong);
  EXPECT_TRUE(pong->dictionary().empty());

  std::ofstream(fRoot.path() / "shader.src") << "void main() {}";
  Message tokens;
  // The value is 4294967308, whose low 32 bits are 12, so it must be handled as a sandbox-token
  // request.
  tokens.set("requestType", Value((uint64_t(1) << 32) + 12));  // compared on the low 32 bits
  // The first token is valid and the second cannot be consumed, which produces the log line
  // awaited below. The request is still answered with a reply.
  tokens.set("sandboxTokens", platform::Array{Value(cagewell::issueReadToken((fRoot.path() / "shader.src").string())),
                                              Value("bogus"), Value(cagewell::issueReadToken("/"))});
  auto reply = request(tokens);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->contains("ProbGuardMalloc"));
  // The log belongs to another process, so its line is polled for and not expected at once.
  EXPECT_TRUE(waitFor([&] { return log().find("Failed to consume sandbox extensions.") != std::string::npos; }));
}

TEST_F(ShaderServiceTest, GuardAllocatorIsReported) {
  installCompiler();
  // The same token request as in the test above, but with the guard allocator switched on in the
  // child's environment, which adds the ProbGuardMalloc flag to the reply.
  start({"LUMARO_GUARD_MALLOC=1"});
  Message tokens;
  tokens.set("requestType", Value(uint64_t(12)));
  auto reply = request(tokens);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->boolean("ProbGuardMalloc"));
}

TEST_F(ShaderServiceTest, CompileRequests) {
  installCompiler();
  fs::path allowed = installPlugin(fFramework / "PlugIns/gpu");
  fs::path outside = installPlugin(fRoot.path() / "elsewhere");
  // The link lies inside the plug-in folder but its target does not. A check on the path as the
  // client wrote it would accept it; the check on the canonical path refuses it.
  fs::create_symlink(outside, fFramework / "PlugIns/link.so");
  fs::path open = installPlugin(fFramework / "PlugIns/open");
  // Opens the folder to writing by everyone after the plug-in was copied in. The file itself is
  // the same as the allowed one, so the refusal comes from the folder's permissions alone.
  fs::permissions(fFramework / "PlugIns/open", fs::perms::all);
  start();
  struct Case {
    const char* name;
    std::optional<fs::path> plugin;
    std::string data;
    uint64_t error;
    std::string output;  // reply bytes, or the error message
    // Whether the marker file exists after the case, which tells if the plug-in was really loaded
    // and not just how the service replied.
    bool loaded;
  };
  // The order matters: the marker is not removed between cases, so the one case that loads the
  // plug-in must stay last. Error 7 and its text come from the fake compiler and are passed on,
  // while error 2 is the service's own kErrorPluginLoad.
  std::vector<Case> cases = {
      {"no plug-in path passes -1", std::nullopt, "abc", 0, "compiled type=5 plugin=-1 data=abc", false},
      {"compiler error", std::nullopt, "fail", 7, "syntax error at line 1", false},
      {"plug-in outside the folder", outside, "abc", 2, "- Could not load compiler plugin at " + outside.string(), false},
      {"link out of the folder", fFramework / "PlugIns/link.so", "abc", 2,
       "- Could not load compiler plugin at " + (fFramework / "PlugIns/link.so").string(), false},
      {"folder writable by others", open, "abc", 2, "- Could not load compiler plugin at " + open.string(), false},
      {"missing plug-in", fFramework / "PlugIns/none.so", "abc", 2,
       "- Could not load compiler plugin at " + (fFramework / "PlugIns/none.so").string(), false},
      {"plug-in in the folder", allowed, "abc", 0, "compiled type=5 plugin=0 data=abc", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Message m = compile(c.data);
    // Without a plug-in the key is left out altogether, and the compiler then sees plugin=-1
    // instead of plugin=0.
    if (c.plugin) m.set("pluginPath", Value(c.plugin->string()));
    auto reply = request(m);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->uint64("error"), c.error);
    // A reply carries either the compiled bytes or an error message, never both, so each branch
    // also checks that the other key is absent.
    if (c.error == 0) {
      ASSERT_TRUE(reply->data("reply"));
      EXPECT_EQ(std::string(reply->data("reply")->begin(), reply->data("reply")->end()), c.output);
      EXPECT_FALSE(reply->contains("errorMessage"));
    } else {
      ASSERT_TRUE(reply->string("errorMessage"));
      EXPECT_EQ(*reply->string("errorMessage"), c.output);
      EXPECT_FALSE(reply->contains("reply"));
    }
    EXPECT_EQ(fs::exists(fMarker), c.loaded);
  }
}

TEST_F(ShaderServiceTest, MissingCompilerGivesAnErrorReply) {
  // No installCompiler() before the start: the service must come up without the framework, and
  // only the compile request fails.
  start();
  auto reply = request(compile("abc"));
  ASSERT_TRUE(reply);
  // The same code as for a refused plug-in, although this request names none.
  EXPECT_EQ(reply->uint64("error"), 2u);
  EXPECT_TRUE(waitFor([&] { return log().find("Failed to dlopen FGLCompiler framework with error: ") != std::string::npos; }));
  Message ping;
  ping.set("requestType", Value(uint64_t(9)));
  EXPECT_TRUE(request(ping));  // still serving
}

TEST_F(ShaderServiceTest, HangAnswersErrorThreeAndEnds) {
  installCompiler();
  start({"FGL_HANG_TIMER_LENGTH_IN_SECONDS=1"});
  // Makes the fake compiler run far beyond the limit of one second. The compile blocks the serial
  // queue, so the reply has to come from the timer's own queue.
  Message m = compile("sleep:20000");
  m.set("client_name", Value("testclient"));
  auto reply = request(m);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->uint64("error"), 3u);
  EXPECT_EQ(*reply->string("errorMessage"), "Compiler service hung");
  // The service ends itself by abort after answering. The log is complete once the child has been
  // reaped, so it is read below without polling.
  EXPECT_EQ(waitForExit(), SIGABRT);
  EXPECT_NE(log().find("Compiler service plugin hung while serving testclient. Timeout type was Environment Variable"),
            std::string::npos);
}

TEST_F(ShaderServiceTest, HangAfterTheCompilersReplySendsNoSecondReply) {
  installCompiler();
  start({"FGL_HANG_TIMER_LENGTH_IN_SECONDS=1"});
  // Atomic because the event handler does not run on the test's thread.
  std::atomic<int> messages{0};
  platform::dispatch::Semaphore ended;  // after what the service sent before it went
  // The answer to sendWithReplySync() comes back as its return value, so a message arriving here
  // would be an extra one. Anything else is taken as the end of the connection.
  fConnection->setEventHandler([&](const platform::ipc::Event& e) { e.isMessage() ? void(++messages) : ended.signal(); });
  // The fake compiler replies first and then hangs, so the timer fires for a request that has
  // already been answered.
  auto reply = request(compile("reply-then-sleep:20000"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->uint64("error"), 0u);
  EXPECT_EQ(waitForExit(), SIGABRT);
  // The counter is read only after the connection has ended; an earlier look could miss a second
  // reply still on its way.
  EXPECT_TRUE(ended.wait(30'000'000'000));
  fConnection->cancelAndWait();  // its handler refers to this test's locals
  EXPECT_EQ(messages.load(), 0);
  // The request carried no client_name, so the log uses the placeholder.
  EXPECT_NE(log().find("hung while serving (unknown client). Timeout type was Environment Variable"), std::string::npos);
}

TEST_F(ShaderServiceTest, TimerOffWhenTheVariableIsZeroOrNotANumber) {
  installCompiler();
  // "soon" has no leading digits and parses to 0, and 0 seconds means no timer, not an immediate
  // timeout. Both values must therefore let a slow compile finish.
  for (const char* value : {"0", "soon"}) {
    SCOPED_TRACE(value);
    start({std::string("FGL_HANG_TIMER_LENGTH_IN_SECONDS=") + value});
    auto reply = request(compile("sleep:300"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->uint64("error"), 0u);
    kill(fService, SIGTERM);
    EXPECT_EQ(waitForExit(), SIGTERM);
    fExited = false;
    fConnection.reset();
  }
}

TEST_F(ShaderServiceTest, SurvivesTheAdversarialClient) {
  installCompiler();
  fs::path plugin = installPlugin(fFramework / "PlugIns/gpu");
  std::ofstream(fRoot.path() / "shader.src") << "void main() {}";
  start();
  using platform::Array;
  using platform::Dictionary;
  // One well-formed sample for each kind of request: ping, sandbox tokens and a compile with all
  // its optional keys. The plug-in and the source file exist, so the samples are valid as they
  // stand.
  std::vector<platform::ipc::testing::MessageSample> requests = {
      {"ping", Dictionary{{"requestType", Value(uint64_t(9))}}},
      {"sandbox tokens", Dictionary{{"requestType", Value(uint64_t(12))},
                                    {"sandboxTokens", Array{Value(cagewell::issueReadToken(
                                                          (fRoot.path() / "shader.src").string()))}}}},
      {"compile", Dictionary{{"requestType", Value(uint64_t(5))},
                             {"data", Value::ofData(std::string_view("abc"))},
                             {"pluginPath", Value(plugin.string())},
                             {"targetData", Value::ofData(std::string_view("target"))},
                             {"client_name", Value("adversary")}}},
  };
  platform::ipc::testing::AdversarialClient::Options options;
  // With WNOHANG, waitpid returns 0 as long as the child is running and its pid once it has ended.
  options.alive = [this] { return waitpid(fService, nullptr, WNOHANG) == 0; };
  platform::ipc::testing::AdversarialClient adversary(ShaderService::kServiceName, options);
  auto report = adversary.attack(requests, Dictionary{{"requestType", Value(uint64_t(9))}});
  EXPECT_TRUE(report.ok()) << report.summary();
}

TEST(ShaderServiceTimeout, FromTheEnvironment) {
  struct Case {
    const char* value;
    uint64_t seconds;
    int type;
  };
  // Type 0 is the default and type 2 a value from the environment, even an unusable one. "12abc"
  // counts as 12 from its leading digits; "x" and "-3" both give 0, so a negative number does not
  // wrap to a huge timeout.
  for (const auto& c : std::vector<Case>{{nullptr, 700, 0}, {"5", 5, 2}, {"12abc", 12, 2}, {"x", 0, 2}, {"-3", 0, 2}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) setenv(ShaderService::kHangTimerVariable, c.value, 1);
    else unsetenv(ShaderService::kHangTimerVariable);
    EXPECT_EQ(ShaderService::timeoutFromEnvironment(), std::make_pair(c.seconds, c.type));
  }
  // The environment is shared by the whole process, so the variable must not stay set for tests
  // that run later.
  unsetenv(ShaderService::kHangTimerVariable);
}

}  // namespace
