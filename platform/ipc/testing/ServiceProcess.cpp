#include "platform/ipc/testing/ServiceProcess.h"

#include <spawn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/ipc/Listener.h"

extern char** environ;

namespace platform::ipc::testing {

namespace {

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::string buildProgram(const std::string& name) {
  const char* bin = std::getenv("LUMARO_BIN_DIR");
  return (std::filesystem::path(bin ? bin : ".") / name).string();
}

pid_t spawnService(const std::string& program, const std::vector<std::string>& extra) {
  // By name: an inherited entry keeps its first value, as getenv reads it;
  // an added one replaces it, the last of a name winning.
  std::map<std::string, std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace(nameOf(*e), *e);
  environment["LUMARO_LOG_STDERR"] = "LUMARO_LOG_STDERR=0";
  for (const std::string& entry : extra) environment[nameOf(entry)] = entry;
  std::vector<char*> envp;
  for (auto& [name, entry] : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

bool waitForService(const std::string& serviceName, double seconds) {
  const auto socket = Listener::socketPath(serviceName);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!std::filesystem::exists(socket)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace platform::ipc::testing
