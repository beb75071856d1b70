// The project's own programs, run as built: --help prints the usage on
// standard output and exits 0; bad arguments print the usage on standard
// error, exit 64 and do nothing else. Daemons follow the same rule and take
// no other argument. Clients that find no service say why, with the socket
// they tried and what to do.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/tests/TempDir.h"

namespace {

struct Outcome {
  int status = -1;  // exit status; -1 when killed or not ended
  std::string out;
  std::string err;
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path binDir() {
  const char* bin = std::getenv("LUMARO_BIN_DIR");
  return bin ? bin : "bin";
}

// Runs `tool` from the build's bin folder (a path: from the source tree)
// in `dir`, with `dir` as its root unless `withRoot` is false (then without
// LUMARO_ROOT); a tool that has not ended after 30 s is killed and counts as
// a failure.
Outcome run(const TempDir& dir, const std::string& tool, const std::vector<std::string>& args,
            bool withRoot = true) {
  const char* source = std::getenv("LUMARO_SOURCE_DIR");
  const std::string program = tool.find('/') != std::string::npos
                                  ? (std::filesystem::path(source ? source : ".") / tool).string()
                                  : (binDir() / tool).string();
  const auto out = dir.path() / "out", err = dir.path() / "err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (withRoot) {
      ::setenv("LUMARO_ROOT", dir.path().c_str(), 1);
    } else {
      ::unsetenv("LUMARO_ROOT");
    }
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_PID");
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Outcome result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

struct Tool {
  const char* name;
  std::vector<std::string> badArguments;
  int helpStatus = 0;  // hitchtrace answers every option it lacks, --help too, with 64
};

// Each program's ordinary work, as a user would start it without
// LUMARO_ROOT: services, the host app and zyphlink-echo would serve, the
// clients call their service, the file tools read files of the working
// folder. Nothing of it may reach outside that folder.
const std::vector<std::pair<const char*, std::vector<std::string>>> kOrdinaryRuns = {
    {"orbitctl", {"--timeout", "5", R"({"type":"BUILD_DEVICE"})"}},
    {"orbitd_nvstore_tool", {"store.bin"}},
    {"orbitd_vendorlog_tool", {}},
    {"orbitd_protolog_tool", {}},
    {"zyphlink-send", {"--reply", "--timeout", "5", "com.test.none", "{}"}},
    {"zyphlink-send", {"--termination-imminent", "com.test.none"}},
    {"zyphlink-echo", {"com.test.echo"}},
    {"fontclient", {"knownFontProviders:"}},
    {"glyphclient", {"checkin"}},
    {"consentctl", {"call", "resetAccountWithType:", "1"}},
    {"consent-call", {"--timeout", "5", "get-request-info", "r"}},
    {"consent-store-writer", {"store", "3"}},
    {"consent-impostor", {"listen", "com.test.impostor", "requests.log"}},
    {"lessonsnap-client", {"date"}},
    {"lessonsnap-client", {"app", "com.example.app", "--icon", "--out", "icons"}},
    {"signonplug-driver", {"module.so", "com.example.driver"}},
    {"evalhost", {"plugin.so", "fixture", "out"}},
    {"effecthost", {"module.so"}},
    {"platform_system_signal_child", {}},
    {"orbitd", {}},
    {"consentd", {}},
    {"glyphd", {}},
    {"glyphkeeper", {}},
    {"tallyrunner", {}},
    {"lessonsnapd", {}},
    {"prismal-renderserver", {}},
    {"appgenred", {}},
    {"lexicond", {}},
    {"shaderbuildd", {}},
    {"gifpickerhost", {}},
    {"hitchtrace", {"--help"}},
};

// The programs that serve (and so would run on) when the machine has the
// IPC runtime folder.
const std::set<std::string> kServing = {"zyphlink-echo", "consent-impostor", "orbitd",       "consentd",
                                        "glyphd",        "glyphkeeper",      "tallyrunner",  "lessonsnapd",
                                        "prismal-renderserver", "appgenred", "lexicond",     "shaderbuildd",
                                        "gifpickerhost"};

// Each with arguments it cannot take; relative paths land in the run's
// own directory, where nothing may appear.
const std::vector<Tool> kTools = {
    {"orbitctl", {"--bogus"}},
    {"orbitd_nvstore_tool", {"store.bin", "bogus"}},
    {"orbitd_vendorlog_tool", {"--dir", "logs", "--lines"}},
    {"orbitd_protolog_tool", {"--dir", "logs", "--records", "many"}},
    {"zyphlink-send", {"--bogus", "com.test.none"}},
    {"zyphlink-echo", {}},
    {"fontclient", {"noSuchMethod:"}},
    {"glyphclient", {"listen", "many"}},
    {"consentctl", {"bogus", "x"}},
    {"consent-call", {"--bogus", "get-request-info", "r"}},
    {"consent-store-writer", {"store", "-3"}},
    {"consent-impostor", {"bogus"}},
    {"lessonsnap-client", {"bogus"}},
    {"signonplug-driver", {"module.so"}},
    {"evalhost", {"plugin.so"}},
    {"effecthost", {}},
    {"platform_system_signal_child", {"bogus"}},
    // Daemons and the host app take no arguments.
    {"orbitd", {"--bogus"}},
    {"consentd", {"bogus"}},
    {"glyphd", {"--bogus"}},
    {"glyphkeeper", {"bogus"}},
    {"tallyrunner", {"--bogus"}},
    {"lessonsnapd", {"--bogus"}},
    {"prismal-renderserver", {"--bogus"}},
    {"appgenred", {"--bogus"}},
    {"lexicond", {"--bogus"}},
    {"shaderbuildd", {"--bogus"}},
    {"gifpickerhost", {"--bogus"}},
    {"hitchtrace", {"bogus"}, 64},
    {"scripts/demo", {"bogus"}},
    {"scripts/setup", {"bogus"}},
    {"scripts/fuzz", {"bogus"}},
};

// What a run made in its directory besides its captured output.
std::vector<std::string> madeIn(const TempDir& dir) {
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name != "out" && name != "err") made.push_back(name);
  }
  return made;
}

