// zyphlink-send: sends one dictionary message, given as JSON, to a local IPC
// service and prints what comes back as JSON lines.
//
//   zyphlink-send [--reply] [--listen N] [--timeout SECONDS]
//                 [--fd KEY=PATH]... SERVICE [JSON]
//   zyphlink-send --termination-imminent SERVICE
//
// --reply waits for the reply to the message; --listen N (a whole number
// from 0 to 1000000) prints up to N further messages from the service;
// --timeout (seconds above 0, at most 86400, 10 by default) bounds the wait. Passed descriptors print as
// {"$fd": index}. Errors print as {"error": "...", "detail": "..."}.
// Exit status: 0 done, 1 no reply, an error event or a refused request,
// 64 bad arguments (--help prints the usage).

#include <fcntl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/ServiceFailure.h"
#include "platform/system/Usage.h"

using namespace platform;
using namespace platform::ipc;

namespace {

constexpr const char* kUsage =
    "usage: zyphlink-send [--reply] [--listen N] [--timeout SECONDS] [--fd KEY=PATH]... SERVICE [JSON]\n"
    "       zyphlink-send --termination-imminent SERVICE\n";

int usage(const char* why = nullptr) { return platform::system::usageError(kUsage, "zyphlink-send", why); }

constexpr long long kMostListened = 1000000;
constexpr double kLongestTimeoutSeconds = 86400;

// FileDescriptor values have no JSON form: they print as {"$fd": index}.
Value printable(const Value& value) {
  if (auto index = value.fileDescriptorIndex())
    return Value(Dictionary{{"$fd", Value(int64_t(*index))}});
  if (value.isArray()) {
    Array out;
    for (const auto& element : value.arrayValue()) out.push_back(printable(element));
    return Value(std::move(out));
  }
  if (value.isDictionary()) {
    Dictionary out;
    for (const auto& [key, element] : value.dictionaryValue()) out.set(key, printable(element));
    return Value(std::move(out));
  }
  return value;
}

std::mutex gPrintMutex;

void printLine(const Value& value) {
  std::lock_guard lock(gPrintMutex);
  std::cout << encodeJson(printable(value)).bytes << std::endl;
}

// The error as a JSON line and, for a user reading standard error, what
// was tried and what to do.
void printError(const std::string& service, const Event& event) {
  printLine(Value(Dictionary{{"error", Value(connectionErrorName(event.error))},
                             {"detail", Value(event.errorDetail)}}));
  std::fprintf(stderr, "zyphlink-send: %s\n", describeServiceFailure(service, event.errorDetail).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  bool wantReply = false;
  bool terminate = false;
  long long listenCount = 0;
  double timeoutSeconds = 10;
  std::vector<std::pair<std::string, std::string>> fds;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--reply") {
      wantReply = true;
    } else if (arg == "--termination-imminent") {
      terminate = true;
    } else if (arg == "--listen") {
      const char* n = next();
      if (!n) return usage("--listen needs a value");
      if (!platform::system::parseWholeNumber(n, 0, kMostListened, &listenCount))
        return usage("--listen takes a whole number from 0 to 1000000");
    } else if (arg == "--timeout") {
      const char* t = next();
      if (!t) return usage("--timeout needs a value");
      if (!platform::system::parseSeconds(t, kLongestTimeoutSeconds, &timeoutSeconds))
        return usage("--timeout takes a number of seconds above 0, at most 86400");
    } else if (arg == "--fd") {
      const char* spec = next();
      const char* equals = spec ? std::strchr(spec, '=') : nullptr;
      if (!equals) return usage("--fd takes KEY=PATH");
      fds.emplace_back(std::string(spec, equals), std::string(equals + 1));
    } else if (arg.starts_with("--")) {
      return usage(("unknown option " + arg).c_str());
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty()) return usage("no SERVICE given");
  if (positional.size() > 2) return usage("too many arguments");
  const std::string& service = positional[0];

  if (terminate) {
    std::string error;
    if (!requestTerminationImminent(service, &error)) {
      printLine(Value(Dictionary{{"error", Value("termination imminent not delivered")},
                                 {"detail", Value(error)}}));
      return 1;
    }
    printLine(Value(Dictionary{{"delivered", Value(true)}}));
    return 0;
  }

  Message message;
  if (positional.size() == 2) {
    auto decoded = decodeJson(positional[1]);
    if (!decoded.ok() || !decoded.value.isDictionary()) {
      const std::string why =
          "the message must be a JSON object (" + (decoded.ok() ? std::string("not an object") : decoded.error) + ")";
      return usage(why.c_str());
    }
    message = Message(decoded.value.dictionaryValue());
  }
  for (const auto& [key, path] : fds) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      const std::string why = "cannot open " + path + ": " + std::strerror(errno);
      return usage(why.c_str());
    }
    message.setDescriptor(key, Descriptor(UniqueFd(fd)));
  }

  std::mutex mutex;
  std::condition_variable changed;
  long long received = 0;
  bool failed = false;
  bool replied = false;
  bool finishing = false;
  auto queue = dispatch::Queue::serial("zyphlink-send");
  auto connection = Connection::toService(service);
  connection->setTargetQueue(queue);
  connection->setEventHandler([&](const Event& event) {
    std::lock_guard lock(mutex);
    if (event.isMessage()) {
      if (received < listenCount) printLine(Value(event.message.dictionary()));
      ++received;
    } else if (!event.isError(ConnectionError::TerminationImminent) && !finishing && !failed) {
      printError(service, event);
      failed = true;
    }
    changed.notify_all();
  });
  connection->resume();

  if (wantReply) {
    connection->sendWithReply(std::move(message), [&](const Event& event) {
      std::lock_guard lock(mutex);
      if (event.isMessage()) {
        printLine(Value(event.message.dictionary()));
        replied = true;
      } else if (!failed) {
        printError(service, event);
        failed = true;
      }
      changed.notify_all();
    });
  } else if (!connection->send(std::move(message))) {
    std::lock_guard lock(mutex);
    if (!failed) {
      // The connection failed before the send; the cause is the socket's.
      printLine(Value(Dictionary{{"error", Value(connectionErrorName(ConnectionError::Invalid))},
                                 {"detail", Value("message not sent")}}));
      std::fprintf(stderr, "zyphlink-send: %s\n", describeServiceFailure(service, "").c_str());
    }
    failed = true;
  }

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(timeoutSeconds));
  int status = 0;
  {
    std::unique_lock lock(mutex);
    bool done = changed.wait_until(lock, deadline, [&] {
      return failed || ((!wantReply || replied) && received >= listenCount);
    });
    if (failed || !done) status = 1;
    if (!done) std::cerr << "zyphlink-send: timed out\n";
  }
  // Whatever the socket took is delivered after the close; wait until the
  // outgoing queue has gone into it.
  while (connection->outgoingBytes() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    std::lock_guard lock(mutex);
    finishing = true;
  }
  connection->cancel();
  queue.sync([] {});
  return status;
}
