// consentctl: a small client of consentd for tests and scripts.
//   consentctl call METHOD [JSON-ARGUMENT]...   calls a method of the
//       connection protocol; a method with a completion prints its reply
//       argument as one JSON line
//   consentctl push TOPIC JSON-USERINFO         delivers a push, as the push
//       broker does, on consentd's delegate port
// Exit status: 0 when the call or delivery went out (and, with a
// completion, came back without an error), 64 for bad arguments (--help
// prints the usage), 1 otherwise.
#include <cstdio>
#include <string>

#include "consentd/Daemon/ConnectionReceiver.h"
#include "consentd/Daemon/RemoteNotificationHandler.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/ServiceFailure.h"
#include "platform/system/Usage.h"

namespace {
constexpr const char* kUsage = "usage: consentctl call METHOD [JSON]... | consentctl push TOPIC JSON\n";

int usage(const char* why = nullptr) { return platform::system::usageError(kUsage, "consentctl", why); }

std::optional<platform::Value> parse(const char* text) {
  platform::DecodeResult result = platform::decodeJson(text);
  if (!result.ok()) {
    std::fprintf(stderr, "consentctl: bad JSON argument %s: %s\n", text, result.error.c_str());
    return std::nullopt;
  }
  return result.value;
}
}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc < 3) return usage();
  const std::string command = argv[1];
  if (command == "push") {
    if (argc != 4) return usage();
    auto info = parse(argv[3]);
    if (!info) return platform::system::kUsageError;
    auto connection = platform::ipc::Connection::toService(consentd::kNamedDelegatePort);
    connection->setEventHandler([](const platform::ipc::Event&) {});
    connection->resume();
    platform::ipc::Message message;
    message.set("topic", platform::Value(argv[2]));
    message.set("userInfo", *info);
    // A reply-less message is sent once the connection is up; waiting for
    // the peer's reply (it sends none) would block, so close politely.
    bool sent = connection->send(std::move(message));
    connection->cancel();
    if (!sent)
      std::fprintf(stderr, "consentctl: %s\n",
                   platform::ipc::describeServiceFailure(consentd::kNamedDelegatePort, "").c_str());
    return sent ? 0 : 1;
  }
  if (command != "call") return usage(("unknown command " + command).c_str());
  const std::string method = argv[2];
  const auto* description = consentd::connectionProtocolInterface().find(method);
  if (!description) {
    return usage(("no method " + method).c_str());
  }
  platform::ipc::Arguments arguments;
  for (int i = 3; i < argc; ++i) {
    auto value = parse(argv[i]);
    if (!value) return platform::system::kUsageError;
    arguments.emplace_back(std::move(*value));
  }
  auto connection = platform::ipc::Connection::toService(consentd::ConnectionServiceName);
  connection->setRemoteInterface(consentd::connectionProtocolInterface());
  connection->resume();
  int status = 1;
  auto proxy = connection->synchronousRemoteObjectProxy([&](const platform::ipc::Error& error) {
    const std::string text = platform::ipc::isConnectionFailure(error)
                                 ? platform::ipc::describeServiceFailure(consentd::ConnectionServiceName,
                                                                         error.description)
                                 : error.description;
    std::fprintf(stderr, "consentctl: %s\n", text.c_str());
    status = 1;
  });
  bool ok = proxy.call(method, std::move(arguments), [&](const platform::ipc::Arguments& reply) {
    const platform::Value value = reply.empty() ? platform::Value() : reply[0].value();
    std::printf("%s\n", platform::encodeJson(value).bytes.c_str());
    status = value.isNull() ? 0 : 1;
  });
  if (!description->hasReply) status = ok ? 0 : 1;
  connection->cancel();
  return status;
}