TEST(ToolUsageTest, HelpPrintsTheUsageAndBadArgumentsExit64) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    {
      TempDir dir;
      const Outcome help = run(dir, tool.name, {"--help"});
      EXPECT_EQ(help.status, tool.helpStatus) << help.err;
      const std::string& usage = tool.helpStatus == 0 ? help.out : help.err;
      EXPECT_NE(usage.find("usage:"), std::string::npos) << help.out << help.err;
      if (tool.helpStatus == 0) EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
      const std::vector<std::string> made = madeIn(dir);
      EXPECT_TRUE(made.empty()) << made.front();
    }
    TempDir dir;
    const Outcome bad = run(dir, tool.name, tool.badArguments);
    EXPECT_EQ(bad.status, 64) << bad.out << bad.err;
    EXPECT_NE(bad.err.find("usage:"), std::string::npos) << bad.err;
    const std::vector<std::string> made = madeIn(dir);
    EXPECT_TRUE(made.empty()) << made.front();
  }
}

// Numbers that are not whole numbers in range, and names the protocol does
// not have, are usage errors: at once, before any connection or wait.
TEST(ToolUsageTest, BadNumbersAndNamesAreUsageErrors) {
  struct Case {
    const char* tool;
    std::vector<std::string> arguments;
    const char* why;  // on standard error
  };
  const std::vector<Case> cases = {
      {"orbitctl", {"--timeout", "x"}, "--timeout takes"},
      {"orbitctl", {"--timeout", "0"}, "--timeout takes"},
      {"orbitctl", {"--timeout", "inf"}, "--timeout takes"},
      {"orbitctl", {"--count", "abc"}, "--count takes"},
      {"orbitctl", {"--count", "-1"}, "--count takes"},
      {"orbitctl", {"--count", "3x"}, "--count takes"},
      {"orbitctl", {"--gap-ms", "1.5"}, "--gap-ms takes"},
      {"orbitctl", {"--time-ns", "-5"}, "--time-ns takes"},
      {"orbitctl", {"--time-ns", "99999999999999999999999"}, "--time-ns takes"},
      {"orbitctl", {"--await-fixes", "0"}, "--await-fixes takes"},
      {"orbitctl", {"--await-fixes", "two"}, "--await-fixes takes"},
      {"orbitctl", {"--wait-indication", "NOPE"}, "unknown indication type NOPE"},
      {"orbitctl", {"--await-indication", "NOPE"}, "unknown indication type NOPE"},
      {"lessonsnap-client", {"screenshot", "abc", "10"}, "WIDTH and HEIGHT must be numbers"},
      {"lessonsnap-client", {"screenshot", "10", "10px"}, "WIDTH and HEIGHT must be numbers"},
      {"lessonsnap-client", {"app", "com.example.app", "--bogus"}, "unknown app option --bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.front() + " " + c.arguments.back());
    TempDir dir;
    const Outcome outcome = run(dir, c.tool, c.arguments);
    EXPECT_EQ(outcome.status, 64) << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find(c.why), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("usage: "), std::string::npos) << outcome.err;
  }
}

