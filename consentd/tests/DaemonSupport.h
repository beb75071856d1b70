#pragma once

// Running consentd and its tools as processes in a test's system root.

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "consentd/Daemon/ConnectionReceiver.h"
#include "consentd/Mercuvo/PVMURLSession.h"
#include "consentd/Pushbeam/HBXConnection.h"
#include "consentd/tests/TestSupport.h"
#include "consentd/tools/StandInServer.h"

extern char** environ;

namespace consentd::testing {

inline std::string binary(const char* name) { return std::string(std::getenv("LUMARO_BIN_DIR")) + "/" + name; }

struct Output {
  int status = -1;
  std::string text;
};

// Runs a tool (inheriting LUMARO_ROOT) and collects its standard output.
inline Output run(const std::string& commandLine) {
  Output out;
  FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Starts consentd in `root`, logging to `log` with run-loop slices of
// `sliceMs` (and `preload`, a library of the build's lib folder, preloaded
// when given), and waits until its push connection is up.
inline void launchDaemon(const std::filesystem::path& root, const std::filesystem::path& log, const char* sliceMs,
                         pid_t* pid, const char* preload = nullptr) {
  std::string rootVariable = "LUMARO_ROOT=" + root.string();
  std::string logVariable = "LUMARO_LOG_FILE=" + log.string();
  std::string slice = std::string("CONSENTD_RUN_SLICE_MS=") + sliceMs;
  std::string quiet = "LUMARO_LOG_STDERR=0";
  std::string path = binary("consentd");
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LUMARO_ROOT=", 12) && std::strncmp(*e, "LUMARO_LOG_FILE=", 16) &&
        (!preload || (std::strncmp(*e, "LD_PRELOAD=", 11) && std::strncmp(*e, "ASAN_OPTIONS=", 13))))
      env.push_back(*e);
  for (std::string* variable : {&rootVariable, &logVariable, &slice, &quiet}) env.push_back(variable->data());
  // A preloaded library comes before the sanitizer's runtime, which would
  // refuse to start without being told that this is meant.
  std::string preloadVariable, sanitizerVariable;
  if (preload) {
    preloadVariable = std::string("LD_PRELOAD=") + std::getenv("LUMARO_LIB_DIR") + "/" + preload;
    const char* options = std::getenv("ASAN_OPTIONS");
    sanitizerVariable = std::string("ASAN_OPTIONS=") + (options ? std::string(options) + ":" : "") +
                        "verify_asan_link_order=0";
    env.push_back(preloadVariable.data());
    env.push_back(sanitizerVariable.data());
  }
  env.push_back(nullptr);
  char* argv[] = {path.data(), nullptr};
  ASSERT_EQ(::posix_spawn(pid, path.c_str(), nullptr, nullptr, argv, env.data()), 0);
  ASSERT_TRUE(waitUntil([&] { return readFileText(log).find("Started HBX connection") != std::string::npos; }))
      << readFileText(log);
}

// A device's root (LUMARO_ROOT's) for a daemon that talks to `server`: the
// strings, a bag of the server's calls, this process's user entitled for
// the connection protocol and as the push broker, and the server's anchor
// as the system's trust store.
inline void prepareDeviceRoot(const TempRoot& root, const standin::StandInServer& server) {
  root.installStrings();
  root.writeServerBag(server.baseURL(), "127.0.0.1");
  root.writeIdentities({{kConnectionEntitlement, true}, {kHBXBrokerEntitlement, true}});
  std::filesystem::create_directories(PVMURLSession::systemTrustStorePath().parent_path());
  std::filesystem::copy_file(server.caFile(), PVMURLSession::systemTrustStorePath());
}

}  // namespace consentd::testing
