// lessonsnap-client: calls one method of lessonsnapd and prints the reply as
// one JSON line.
//
//   lessonsnap-client screenshot WIDTH HEIGHT [OUT.jpg]
//   lessonsnap-client app BUNDLE-ID [--icon] [--badge] [--out DIR]
//   lessonsnap-client date
//
// Replies print as {"data": bytes, "error": null|{...}} (screenshot),
// {"application": {...}|null, "error": ...} (app; icons as byte counts,
// written to DIR/icon.png and DIR/badge.png) or {"date": seconds since
// 2001|null, "error": ...}. A call the IPC layer fails prints
// {"ipcError": {...}} and exits 1, with the reason and the socket tried on
// standard error, as does a reply with an error, a screenshot reply with
// no picture (a box the service renders nothing for) or a file that cannot
// be written (the reason goes to standard error); usage errors (WIDTH and
// HEIGHT not numbers, unknown options, an option without its value) exit 64
// (--help prints the usage). WIDTH and HEIGHT go to the service as given,
// which judges whether it can render them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/core/OpenFile.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/ServiceFailure.h"
#include "platform/system/Usage.h"
#include "services/lessonsnapd/Platform/Lessonry/LRKInterfaces.h"
#include "services/lessonsnapd/Platform/Lessonry/LRKTypes.h"

using namespace lessonsnapd;
using platform::Value;

