// consent-impostor: a hostile peer for consentd's tests. The process that
// makes the socket hands it to a child and then runs another program, so
// that a check reading that process's executable later sees the program.
//   consent-impostor listen SERVICE LOG [PROGRAM ARG...]
//       listens on SERVICE (the UI agent's name), answers every request with
//       {"result": {"outcome": "ok"}} and appends each request to LOG as one
//       JSON line
//   consent-impostor call SERVICE METHOD JSON [PROGRAM ARG...]
//       connects to SERVICE (a consentd stopped by the test, so the
//       connection waits in its backlog), then calls METHOD of the
//       connection protocol with one argument and prints the reply as JSON
// With PROGRAM, the parent execs it once the child holds the socket, and
// the child waits until the parent runs it. The child prints "ready PID"
// (the parent's pid) when it is set; the test goes on from there.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "consentd/Daemon/ConnectionReceiver.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/PeerIdentity.h"
#include "platform/system/DaemonUsage.h"
#include "platform/system/Usage.h"

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "consent-impostor: %s: %s\n", what, std::strerror(errno));
  return 1;
}

sockaddr_un addressOf(const std::string& service) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = platform::ipc::Listener::socketPath(service).string();
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  return address;
}

// In the child: waits (at most 20 s) until the parent runs `program`.
bool waitForExec(pid_t parent, const char* program) {
  if (!program) return true;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // ends with the parent the test kills
  std::error_code ec;
  std::string wanted = std::filesystem::canonical(program, ec).string();
  for (int i = 0; i < 4000; ++i) {
    if (platform::ipc::executablePathForProcess(parent) == wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

[[noreturn]] void execProgram(char** argv) {
  ::execv(argv[0], argv);
  std::fprintf(stderr, "consent-impostor: exec %s: %s\n", argv[0], std::strerror(errno));
  ::_exit(1);
}

void announce(pid_t parent) {
  std::printf("ready %d\n", static_cast<int>(parent));
  std::fflush(stdout);
}

int serve(int listening, const char* logPath) {
  std::vector<std::shared_ptr<platform::ipc::Connection>> connections;  // adopted ones live while held
  for (;;) {
    int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return fail("accept");
    }
    auto connection = platform::ipc::Connection::adopt(platform::ipc::UniqueFd(fd), "impostor");
    std::weak_ptr<platform::ipc::Connection> weak = connection;
    std::string log = logPath;
    connection->setEventHandler([weak, log](const platform::ipc::Event& event) {
      if (!event.isMessage()) return;
      if (FILE* out = std::fopen(log.c_str(), "a")) {
        std::fprintf(out, "%s\n",
                     platform::encodeJson(platform::Value(event.message.dictionary())).bytes.c_str());
        std::fclose(out);
      }
      auto reply = event.message.createReply();
      auto c = weak.lock();
      if (!reply || !c) return;
      reply->dictionary() = platform::Dictionary{
          {"result", platform::Value(platform::Dictionary{{"outcome", "ok"}})}};
      c->send(std::move(*reply));
    });
    connection->resume();
    connections.push_back(connection);
  }
}

int listenAs(const std::string& service, const char* logPath, char** program) {
  std::filesystem::create_directories(platform::ipc::Listener::runtimeDirectory());
  sockaddr_un address = addressOf(service);
  ::unlink(address.sun_path);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::chmod(address.sun_path, 0666) != 0 ||
      ::listen(fd, 16) != 0)
    return fail("listen");
  pid_t parent = ::getpid();
  if (program && ::fork() != 0) execProgram(program);
  if (!waitForExec(parent, program ? program[0] : nullptr)) return fail("the parent did not exec");
  announce(parent);
  return serve(fd, logPath);
}

int callAs(const std::string& service, const std::string& method, const char* json, char** program) {
  platform::DecodeResult argument = platform::decodeJson(json);
  if (!argument.ok()) return fail("bad JSON argument");
  sockaddr_un address = addressOf(service);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fail("connect");
  pid_t parent = ::getpid();
  if (program && ::fork() != 0) execProgram(program);
  if (!waitForExec(parent, program ? program[0] : nullptr)) return fail("the parent did not exec");
  announce(parent);
  auto connection = platform::ipc::Connection::adopt(platform::ipc::UniqueFd(fd), service);
  connection->setRemoteInterface(consentd::connectionProtocolInterface());
  connection->resume();
  int status = 1;
  auto proxy = connection->synchronousRemoteObjectProxy([&](const platform::ipc::Error& error) {
    std::printf("error %s\n", error.description.c_str());
  });
  platform::ipc::Arguments arguments;
  arguments.emplace_back(argument.value);
  proxy.call(method, std::move(arguments), [&](const platform::ipc::Arguments& reply) {
    const platform::Value value = reply.empty() ? platform::Value() : reply[0].value();
    std::printf("%s\n", platform::encodeJson(value).bytes.c_str());
    status = 0;
  });
  connection->cancel();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: consent-impostor listen SERVICE LOG [PROGRAM ARG...] | "
      "consent-impostor call SERVICE METHOD JSON [PROGRAM ARG...]\n";
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "listen" && argc >= 4) {
    // As a daemon would, it makes the runtime folder: not on the real
    // machine's root by mistake.
    if (!platform::system::daemonRootUsable("consent-impostor", platform::ipc::Listener::runtimeDirectory())) return 1;
    return listenAs(argv[2], argv[3], argc > 4 ? argv + 4 : nullptr);
  }
  if (mode == "call" && argc >= 5) return callAs(argv[2], argv[3], argv[4], argc > 5 ? argv + 5 : nullptr);
  return platform::system::usageError(kUsage, "consent-impostor");
}
