#pragma once

// A temporary system root and the real lexicond started in it, on a socket
// that the test binds first (as the service manager would), so the service
// can be reached at once.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/tests/TestSupport.h"
#include "platform/root/Root.h"
#include "services/lexicond/Service.h"

namespace lexicond::testing {

inline std::string binary(const char* name) {
  const char* dir = std::getenv("LUMARO_BIN_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

using platform::ipc::testing::TempRoot;

// The service process, socket-activated in the current LUMARO_ROOT.
class ServiceProcess {
 public:
  ServiceProcess() {
    std::filesystem::create_directories(platform::ipc::Listener::runtimeDirectory());
    int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = platform::ipc::Listener::socketPath(kLexicondServiceName).string();
    EXPECT_LT(path.size(), sizeof address.sun_path);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(path.c_str(), 0666);
    EXPECT_EQ(::listen(socket, 16), 0);
    std::string program = binary("lexicond");
    fLogFile = (platform::systemRoot() / "lexicond.log").string();
    fPid = ::fork();
    if (fPid == 0) {
      int high = ::fcntl(socket, F_DUPFD, 100);
      ::dup2(high, 3);
      ::setenv("LISTEN_FDS", "1", 1);
      ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
      ::setenv("LUMARO_LOG_STDERR", "0", 1);
      ::setenv("LUMARO_LOG_FILE", fLogFile.c_str(), 1);
      char* argv[] = {program.data(), nullptr};
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    ::close(socket);
  }
  ~ServiceProcess() {
    if (fPid > 0) {
      ::kill(fPid, SIGTERM);
      ::waitpid(fPid, nullptr, 0);
    }
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  pid_t pid() const { return fPid; }
  // What the service logged so far.
  std::string log() const {
    std::ifstream in(fLogFile);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Whether the process is still running (not reaped).
  bool running() const {
    int status = 0;
    return ::waitpid(fPid, &status, WNOHANG) == 0;
  }

 private:
  pid_t fPid = -1;
  std::string fLogFile;
};

// A client connection to the service, cancelled when the holder goes.
class Client {
 public:
  Client() : fConnection(platform::ipc::Connection::toService(kLexicondServiceName)) {
    fConnection->setEventHandler([](const platform::ipc::Event&) {});
    fConnection->resume();
  }
  ~Client() { fConnection->cancel(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  platform::ipc::Connection& connection() { return *fConnection; }
  platform::ipc::Event request(platform::ipc::Message message) {
    return fConnection->sendWithReplySync(std::move(message));
  }
  bool send(platform::ipc::Message message) { return fConnection->send(std::move(message)); }

 private:
  std::shared_ptr<platform::ipc::Connection> fConnection;
};

}  // namespace lexicond::testing