namespace {

constexpr const char* kUsage =
    "usage: lessonsnap-client screenshot WIDTH HEIGHT [OUT.jpg]\n"
    "       lessonsnap-client app BUNDLE-ID [--icon] [--badge] [--out DIR]\n"
    "       lessonsnap-client date\n";

constexpr const char* kServiceName = "com.orvane.Lessonry.lessonsnapd";

int usage(const char* why = nullptr) { return platform::system::usageError(kUsage, "lessonsnap-client", why); }

// A size given on the command line: the whole argument is one number.
bool parseSize(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

Value errorValue(const platform::ipc::Argument& argument) {
  if (const platform::ipc::Error* error = argument.error()) return error->toValue();
  return Value();
}

void print(const Value& value) { std::cout << platform::encodeJson(value).bytes << std::endl; }

// Writes the whole file and closes it; on failure says why on standard
// error and removes what was partly written.
bool writeFile(const std::string& path, const platform::Bytes& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::cerr << "lessonsnap-client: cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  platform::OpenFile file(fd, path);
  platform::FileStatus status =
      file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  platform::FileStatus closed = file.close();
  if (status.ok()) status = closed;
  if (status.ok()) return true;
  std::cerr << "lessonsnap-client: cannot write " << path << ": " << status.text << "\n";
  ::unlink(path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc < 2) return usage("no command given");
  std::string command = argv[1];
  std::string method;
  platform::ipc::Arguments arguments;
  std::string output, outDir;
  if (command == "screenshot" && (argc == 4 || argc == 5)) {
    method = kFetchScreenshotMethod;
    double width = 0, height = 0;
    if (!parseSize(argv[2], width) || !parseSize(argv[3], height)) return usage("WIDTH and HEIGHT must be numbers");
    arguments.push_back(Value(platform::Dictionary{{"width", width}, {"height", height}}));
    if (argc == 5) output = argv[4];
  } else if (command == "app" && argc >= 3) {
    method = kFetchApplicationMethod;
    LRKApplicationDescriptor descriptor;
    descriptor.bundleIdentifier = std::string(argv[2]);
    for (int i = 3; i < argc; ++i) {
      std::string option = argv[i];
      if (option == "--icon") descriptor.shouldIncludeIcon = true;
      else if (option == "--badge") descriptor.shouldIncludeBadgeIcon = true;
      else if (option == "--out") {
        if (i + 1 >= argc) return usage("--out needs a folder (DIR)");
        outDir = argv[++i];
      } else {
        return usage(("unknown app option " + option).c_str());
      }
    }
    arguments.push_back(descriptor.toValue());
  } else if (command == "date" && argc == 2) {
    method = kFetchInternetDateMethod;
  } else if (command == "screenshot" || command == "app" || command == "date") {
    return usage(("wrong number of arguments for " + command).c_str());
  } else {
    return usage(("unknown command " + command).c_str());
  }

  // The client knows every method; the service exports only those of the
  // roles this client holds and refuses the others.
  platform::ipc::Interface remote = LRKProtocolUnioner::protocolByUnioningProtocols(
      {LRKLessonsnapdInterface(), LRKApplicationInfoServiceInterface(), LRKInternetDateFetching()});
  LRKConfigureInterfaceForLessonsnapd(remote);
  LRKConfigureInterfaceForApplicationInfoService(remote);
  LRKConfigureInterfaceForInternetDateFetching(remote);
  auto connection = platform::ipc::Connection::toService(kServiceName);
  connection->setRemoteInterface(remote);
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();

  int status = 0;
  auto proxy = connection->synchronousRemoteObjectProxy([&](const platform::ipc::Error& error) {
    if (!platform::ipc::isConnectionFailure(error)) {
      print(Value(platform::Dictionary{{"ipcError", error.toValue()}}));
    } else {
      // The layer's description repeats the error's name ("connection
      // invalid: connection invalid"); both outputs carry the cause found
      // at the socket instead.
      const std::string failure = platform::ipc::describeServiceFailure(kServiceName, error.description);
      platform::ipc::Error described = error;
      described.description = failure.substr(0, failure.find('\n'));
      print(Value(platform::Dictionary{{"ipcError", described.toValue()}}));
      std::fprintf(stderr, "lessonsnap-client: %s\n", failure.c_str());
    }
    status = 1;
  });
  proxy.call(method, std::move(arguments), [&](const platform::ipc::Arguments& reply) {
    const platform::ipc::Argument& first = reply.size() > 0 ? reply[0] : platform::ipc::Argument();
    Value error = errorValue(reply.size() > 1 ? reply[1] : platform::ipc::Argument());
    // The service's own failure is the call's failure too.
    if (!error.isNull()) status = 1;
    if (command == "screenshot") {
      const platform::Bytes* data = first.value().dataValue();
      if (data && !output.empty() && !writeFile(output, *data)) status = 1;
      if (!data && error.isNull()) {
        std::fprintf(stderr, "lessonsnap-client: lessonsnapd rendered no picture for a %s x %s box%s\n", argv[2],
                     argv[3], output.empty() ? "" : (", so " + output + " was not written").c_str());
        status = 1;
      }
      print(Value(platform::Dictionary{{"data", data ? Value(int64_t(data->size())) : Value()}, {"error", error}}));
    } else if (command == "app") {
      Value application;
      if (first.value().isDictionary()) {
        LRKApplication app = LRKApplication::fromValue(first.value());
        platform::Dictionary d;
        d.set("bundleIdentifier", app.bundleIdentifier ? Value(*app.bundleIdentifier) : Value());
        d.set("name", app.name ? Value(*app.name) : Value());
        d.set("shortVersionString", app.shortVersionString ? Value(*app.shortVersionString) : Value());
        d.set("iconData", app.iconData ? Value(int64_t(app.iconData->size())) : Value());
        d.set("badgeIconData", app.badgeIconData ? Value(int64_t(app.badgeIconData->size())) : Value());
        if (!outDir.empty()) {
          if (app.iconData && !writeFile(outDir + "/icon.png", *app.iconData)) status = 1;
          if (app.badgeIconData && !writeFile(outDir + "/badge.png", *app.badgeIconData)) status = 1;
        }
        application = Value(std::move(d));
      }
      print(Value(platform::Dictionary{{"application", application}, {"error", error}}));
    } else {
      auto date = first.value().dateValue();
      print(Value(platform::Dictionary{{"date", date ? Value(*date) : Value()}, {"error", error}}));
    }
  });
  return status;
}