// What a program run without LUMARO_ROOT could have made on the machine:
// the entries of the folders the system's fixed paths start in ("/",
// "/run", "/var", "/etc", ..., the home folder, where the preferences of
// root's domain are), and everything below the folders of this system's own
// that already exist (a run that adds to them shows there).
std::set<std::string> systemListing() {
  namespace fs = std::filesystem;
  std::set<std::string> entries;
  std::vector<fs::path> shallow = {"/",        "/run",    "/var/run", "/var",       "/var/db", "/var/log",
                                   "/var/tmp", "/etc",    "/usr",     "/usr/local", "/usr/lib", "/root"};
  std::vector<fs::path> deep = {"/run/lumaro",     "/var/run/lumaro", "/run/glyphcast", "/etc/lumaro",  "/var/user",
                                "/var/containers", "/var/Parcelbay",  "/var/display", "/var/private",
                                "/root/Library",   "/root/lumaro",    "/Library"};
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    shallow.emplace_back(home);
    deep.push_back(fs::path(home) / "Library");
    deep.push_back(fs::path(home) / "lumaro");
  }
  std::error_code error;
  for (const fs::path& folder : shallow) {
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      entries.insert(it->path().string());
    error.clear();
  }
  for (const fs::path& folder : deep) {
    size_t counted = 0;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, error), end;
         !error && it != end && counted < 20000; it.increment(error), ++counted)
      entries.insert(it->path().string());
    error.clear();
  }
  return entries;
}

// The entries of `after` that `before` lacks, one per line.
std::string appeared(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::string text;
  for (const std::string& entry : after)
    if (!before.contains(entry)) text += entry + "\n";
  return text;
}

// Removes the entries of `made` (one per line) that lie in this system's
// own folders, which no other program on the machine makes.
void removeSystemFolders(const std::string& made) {
  std::vector<std::string> own = {"/run/lumaro",     "/var/run/lumaro", "/run/glyphcast", "/var/run/glyphcast",
                                  "/etc/lumaro",     "/var/user",       "/var/db",        "/var/Parcelbay",
                                  "/var/containers", "/var/display",    "/var/private",   "/root/Library",
                                  "/root/lumaro",    "/Library"};
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    own.push_back((std::filesystem::path(home) / "Library").string());
    own.push_back((std::filesystem::path(home) / "lumaro").string());
  }
  std::istringstream lines(made);
  std::error_code error;
  for (std::string entry; std::getline(lines, entry);) {
    for (const std::string& folder : own) {
      if (entry == folder || entry.rfind(folder + "/", 0) == 0) std::filesystem::remove_all(entry, error);
    }
  }
}

// Every program, run without LUMARO_ROOT for its usage, with bad arguments
// and for its ordinary work, in a scratch working folder: nothing appears
// outside that folder, and whatever serves says that LUMARO_ROOT is missing
// instead of serving on the machine.
TEST(ToolUsageTest, ProgramsRunWithoutRootMakeNothingOutsideTheirFolder) {
  std::error_code error;
  const bool runtimeFolderExists = std::filesystem::exists("/var/run/lumaro/ipc", error);
  struct Run {
    std::string name;
    std::vector<std::string> arguments;
    bool ordinary;
  };
  std::vector<Run> runs;
  for (const Tool& tool : kTools) {
    runs.push_back({tool.name, {"--help"}, false});
    runs.push_back({tool.name, tool.badArguments, false});
  }
  for (const auto& [name, arguments] : kOrdinaryRuns) {
    // On a machine with the runtime folder a service would serve there until
    // it is killed: only the folder's absence makes that run safe.
    if (kServing.contains(name) && runtimeFolderExists) continue;
    runs.push_back({name, arguments, true});
  }
  for (const auto& [name, arguments, ordinary] : runs) {
    std::string trace = name;
    for (const std::string& argument : arguments) trace += " " + argument;
    SCOPED_TRACE(trace);
    TempDir dir;
    const std::set<std::string> before = systemListing();
    const Outcome outcome = run(dir, name, arguments, false);
    const std::set<std::string> after = systemListing();
    EXPECT_NE(outcome.status, -1) << "did not end\n" << outcome.err;
    const std::string made = appeared(before, after);
    if (!made.empty()) {
      // What the run made in the system's own folders goes again, and the
      // runs end here: with the runtime folder made, every later service
      // would serve on this machine.
      removeSystemFolders(made);
      FAIL() << "made outside its folder:\n" << made << outcome.err;
    }
    if (kServing.contains(name) && ordinary) {
      EXPECT_EQ(outcome.status, 1) << outcome.err;
      EXPECT_NE(outcome.err.find("does not exist and LUMARO_ROOT is not set"), std::string::npos) << outcome.err;
    }
  }
  if (runtimeFolderExists) GTEST_SKIP() << "/var/run/lumaro/ipc exists here: the services' runs were left out";
}

