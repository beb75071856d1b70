// glyphclient: a client of the font daemon for tests and scripts.
//
//   glyphclient checkin [--picker] [--read]
//       checks in (checkin: or checkinForFontPicker:) and prints the reply
//       as one JSON line; with --read, one line per font of "fontsInfo":
//       "read <path> direct=<sha256|denied> token=<sha256|->", the second
//       through the reply's read-extension tokens.
//   glyphclient listen <count> [<seconds>]
//       checks in, prints "checked-in", then prints each
//       fontAddedInfo:addedURLStrings:removedURLStrings: as a JSON array;
//       ends after <count> messages (status 0) or the timeout (status 1).
//   glyphclient netloom
//       checks in, then checks in a web-content listener of this process
//       through checkinForNetloomProcess:reply: and prints what it was sent.
//   glyphclient call <method> [<argument as JSON> ...]
//       calls one method and prints the reply's arguments as a JSON array.
//
// Exit status 0 on success, 1 when a call failed, 64 for a usage error
// (--help prints the usage).
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fonts/glyphd/GlyphcastInterfaces.h"
#include "fonts/glyphd/Platform/EventStream.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/ServiceFailure.h"
#include "platform/system/Usage.h"

using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::ipc::Argument;
using platform::ipc::Arguments;

namespace {

std::shared_ptr<platform::ipc::Connection> gConnection;

std::shared_ptr<platform::ipc::Connection> connect(std::shared_ptr<platform::ipc::ExportedObject> object = nullptr) {
  auto c = platform::ipc::Connection::toService(glyphd::kGlyphdServiceName);
  c->setTargetQueue(platform::dispatch::Queue::serial("glyphclient"));
  c->setRemoteInterface(glyphd::glyphcastDaemonProtocol());
  if (object) {
    c->setExportedInterface(glyphd::glyphcastClientProtocol());
    c->setExportedObject(std::move(object));
  }
  c->setEventHandler([](const platform::ipc::Event&) {});
  c->resume();
  return c;
}

std::string json(const Value& v) {
  auto encoded = platform::encodeJson(v);
  return encoded.ok() ? encoded.bytes : "null";
}

std::string jsonArguments(const Arguments& args) {
  Array values;
  for (const auto& a : args) values.push_back(a.isError() ? a.error()->toValue() : a.value());
  return json(Value(std::move(values)));
}

std::optional<Arguments> call(const std::string& method, Arguments arguments) {
  std::optional<Arguments> result;
  const auto* m = glyphd::glyphcastDaemonProtocol().find(method);
  auto proxy = gConnection->synchronousRemoteObjectProxy([&method](const platform::ipc::Error& error) {
    if (platform::ipc::isConnectionFailure(error)) {
      std::fprintf(stderr, "glyphclient: %s failed - %s\n", method.c_str(),
                   platform::ipc::describeServiceFailure(glyphd::kGlyphdServiceName, error.description).c_str());
    } else {
      std::fprintf(stderr, "glyphclient: %s failed - %s\n", method.c_str(), error.description.c_str());
    }
  });
  if (m && !m->hasReply) {
    if (proxy.call(method, std::move(arguments))) result = Arguments{};
    return result;
  }
  proxy.call(method, std::move(arguments), [&result](const Arguments& args) { result = args; });
  return result;
}

std::string digest(int fd) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) EVP_DigestUpdate(ctx, buffer, size_t(n));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx, md, &length);
  EVP_MD_CTX_free(ctx);
  if (n < 0) return "unreadable";
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", md[i]);
    hex += two;
  }
  return hex;
}

std::string readThroughToken(const Value& token, const std::optional<std::string>& path) {
  if (!token.isData()) return {};
  auto reply = call("consumeReadExtension:path:reply:", {token, path ? Argument(*path) : Argument()});
  if (!reply || reply->empty() || !(*reply)[0].isDescriptor()) return {};
  return digest((*reply)[0].descriptor().get());
}

int checkin(bool picker, bool read) {
  auto reply = call(picker ? "checkinForFontPicker:" : "checkin:", {});
  if (!reply) return 1;
  Value info = reply->empty() ? Value() : (*reply)[0].value();
  std::printf("%s\n", json(info).c_str());
  if (!read) return 0;
  for (const auto& [path, font] : info["fontsInfo"].dictionaryValue()) {
    std::string direct = "denied";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      direct = digest(fd);
      ::close(fd);
    }
    std::string viaToken = readThroughToken(font["data"], std::nullopt);
    for (const char* key : {"extension.provider", "extension", "extension.fontasset"})
      if (viaToken.empty()) viaToken = readThroughToken(info[key], path);
    std::printf("read %s direct=%s token=%s\n", path.c_str(), direct.c_str(), viaToken.empty() ? "-" : viaToken.c_str());
  }
  return 0;
}

