// fontclient: calls one method of the font installation service and prints
// the reply. For tests and scripts.
//
//   fontclient <method> [<argument as JSON> ...]
//
// Prints the reply's arguments as one JSON array on standard output; exit
// status 0 when a reply came (or a one-way method was sent), 1 when the call
// failed (with the reason on standard error), 64 for a usage error (--help
// prints the usage).
#include <cstdio>
#include <string>

#include "platform/core/ValueCodec.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/ServiceFailure.h"
#include "platform/system/Usage.h"

using platform::fonts::OZGlyphkeeper;

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: fontclient <method> [<argument as JSON> ...]\n";
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc < 2) return platform::system::usageError(kUsage);
  const auto* method = OZGlyphkeeper::zyphlinkInterface().find(argv[1]);
  if (!method) {
    const std::string why = std::string("unknown method ") + argv[1];
    return platform::system::usageError(kUsage, "fontclient", why.c_str());
  }
  platform::ipc::Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    platform::DecodeResult decoded = platform::decodeJson(argv[i]);
    if (!decoded) {
      std::fprintf(stderr, "fontclient: argument %d is not JSON: %s\n", i - 1, decoded.error.c_str());
      return 64;
    }
    arguments.push_back(decoded.value.isNull() ? platform::ipc::Argument() : platform::ipc::Argument(decoded.value));
  }
  // A connection of its own rather than the framework's, whose failures
  // reach only the log: a user of the tool needs the reason.
  auto connection = platform::ipc::Connection::toService(platform::fonts::kGlyphkeeperServiceName);
  connection->setRemoteInterface(OZGlyphkeeper::zyphlinkInterface());
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  auto proxy = connection->synchronousRemoteObjectProxy([&](const platform::ipc::Error& error) {
    const std::string text =
        platform::ipc::isConnectionFailure(error)
            ? platform::ipc::describeServiceFailure(platform::fonts::kGlyphkeeperServiceName, error.description)
            : error.description;
    std::fprintf(stderr, "fontclient: %s failed - %s\n", argv[1], text.c_str());
  });
  std::optional<platform::ipc::Arguments> reply;
  if (!method->hasReply) {
    if (proxy.call(argv[1], std::move(arguments))) reply = platform::ipc::Arguments{};
  } else {
    proxy.call(argv[1], std::move(arguments), [&reply](const platform::ipc::Arguments& args) { reply = args; });
  }
  connection->cancel();
  if (!reply) return 1;
  platform::Array values;
  for (const auto& a : *reply) values.push_back(a.isError() ? a.error()->toValue() : a.value());
  platform::EncodeResult encoded = platform::encodeJson(platform::Value(std::move(values)));
  std::printf("%s\n", encoded.ok() ? encoded.bytes.c_str() : "[]");
  return 0;
}