// Every numeric option, and every number given as an argument, refuses a
// non-number, an overflow and NaN, and a whole-number one a fraction too,
// with a usage error naming the option, before it connects or waits.
TEST(ToolUsageTest, NumbersOutOfTheirKindOrRangeAreUsageErrors) {
  struct Option {
    const char* tool;
    std::vector<std::string> before;  // arguments before the number
    std::vector<std::string> after;   // and after it
    const char* why;                  // on standard error
    bool whole;                       // a whole number (a fraction is refused too)
  };
  const std::vector<Option> options = {
      {"orbitctl", {"--timeout"}, {"{}"}, "--timeout takes", false},
      {"orbitctl", {"--count"}, {"{}"}, "--count takes", true},
      {"orbitctl", {"--gap-ms"}, {"{}"}, "--gap-ms takes", true},
      {"orbitctl", {"--time-ns"}, {"{}"}, "--time-ns takes", true},
      {"orbitctl", {"--await-fixes"}, {}, "--await-fixes takes", true},
      {"zyphlink-send", {"--timeout"}, {"com.test.none", "{}"}, "--timeout takes", false},
      {"zyphlink-send", {"--listen"}, {"com.test.none", "{}"}, "--listen takes", true},
      {"consent-store-writer", {"store"}, {}, "COUNT takes", true},
      {"consent-call", {"--timeout"}, {"get-request-info", "r"}, "--timeout takes", false},
      {"consent-call", {"update", "r", "1", "--username", "u", "--password-stdin", "--dsid"}, {}, "--dsid takes",
       true},
      {"consent-call", {"update", "r"}, {"--dsid", "5", "--username", "u", "--password-stdin"}, "ACTION takes", true},
      {"effecthost", {"module.so", "--size"}, {"100"}, "--size takes", false},
      {"effecthost", {"module.so", "--size", "100"}, {}, "--size takes", false},
      {"effecthost", {"module.so", "--focus"}, {"100"}, "--focus takes", false},
      {"effecthost", {"module.so", "--focus", "100"}, {}, "--focus takes", false},
      {"effecthost", {"module.so", "--orientation"}, {}, "--orientation takes", true},
      {"glyphclient", {"listen"}, {}, "listen takes", true},
      {"glyphclient", {"listen", "1"}, {}, "listen takes", true},
  };
  // hitchtrace's command line is its own: its errors name the setting and
  // print no usage; changing the configuration needs the effective user 0.
  std::vector<Option> hitchtrace;
  if (::geteuid() == 0) {
    for (const char* setting : {"buffer-size", "oncore-sampling-period", "full-system-sampling-period"})
      hitchtrace.push_back({"hitchtrace", {"set", setting}, {}, "Bad ", true});
  }
  for (const Option& option : hitchtrace) {
    for (const char* value : {"x", "1e999", "nan", "99999999999999999999999", "12abc", "1.5", "-1"}) {
      SCOPED_TRACE(std::string("hitchtrace set ") + option.before.back() + " " + value);
      TempDir dir;
      const Outcome outcome = run(dir, option.tool, {option.before[0], option.before[1], value});
      EXPECT_EQ(outcome.status, 64) << outcome.out << outcome.err;
      EXPECT_NE(outcome.err.find(std::string("Bad ") + option.before.back() + ": " + value), std::string::npos)
          << outcome.err;
    }
  }
  for (const Option& option : options) {
    std::vector<std::string> values = {"x", "1e999", "nan", "-nan", "inf", "99999999999999999999999", "12abc"};
    if (option.whole) values.push_back("1.5");
    for (const std::string& value : values) {
      std::vector<std::string> arguments = option.before;
      arguments.push_back(value);
      arguments.insert(arguments.end(), option.after.begin(), option.after.end());
      std::string trace = option.tool;
      for (const std::string& argument : arguments) trace += " " + argument;
      SCOPED_TRACE(trace);
      TempDir dir;
      const Outcome outcome = run(dir, option.tool, arguments);
      EXPECT_EQ(outcome.status, 64) << outcome.out << outcome.err;
      EXPECT_NE(outcome.err.find(option.why), std::string::npos) << outcome.err;
      EXPECT_NE(outcome.err.find("usage: "), std::string::npos) << outcome.err;
    }
  }
  // Values in range but out of the option's own bounds.
  const std::vector<std::vector<std::string>> outOfRange = {
      {"zyphlink-send", "--timeout", "0", "com.test.none"},
      {"zyphlink-send", "--timeout", "1e300", "com.test.none"},
      {"zyphlink-send", "--timeout", "-1", "com.test.none"},
      {"zyphlink-send", "--listen", "-1", "com.test.none"},
      {"zyphlink-send", "--listen", "1000001", "com.test.none"},
      {"consent-store-writer", "store", "-3"},
      {"consent-call", "--timeout", "0", "get-request-info", "r"},
      {"effecthost", "module.so", "--size", "0", "100"},
      {"effecthost", "module.so", "--size", "100", "-5"},
      {"effecthost", "module.so", "--orientation", "99"},
      {"effecthost", "module.so", "--orientation", "-1"},
      {"glyphclient", "listen", "1", "86401"},
  };
  for (const std::vector<std::string>& line : outOfRange) {
    std::string trace;
    for (const std::string& argument : line) trace += argument + " ";
    SCOPED_TRACE(trace);
    TempDir dir;
    const Outcome outcome = run(dir, line.front(), std::vector<std::string>(line.begin() + 1, line.end()));
    EXPECT_EQ(outcome.status, 64) << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find(" takes "), std::string::npos) << outcome.err;
  }
}