int listen(size_t count, int seconds) {
  std::mutex mutex;
  std::condition_variable changed;
  size_t received = 0;
  auto object = std::make_shared<platform::ipc::ExportedObject>();
  object->implement("fontAddedInfo:addedURLStrings:removedURLStrings:", [&](const platform::ipc::Call& c) {
    std::lock_guard<std::mutex> lock(mutex);
    std::printf("%s\n", jsonArguments(c.arguments()).c_str());
    std::fflush(stdout);
    ++received;
    changed.notify_all();
  });
  gConnection = connect(object);
  if (!call("checkin:", {})) return 1;
  std::printf("checked-in\n");
  std::fflush(stdout);
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return received >= count; }) ? 0 : 1;
}

int netloom() {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Value> delivered;
  auto listener = platform::ipc::Listener::anonymous();
  auto queue = platform::dispatch::Queue::serial("glyphclient.netloom");
  listener->setTargetQueue(queue);
  listener->setAcceptHandler([&](const std::shared_ptr<platform::ipc::Connection>& c) {
    auto object = std::make_shared<platform::ipc::ExportedObject>();
    object->implement("ping:", [](const platform::ipc::Call& call) { call.reply({"pong"}); });
    object->implement("userInstalledFontsInfo:reply:", [&](const platform::ipc::Call& call) {
      std::lock_guard<std::mutex> lock(mutex);
      delivered = call[0].value();
      changed.notify_all();
      call.reply({});
    });
    c->setTargetQueue(queue);
    c->setExportedInterface(glyphd::glyphcastNetloomSupportServerProtocol());
    c->setExportedObject(object);
    c->setEventHandler([](const platform::ipc::Event&) {});
    return true;
  });
  listener->resume();
  if (!call("checkin:", {})) return 1;
  auto reply = call("checkinForNetloomProcess:reply:", {listener->endpoint()});
  if (!reply) return 1;
  std::unique_lock<std::mutex> lock(mutex);
  if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return delivered.has_value(); })) return 1;
  std::printf("%s\n", json(*delivered).c_str());
  listener->cancel();
  return 0;
}

constexpr const char* kUsage =
    "usage: glyphclient checkin [--picker] [--read]\n"
    "       glyphclient listen <count> [<seconds>]\n"
    "       glyphclient netloom\n"
    "       glyphclient call <method> [<argument as JSON> ...]\n"
    "       glyphclient post <stream> <event JSON>\n";

int usage(const char* why = nullptr) { return platform::system::usageError(kUsage, "glyphclient", why); }

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc < 2) return usage();
  std::string command = argv[1];
  if (command == "listen") {
    long long count = 0, seconds = 30;
    if (argc < 3 || argc > 4 || !platform::system::parseWholeNumber(argv[2], 0, 1000000, &count) ||
        (argc == 4 && !platform::system::parseWholeNumber(argv[3], 0, 86400, &seconds))) {
      return usage("listen takes a count (a whole number from 0 to 1000000) and an optional whole number of "
                   "seconds (0 to 86400)");
    }
    return listen(static_cast<size_t>(count), static_cast<int>(seconds));
  }
  if (command == "post" && argc == 4) {
    // post <stream> <event JSON>: one event on a stream; prints "posted".
    auto decoded = platform::decodeJson(argv[3]);
    if (!decoded || !decoded.value.isDictionary()) return usage("the event must be a JSON object");
    auto connection = platform::ipc::Connection::toService(argv[2]);
    connection->setRemoteInterface(glyphd::events::eventStreamInterface());
    connection->setEventHandler([](const platform::ipc::Event&) {});
    connection->resume();
    bool ok = false;
    const std::string stream = argv[2];
    connection->synchronousRemoteObjectProxy([&stream](const platform::ipc::Error& error) {
      const std::string text = platform::ipc::isConnectionFailure(error)
                                   ? platform::ipc::describeServiceFailure(stream, error.description)
                                   : error.description;
      std::fprintf(stderr, "glyphclient: postEvent: failed - %s\n", text.c_str());
    }).call("postEvent:", {decoded.value}, [&ok](const Arguments&) { ok = true; });
    connection->cancel();
    if (!ok) return 1;
    std::printf("posted\n");
    return 0;
  }
  gConnection = connect();
  if (command == "checkin") {
    bool picker = false, read = false;
    for (int i = 2; i < argc; ++i) {
      if (std::strcmp(argv[i], "--picker") == 0) picker = true;
      else if (std::strcmp(argv[i], "--read") == 0) read = true;
      else return usage((std::string("unknown checkin option ") + argv[i]).c_str());
    }
    return checkin(picker, read);
  }
  if (command == "netloom") return netloom();
  if (command == "call" && argc >= 3) {
    if (!glyphd::glyphcastDaemonProtocol().find(argv[2])) {
      return usage((std::string("unknown method ") + argv[2]).c_str());
    }
    Arguments arguments;
    for (int i = 3; i < argc; ++i) {
      auto decoded = platform::decodeJson(argv[i]);
      if (!decoded) return usage((std::string("argument is not JSON: ") + argv[i]).c_str());
      arguments.push_back(decoded.value.isNull() ? Argument() : Argument(decoded.value));
    }
    auto reply = call(argv[2], std::move(arguments));
    if (!reply) return 1;
    std::printf("%s\n", jsonArguments(*reply).c_str());
    return 0;
  }
  return usage((std::string("unknown command ") + command).c_str());
}
