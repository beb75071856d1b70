// orbitctl: a small client of orbitd's IPC protocol, standing in for the
// platform's location service. It connects to "com.orvane.orbitd", sends the
// greeting and the requests given as JSON (the protocol's JSON form of a
// proto::orbitd::Request, e.g. '{"type":"BUILD_DEVICE"}'), and prints every
// response and indication it receives as one JSON line:
//   {"response": {...}}   {"indication": {...}}   {"event": "invalid"}
//
// Usage: orbitctl [options] [REQUEST_JSON ...]
//   --no-greeting         do not send the "connection_ns" greeting
//   --count N             wait until N messages (responses and indications)
//                         arrived (default: one per request, plus STATUS for
//                         the greeting)
//   --wait-indication T   wait until an indication of type T (e.g. STATUS)
//   --timeout S           give up after S seconds (10); exit status 2
//   --time-ns N           the "timeNs" of the requests (default: now)
//   --raw-hex HEX         send these bytes as "orbitdRequest" (any content)
//   --gap-ms N            pause between requests (0)
//   --hold                stay connected until standard input closes
// Exit status: 0 when what was waited for arrived, 2 on time-out, 3 when the
// connection ended first, 1 on bad arguments.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/util/json_util.h>

#include "OrbitdProtocol.pb.h"
#include "platform/clock/Clock.h"
#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"

namespace {

struct Options {
  bool greeting = true;
  int count = -1;
  std::string waitIndication;
  double timeoutSeconds = 10;
  bool timeGiven = false;
  uint64_t timeNs = 0;
  std::vector<std::string> payloads;  // serialized requests, in order
  int gapMs = 0;
  bool hold = false;
};

bool hexToBytes(const std::string& hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = hex.substr(i, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (end != pair.c_str() + 2) return false;
    out.push_back(static_cast<char>(value));
  }
  return true;
}

int usage(const char* why) {
  std::fprintf(stderr, "orbitctl: %s\n", why);
  return 1;
}

std::string toJson(const google::protobuf::Message& message) {
  std::string json;
  google::protobuf::util::JsonPrintOptions options;
  options.preserve_proto_field_names = true;
  (void)google::protobuf::util::MessageToJsonString(message, &json, options);
  return json;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int requests = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--no-greeting") {
      options.greeting = false;
    } else if (arg == "--hold") {
      options.hold = true;
    } else if (arg == "--count" || arg == "--timeout" || arg == "--time-ns" || arg == "--wait-indication" ||
               arg == "--raw-hex" || arg == "--gap-ms") {
      const char* value = next();
      if (!value) return usage("missing option value");
      if (arg == "--count") options.count = std::atoi(value);
      if (arg == "--timeout") options.timeoutSeconds = std::atof(value);
      if (arg == "--gap-ms") options.gapMs = std::atoi(value);
      if (arg == "--wait-indication") options.waitIndication = value;
      if (arg == "--time-ns") {
        options.timeGiven = true;
        options.timeNs = std::strtoull(value, nullptr, 10);
      }
      if (arg == "--raw-hex") {
        std::string bytes;
        if (!hexToBytes(value, bytes)) return usage("bad hex");
        options.payloads.push_back(bytes);
        ++requests;
      }
    } else {
      proto::orbitd::Request request;
      if (!google::protobuf::util::JsonStringToMessage(arg, &request).ok()) return usage("bad request JSON");
      std::string bytes;
      request.SerializeToString(&bytes);
      options.payloads.push_back(bytes);
      ++requests;
    }
  }
  if (options.count < 0 && options.waitIndication.empty()) options.count = requests + (options.greeting ? 1 : 0);

  std::mutex mutex;
  std::condition_variable changed;
  int received = 0;
  bool indicationSeen = false;
  bool ended = false;

  auto queue = platform::dispatch::Queue::serial("com.orvane.orbitctl");
  auto connection = platform::ipc::Connection::toService("com.orvane.orbitd");
  connection->setTargetQueue(queue);
  connection->setEventHandler([&](const platform::ipc::Event& event) {
    std::string line;
    bool counted = false;
    bool wanted = false;
    if (event.isError()) {
      line = std::string("{\"event\":\"") + platform::ipc::connectionErrorName(event.error) + "\"}";
    } else if (event.isMessage()) {
      if (const platform::Bytes* data = event.message.data("orbitdResponse")) {
        proto::orbitd::Response response;
        if (response.ParseFromArray(data->data(), static_cast<int>(data->size())))
          line = "{\"response\":" + toJson(response) + "}";
        counted = true;
      } else if (const platform::Bytes* indicationData = event.message.data("orbitdIndication")) {
        proto::orbitd::Indication indication;
        if (indication.ParseFromArray(indicationData->data(), static_cast<int>(indicationData->size()))) {
          line = "{\"indication\":" + toJson(indication) + "}";
          wanted = !options.waitIndication.empty() &&
                   proto::orbitd::Indication_Type_Name(indication.type()) == options.waitIndication;
        }
        counted = true;
      }
    }
    if (!line.empty()) {
      std::fprintf(stdout, "%s\n", line.c_str());
      std::fflush(stdout);
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (counted) ++received;
    if (wanted) indicationSeen = true;
    if (event.isError(platform::ipc::ConnectionError::Invalid) ||
        event.isError(platform::ipc::ConnectionError::Interrupted))
      ended = true;
    changed.notify_all();
  });
  connection->resume();

  if (options.greeting) {
    platform::ipc::Message greeting;
    greeting.set("connection_ns", platform::Value(static_cast<uint64_t>(platform::clock::continuousNs())));
    connection->send(std::move(greeting));
  }
  uint64_t number = 0;
  for (const std::string& payload : options.payloads) {
    if (options.gapMs > 0 && number > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.gapMs));
    platform::ipc::Message message;
    message.setData("orbitdRequest", payload);
    message.set("requestNumber", platform::Value(static_cast<uint64_t>(++number)));
    message.set("timeNs", platform::Value(options.timeGiven ? options.timeNs : platform::clock::continuousNs()));
    connection->send(std::move(message));
  }

  int status = 0;
  {
    std::unique_lock<std::mutex> lock(mutex);
    const bool done = changed.wait_for(lock, std::chrono::duration<double>(options.timeoutSeconds), [&] {
      if (!options.waitIndication.empty()) return indicationSeen || ended;
      return received >= options.count || ended;
    });
    const bool satisfied = options.waitIndication.empty() ? received >= options.count : indicationSeen;
    status = satisfied ? 0 : (done ? 3 : 2);
  }
  if (options.hold) {
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
  }
  std::fflush(stdout);
  ::_exit(status);
}