// A usage error says what was wrong before the usage.
TEST(ToolUsageTest, UsageErrorsSayWhatWasWrong) {
  struct Case {
    const char* tool;
    std::vector<std::string> arguments;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"consent-store-writer", {}, "consent-store-writer: no APPLICATION_SUPPORT_DIR given"},
      {"consent-store-writer", {"--bogus"}, "consent-store-writer: unknown option --bogus"},
      {"consent-store-writer", {"a", "1", "2"}, "consent-store-writer: too many arguments"},
      {"consent-call", {}, "consent-call: no command given"},
      {"consent-call", {"bogus"}, "consent-call: unknown command bogus"},
      {"consent-call", {"--timeout"}, "consent-call: --timeout needs a value"},
      {"consent-call", {"get-request-info"}, "consent-call: get-request-info takes one REQUEST_ID"},
      {"consent-call", {"update", "r", "1"}, "consent-call: update needs --dsid DSID and --username NAME"},
      {"consent-call", {"update", "r", "1", "--dsid", "5", "--username", "u"},
       "consent-call: update needs one of --password-stdin and --token-stdin"},
      {"consent-call", {"local-approve", "r", "--dsid", "5", "--username", "u", "--password-stdin", "--token-stdin"},
       "consent-call: local-approve takes --password-stdin, not --token-stdin"},
      {"effecthost", {}, "effecthost: no MODULE given"},
      {"effecthost", {"module.so", "--bogus"}, "effecthost: unknown option --bogus"},
      {"effecthost", {"module.so", "--size", "1"}, "effecthost: --size needs W and H"},
      {"evalhost", {"plugin.so"}, "evalhost: PLUGIN, FIXTURE_DIR and OUT_DIR are needed"},
      {"zyphlink-echo", {}, "zyphlink-echo: no SERVICE given"},
      {"zyphlink-echo", {"a", "b"}, "zyphlink-echo: too many arguments"},
      {"zyphlink-send", {}, "zyphlink-send: no SERVICE given"},
      {"zyphlink-send", {"--timeout"}, "zyphlink-send: --timeout needs a value"},
      {"lessonsnap-client", {}, "lessonsnap-client: no command given"},
      {"lessonsnap-client", {"app", "com.example.app", "--out"}, "lessonsnap-client: --out needs a folder (DIR)"},
      {"lessonsnap-client", {"screenshot", "1"}, "lessonsnap-client: wrong number of arguments for screenshot"},
  };
  for (const Case& c : cases) {
    std::string trace = c.tool;
    for (const std::string& argument : c.arguments) trace += " " + argument;
    SCOPED_TRACE(trace);
    TempDir dir;
    const Outcome outcome = run(dir, c.tool, c.arguments);
    EXPECT_EQ(outcome.status, 64) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.err.rfind(c.why, 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("\nusage: "), std::string::npos) << outcome.err;
  }
}

