// The service as a process: socket activation, the command-line client and
// the platform's termination-imminent control path, over real sockets.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/core/ValueCodec.h"
#include "platform/ipc/tests/TestService.h"

namespace platform::ipc {
namespace {

using testing::Inbox;
using testing::TempRoot;
using testing::TestService;

// Runs the echo and send programs as child processes against real Unix sockets and checks their
// output, exit status and the events they cause. Each test makes a TempRoot before any listener,
// client or child, because that sets LUMARO_ROOT, which children inherit and under which the
// socket paths lie. Child forks a program with its standard output on a pipe; tests using the echo
// program read "ready" before connecting, while TestService listens in this process as soon as it
// is constructed. Programs come from LUMARO_BIN_DIR, or the current directory when it is unset.
std::string binary(const char* name) {
  const char* dir = std::getenv("LUMARO_BIN_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

// A child process whose standard output the test reads line by line.
class Child {
 public:
  // Runs argv; when `activationSocket` >= 0 it becomes descriptor 3 with
  // LISTEN_FDS=1 and LISTEN_PID set to the child.
  Child(std::vector<std::string> argv, int activationSocket = -1)
      : Child(std::move(argv), activationSocket >= 0 ? std::vector<int>{activationSocket}
                                                     : std::vector<int>{},
              "") {}
  // The same with several descriptors (3, 4, ...) and LISTEN_FDNAMES.
  Child(std::vector<std::string> argv, std::vector<int> sockets, std::string names) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    fPid = ::fork();
    if (fPid == 0) {
      ::dup2(out[1], 1);
      // Done after the fork because LISTEN_PID must hold the child's own pid.
      if (!sockets.empty()) {
        // Copies go to 100 and above first so that no dup2 overwrites a socket still to be placed:
        // with sockets {4, 3}, copying 4 straight onto 3 would lose the second one.
        std::vector<int> high;
        for (int fd : sockets) high.push_back(::fcntl(fd, F_DUPFD, 100));
        for (size_t i = 0; i < high.size(); ++i) ::dup2(high[i], int(3 + i));
        ::setenv("LISTEN_FDS", std::to_string(sockets.size()).c_str(), 1);
        ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
        if (!names.empty()) ::setenv("LISTEN_FDNAMES", names.c_str(), 1);
      }
      // The pointers refer to argv's own strings, which live until execv replaces the process.
      // execv returns only on failure; _exit then ends the child with 127 without flushing stdio
      // buffers copied from the test.
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent's write end had to be closed first: while it stayed open, line() would block at
    // the end of the child's output instead of returning "".
    fOut = ::fdopen(out[0], "r");
  }
  ~Child() {
    // A failed fork leaves -1 in fPid, and kill(-1) would signal every process it may, hence the
    // check for a positive pid.
    if (fPid > 0 && !fExited) {
      ::kill(fPid, SIGTERM);
      ::waitpid(fPid, nullptr, 0);
    }
    if (fOut) ::fclose(fOut);
  }
  // The next line of output ("" at its end).
  std::string line() {
    char buffer[4096];
    if (!std::fgets(buffer, sizeof buffer, fOut)) return {};
    std::string text(buffer);
    // An empty line therefore reads the same as the end of output.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Reaps the child and returns its exit status, or -1 when a signal ended it. There is no time
  // limit, so call it only for a program that ends by itself; the echo service, once ready, runs
  // until killed.
  int wait() {
    int status = 0;
    ::waitpid(fPid, &status, 0);
    fExited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid() const { return fPid; }

 private:
  pid_t fPid = -1;
  FILE* fOut = nullptr;
  // Set once wait() has reaped the child: its pid may then be reused, so the destructor must not
  // signal it.
  bool fExited = false;
};

// Under a umask that lets the group write, the runtime folder the layer makes
// is still 0755 (and so accepted): the service listens.
TEST(ServiceTest, TheRuntimeFolderMadeUnderAGroupWritableUmaskIsAccepted) {
  TempRoot root;
  // A folder created with mode 0777 would come out as 0775 under this mask. The old mask returns
  // before the first ASSERT, so an early exit cannot leave it changed for later tests.
  const mode_t saved = ::umask(002);
  auto listener = Listener::forService("com.test.umask");
  ::umask(saved);
  ASSERT_NE(listener, nullptr);
  // Checks each folder from the runtime folder up to, but not including, the root, which mkdtemp
  // made with its own mode.
  for (auto folder = Listener::runtimeDirectory(); folder != root.path(); folder = folder.parent_path()) {
    SCOPED_TRACE(folder.string());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
  }
  listener->cancel();
}

TEST(ServiceTest, SocketActivatedListenerServesLikeABoundOne) {
  for (bool activated : {false, true}) {
    SCOPED_TRACE(activated ? "socket handed over" : "socket bound by the service");
    // A fresh root for each pass lets both use the same service name. Being declared before the
    // child, it is removed only after the child has stopped.
    TempRoot root;
    const std::string name = "com.test.activated";
    UniqueFd socket;
    if (activated) {
      // What the service manager does: bind and listen, then start the
      // service with the socket.
      std::filesystem::create_directories(Listener::runtimeDirectory());
      socket = UniqueFd(::socket(AF_UNIX, SOCK_STREAM, 0));
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, Listener::socketPath(name).c_str());
      ASSERT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ASSERT_EQ(::listen(socket.get(), 16), 0);
    }
    Child service({binary("zyphlink-echo"), name}, activated ? socket.get() : -1);
    // A service that binds its own socket has none to connect to before this line.
    ASSERT_EQ(service.line(), "ready");
    auto connection = Connection::toService(name);
    connection->setEventHandler([](const Event&) {});
    connection->resume();
    Message request;
    request.set("n", Value(uint64_t(41)));
    Event reply = connection->sendWithReplySync(std::move(request));
    ASSERT_TRUE(reply.isMessage()) << reply.description();
    EXPECT_EQ(reply.message.uint64("n"), 41u);
    EXPECT_EQ(reply.message.boolean("activated"), activated);
    EXPECT_EQ(reply.message.int64("pid"), service.pid());
    // The kernel names who listened on the socket: the service, or for a
    // handed-over socket the manager that made it (this test).
    EXPECT_EQ(connection->processIdentifier(), activated ? ::getpid() : service.pid());
    connection->cancel();
  }
}

// Uses EXPECT because ASSERT cannot return from a function with a result. The caller keeps the
// socket open until the child has been forked.
UniqueFd listeningSocket(const std::string& name) {
  std::filesystem::create_directories(Listener::runtimeDirectory());
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, Listener::socketPath(name).c_str());
  EXPECT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(socket.get(), 16), 0);
  return socket;
}

TEST(ServiceTest, ActivationPicksTheDescriptorNamedAfterTheService) {
  TempRoot root;
  UniqueFd other = listeningSocket("com.test.other");
  // Second in the list, so it becomes descriptor 4. A service that simply took descriptor 3 would
  // listen for the other name and leave the request below unanswered.
  UniqueFd mine = listeningSocket("com.test.mine");
  Child service({binary("zyphlink-echo"), "com.test.mine"}, {other.get(), mine.get()},
                "com.test.other:com.test.mine");
  ASSERT_EQ(service.line(), "ready");
  auto connection = Connection::toService("com.test.mine");
  connection->setEventHandler([](const Event&) {});
  connection->resume();
  Event reply = connection->sendWithReplySync(Message());
  ASSERT_TRUE(reply.isMessage()) << reply.description();
  EXPECT_TRUE(reply.message.boolean("activated"));
}

TEST(ServiceTest, HandedOverDescriptorThatIsNoListeningSocketIsRefused) {
  TempRoot root;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  UniqueFd read(fds[0]), write(fds[1]);
  Child service({binary("zyphlink-echo"), "com.test.pipe"}, read.get());
  EXPECT_EQ(service.line(), "");  // it never listens
  // Status 1 is the program's own refusal; a program that could not be started would give 127.
  EXPECT_EQ(service.wait(), 1);
}

TEST(ServiceTest, CommandLineClientPrintsRepliesAsJsonLines) {
  TempRoot root;
  TestService service("com.test.cli");
  service.answer = [](const Message& request, Message& reply) {
    reply.set("sum", Value(request.int64("a") + request.int64("b")));
    reply.set("text", Value("ok"));
  };
  Child client({binary("zyphlink-send"), "--reply", "com.test.cli", R"({"a": 2, "b": 40})"});
  auto decoded = decodeJson(client.line());
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.value["sum"].int64Value(), 42);
  EXPECT_EQ(decoded.value["text"].stringValue(), "ok");
  EXPECT_EQ(client.wait(), 0);

  // Nothing listens under this name, so the error arrives as a JSON line on standard output with
  // exit status 1.
  Child missing({binary("zyphlink-send"), "--reply", "com.test.missing", "{}"});
  EXPECT_EQ(decodeJson(missing.line()).value["error"].stringValue(), "connection invalid");
  EXPECT_EQ(missing.wait(), 1);
}

TEST(ServiceTest, ControlToolDeliversTerminationImminentToEveryConnection) {
  TempRoot root;
  TestService service("com.test.control");
  // Even an empty answer sends a reply, since TestService creates it beforehand; with no answer
  // set, the calls below would get none.
  service.answer = [](const Message&, Message&) {};
  testing::Client a("com.test.control"), b("com.test.control");
  // A reply proves that the service has accepted this connection, so both are in place before the
  // tool runs.
  ASSERT_TRUE(a->sendWithReplySync(Message()).isMessage());
  ASSERT_TRUE(b->sendWithReplySync(Message()).isMessage());
  Child tool({binary("zyphlink-send"), "--termination-imminent", "com.test.control"});
  EXPECT_EQ(decodeJson(tool.line()).value["delivered"].boolValue(), true);
  EXPECT_EQ(tool.wait(), 0);
  // The tool's exit does not mean the handlers have run, so the test waits for one event from each
  // of the two connections.
  ASSERT_TRUE(service.events.waitUntil([](const std::vector<Event>& events) {
    return std::count_if(events.begin(), events.end(), [](const Event& e) {
             return e.isError(ConnectionError::TerminationImminent);
           }) == 2;
  }));
  ASSERT_TRUE(service.listenerEvents.waitFor(1));
  EXPECT_TRUE(service.listenerEvents.items()[0].isError(ConnectionError::TerminationImminent));
}


// A service that admits one client and refuses every later connection, as a
// daemon with a single client does: the platform's request still reaches the
// admitted client, and the control connection never reaches the handler.
TEST(ServiceTest, TerminationImminentReachesAServiceThatAdmitsNoNewClient) {
  TempRoot root;
  TestService service("com.test.single");
  service.answer = [](const Message&, Message&) {};
  testing::Client admitted("com.test.single");
  ASSERT_TRUE(admitted->sendWithReplySync(Message()).isMessage());
  std::atomic<int> offered{0};
  // Installed only after the admitted client's round trip, so it sees later connections alone. The
  // count is atomic because the handler may run on another thread.
  service.listener->setAcceptHandler([&](const std::shared_ptr<Connection>&) {
    ++offered;
    return false;
  });
  EXPECT_TRUE(std::filesystem::exists(Listener::controlSocketPath("com.test.single")));

  Child tool({binary("zyphlink-send"), "--termination-imminent", "com.test.single"});
  EXPECT_EQ(decodeJson(tool.line()).value["delivered"].boolValue(), true);
  EXPECT_EQ(tool.wait(), 0);
  ASSERT_TRUE(service.events.waitUntil([](const std::vector<Event>& events) {
    return std::any_of(events.begin(), events.end(),
                       [](const Event& e) { return e.isError(ConnectionError::TerminationImminent); });
  }));
  EXPECT_EQ(offered.load(), 0);

  // The files are checked without waiting, so cancel() must have removed both sockets by the time
  // it returns. TestService's destructor cancels again, so a repeated call must be harmless.
  service.listener->cancel();
  EXPECT_FALSE(std::filesystem::exists(Listener::controlSocketPath("com.test.single")));
  EXPECT_FALSE(std::filesystem::exists(Listener::socketPath("com.test.single")));
}

}  // namespace
}  // namespace platform::ipc