// The file tools name the file they could not use and why.
TEST(ToolUsageTest, EvalhostNamesTheFixtureItCannotReadAndWhy) {
  TempDir dir;
  const std::filesystem::path fixture = dir.path() / "fixture";
  std::filesystem::create_directories(fixture);
  Outcome outcome = run(dir, "evalhost", {"plugin.so", fixture.string(), "out"});
  EXPECT_EQ(outcome.status, 2) << outcome.err;
  EXPECT_NE(outcome.err.find("cannot read " + (fixture / "recipe.json").string() + ": No such file or directory"),
            std::string::npos)
      << outcome.err;
  std::ofstream(fixture / "recipe.json") << R"({"userInfo": {}, "attachments": []})";
  std::ofstream(fixture / "records.json") << R"({"records": )";
  outcome = run(dir, "evalhost", {"plugin.so", fixture.string(), "out"});
  EXPECT_EQ(outcome.status, 2) << outcome.err;
  EXPECT_NE(outcome.err.find((fixture / "records.json").string() + " is not JSON: "), std::string::npos)
      << outcome.err;
}

// Without a root, consent-call says where it looked for the bag.
TEST(ToolUsageTest, ConsentCallWithoutItsBagNamesThePath) {
  TempDir dir;
  const Outcome withRoot = run(dir, "consent-call", {"--timeout", "5", "get-request-info", "r"});
  EXPECT_EQ(withRoot.status, 1) << withRoot.err;
  EXPECT_NE(withRoot.err.find("consent-call: the bag Nodwell/1 is read from " +
                              (dir.path() / "var/db/mercuvo/bags/Nodwell-1.json").string() + " (LUMARO_ROOT is " +
                              dir.path().string() + ")"),
            std::string::npos)
      << withRoot.out << withRoot.err;
  const Outcome withoutRoot = run(dir, "consent-call", {"--timeout", "5", "get-request-info", "r"}, false);
  EXPECT_EQ(withoutRoot.status, 1) << withoutRoot.err;
  EXPECT_NE(withoutRoot.err.find("is read from /var/db/mercuvo/bags/Nodwell-1.json (LUMARO_ROOT is not set"),
            std::string::npos)
      << withoutRoot.out << withoutRoot.err;
}

// The demo checks DEMO_FIXES first: a value that is not a number of fixes
// from 1 to 1000000 is a usage error before anything is built or started.
TEST(ToolUsageTest, DemoRefusesABadNumberOfFixesFirst) {
  for (const char* fixes : {"abc", "0", "-1", "1.5", "nan", "99999999999999999999", "3x"}) {
    SCOPED_TRACE(fixes);
    TempDir dir;
    ::setenv("DEMO_FIXES", fixes, 1);
    const Outcome outcome = run(dir, "scripts/demo", {});
    ::unsetenv("DEMO_FIXES");
    EXPECT_EQ(outcome.status, 64) << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find("demo: DEMO_FIXES takes a whole number of fixes from 1 to 1000000, not '" +
                               std::string(fixes) + "'"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");  // nothing built, no daemon started
    EXPECT_TRUE(madeIn(dir).empty());
  }
}

// scripts/test answers --help at once, without building; and with its
// build and ctest steps stood in for, a failing first stage still lets the
// ThreadSanitizer stage run, and the end says how each stage ended.
TEST(ToolUsageTest, TestScriptRunsAndReportsBothStages) {
  const char* source = std::getenv("LUMARO_SOURCE_DIR");
  const std::filesystem::path script = std::filesystem::path(source ? source : ".") / "scripts/test";
  {
    TempDir dir;
    const Outcome help = run(dir, "scripts/test", {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: scripts/test", 0), 0u) << help.out;
    EXPECT_TRUE(madeIn(dir).empty());
  }
  struct Case {
    const char* failing;  // the build folder whose ctest fails, or ""
    int status;
    const char* asan;
    const char* tsan;
  };
  const std::vector<Case> cases = {
      {"build", 1, "ASan and UBSan suite (build/): FAILED", "ThreadSanitizer stage (build-tsan/, label tsan): passed"},
      {"build-tsan", 1, "ASan and UBSan suite (build/): passed", "ThreadSanitizer stage (build-tsan/, label tsan): FAILED"},
      {"", 0, "ASan and UBSan suite (build/): passed", "ThreadSanitizer stage (build-tsan/, label tsan): passed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    TempDir dir;
    // A tree with the script, a setup that does nothing, and cmake and ctest
    // that log their calls; ctest fails for the build folder named.
    const std::filesystem::path tree = dir.path() / "tree", fakes = dir.path() / "fakes";
    std::filesystem::create_directories(tree / "scripts");
    std::filesystem::create_directories(fakes);
    std::filesystem::copy_file(script, tree / "scripts/test");
    const auto write = [](const std::filesystem::path& path, const std::string& text) {
      std::ofstream(path) << text;
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    write(tree / "scripts/setup", "#!/bin/sh\nexit 0\n");
    write(fakes / "cmake", "#!/bin/sh\necho \"cmake $*\" >> \"$FAKE_LOG\"\n");
    write(fakes / "ctest", std::string("#!/bin/sh\necho \"ctest $*\" >> \"$FAKE_LOG\"\n") +
                               "case \" $* \" in *\" --test-dir " + c.failing + " \"*) [ -n \"" + c.failing +
                               "\" ] && exit 8;; esac\nexit 0\n");
    const std::string command = "cd " + dir.path().string() + " && FAKE_LOG=" + (dir.path() / "log").string() +
                                " PATH=" + fakes.string() + ":$PATH LUMARO_TSAN_RUN= " +
                                (tree / "scripts/test").string() + " > out 2>&1";
    const int status = std::system(command.c_str());
    const std::string out = slurp(dir.path() / "out"), log = slurp(dir.path() / "log");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << out;
    EXPECT_NE(out.find("test: stages:\n  " + std::string(c.asan) ), std::string::npos) << out;
    EXPECT_NE(out.find("\n  " + std::string(c.tsan)), std::string::npos) << out;
    EXPECT_NE(log.find("ctest --test-dir build-tsan"), std::string::npos) << log;
  }
}

// A socket left by a service that ended: the client says that nothing
// listens there and that the service must be started again.
TEST(ToolUsageTest, ClientFindingAStaleSocketSaysTheServiceEnded) {
  TempDir dir;
  const std::filesystem::path socket = dir.path() / "var/run/lumaro/ipc/com.orvane.orbitd";
  std::filesystem::create_directories(socket.parent_path());
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // bound, never listening: as one whose owner has gone
  }
  const Outcome outcome = run(dir, "orbitctl", {"--timeout", "20", R"({"type":"BUILD_DEVICE"})"});
  EXPECT_EQ(outcome.status, 3) << outcome.err;
  EXPECT_NE(outcome.err.find("cannot reach com.orvane.orbitd at " + socket.string() +
                             ": no such service (Connection refused)"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("nothing listens on it: the service has ended; start it again"), std::string::npos)
      << outcome.err;
}

// The table above names every program the build puts in its bin folder.
TEST(ToolUsageTest, EveryBuiltProgramIsChecked) {
  std::set<std::string> checked;
  for (const Tool& tool : kTools) checked.insert(tool.name);
  size_t programs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(binDir())) {
    if (!entry.is_regular_file() || ::access(entry.path().c_str(), X_OK) != 0) continue;
    ++programs;
    EXPECT_TRUE(checked.contains(entry.path().filename().string())) << entry.path();
  }
  EXPECT_GT(programs, 0u);
}

// Daemons list the environment they read with their usage.
TEST(ToolUsageTest, DaemonHelpNamesTheEnvironment) {
  for (const char* daemon : {"orbitd", "consentd", "glyphd", "glyphkeeper", "tallyrunner", "lessonsnapd",
                             "prismal-renderserver", "appgenred", "lexicond", "shaderbuildd", "gifpickerhost"}) {
    SCOPED_TRACE(daemon);
    TempDir dir;
    const Outcome help = run(dir, daemon, {"--help"});
    EXPECT_NE(help.out.find("LUMARO_ROOT"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("LUMARO_LOG_STDERR"), std::string::npos) << help.out;
  }
  // And the variables of their own that they read.
  for (const auto& [daemon, variable] : std::vector<std::pair<const char*, const char*>>{
           {"shaderbuildd", "FGL_HANG_TIMER_LENGTH_IN_SECONDS"}, {"shaderbuildd", "LUMARO_GUARD_MALLOC"}}) {
    SCOPED_TRACE(daemon);
    TempDir dir;
    const Outcome help = run(dir, daemon, {"--help"});
    EXPECT_NE(help.out.find(variable), std::string::npos) << help.out;
  }
}

// Without LUMARO_ROOT, on a machine without the IPC runtime folder, a
// daemon says that LUMARO_ROOT is missing and makes nothing under "/".
TEST(ToolUsageTest, DaemonWithoutRootOrRuntimeFolderNamesLumaroRoot) {
  const std::filesystem::path runtime = "/var/run/lumaro/ipc";
  std::error_code error;
  if (std::filesystem::exists(runtime, error)) GTEST_SKIP() << runtime << " exists on this machine";
  const std::set<std::string> before = systemListing();
  for (const std::string& daemon : kServing) {
    SCOPED_TRACE(daemon);
    TempDir dir;
    std::vector<std::string> arguments;
    for (const auto& [name, ordinary] : kOrdinaryRuns)
      if (name == daemon) arguments = ordinary;
    const Outcome outcome = run(dir, daemon, arguments, false);
    if (std::filesystem::exists(runtime, error)) {
      // Made by this run: gone again, and no later daemon is run, as it
      // would serve on this machine.
      removeSystemFolders(appeared(before, systemListing()));
      FAIL() << daemon << " made " << runtime << "\n" << outcome.err;
    }
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find(runtime.string() + " does not exist and LUMARO_ROOT is not set"), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(runtime, error));
  }
}

// With no service running in the root, each client says which socket it
// tried, the layer's reason and what to do, and fails.
TEST(ToolUsageTest, ClientsWithoutTheirServiceSayWhyAndWhatToDo) {
  struct Client {
    const char* name;
    std::vector<std::string> arguments;
    const char* service;
  };
  const std::vector<Client> clients = {
      {"orbitctl", {"--timeout", "20", R"({"type":"BUILD_DEVICE"})"}, "com.orvane.orbitd"},
      {"consentctl", {"call", "resetAccountWithType:", "1"}, "com.orvane.consentd"},
      {"fontclient", {"knownFontProviders:"}, "com.orvane.Glyphcast.glyphkeeper"},
      {"glyphclient", {"checkin"}, "com.orvane.glyphd"},
      {"glyphclient", {"call", "checkin:"}, "com.orvane.glyphd"},
      {"lessonsnap-client", {"date"}, "com.orvane.Lessonry.lessonsnapd"},
      {"zyphlink-send", {"com.test.none", "{}"}, "com.test.none"},
      {"zyphlink-send", {"--reply", "com.test.none", "{}"}, "com.test.none"},
  };
  for (const Client& client : clients) {
    SCOPED_TRACE(client.name + (" " + client.arguments.front()));
    TempDir dir;
    const Outcome outcome = run(dir, client.name, client.arguments);
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.status, -1) << "did not end";
    const std::string socket = (dir.path() / "var/run/lumaro/ipc" / client.service).string();
    EXPECT_NE(outcome.err.find("cannot reach " + std::string(client.service) + " at " + socket +
                               ": "),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("no such service (No such file or directory)"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("start the service first, or set LUMARO_ROOT"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("LUMARO_ROOT is " + dir.path().string()), std::string::npos) << outcome.err;
    // What a client prints on standard output names the cause too, not the
    // error's name twice.
    EXPECT_EQ(outcome.out.find("connection invalid: connection invalid"), std::string::npos) << outcome.out;
  }
  TempDir dir;
  const Outcome lessonsnap = run(dir, "lessonsnap-client", {"date"});
  EXPECT_NE(lessonsnap.out.find(R"("description":"cannot reach com.orvane.Lessonry.lessonsnapd at )"),
            std::string::npos)
      << lessonsnap.out;
  EXPECT_NE(lessonsnap.out.find(": no such service (No such file or directory)"), std::string::npos)
      << lessonsnap.out;
}

}  // namespace
