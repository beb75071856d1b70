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
//                         arrived (default: a response to every request, and
//                         one message per request plus STATUS for the
//                         greeting)
//   --wait-indication T   wait until an indication of type T (e.g. STATUS)
//   --timeout S           give up after S seconds (10); exit status 2
//   --time-ns N           the "timeNs" of the requests (default: now)
//   --raw-hex HEX         send these bytes as "orbitdRequest" (any content)
//   --gap-ms N            pause between requests (0)
//   --hold                stay connected until standard input closes
//   --await-fixes N       (between requests) send the following requests
//                         only once N PVTM indications with a fix arrived
//   --await-indication T  (between requests) the same for an indication of
//                         type T
//   --readable            print one readable line per response and per fix
//                         instead of JSON, a progress line while it waits,
//                         and a one-line summary at the end
// With --await-* steps and neither --count nor --wait-indication, orbitctl
// ends once every request sent got its response. Without --count, a request
// left unanswered when the connection ends or the time passes is said on
// standard error (and the exit status is 3 or 2); a client the daemon
// refuses (closes before answering) is told why a client may be refused.
// When the connection fails, the event line carries the layer's reason
// ({"event": "connection invalid", "detail": "..."}) and standard error says
// which socket was tried and, when there is none, what to do.
// Exit status: 0 when what was waited for arrived, 2 on time-out, 3 when the
// connection ended first, 64 on bad arguments (numbers that are not whole
// numbers in range, indication types the protocol does not have; --help
// prints the usage).

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/util/json_util.h>

#include "OrbitdProtocol.pb.h"
#include "platform/clock/Clock.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/ServiceFailure.h"
#include "platform/root/Root.h"
#include "platform/system/Usage.h"

namespace {

// One step of the sequence: a request to send, or a wait before the next.
struct Step {
  std::string payload;       // serialized request (when no wait is set)
  bool isStart = false;      // a START request (the first-fix clock starts)
  int awaitFixes = 0;        // wait for this many fixes in total
  std::string awaitIndication;  // wait for one more indication of this type
};

struct Options {
  bool greeting = true;
  int count = -1;
  std::string waitIndication;
  double timeoutSeconds = 10;
  bool timeGiven = false;
  uint64_t timeNs = 0;
  std::vector<Step> steps;  // in order
  int gapMs = 0;
  bool hold = false;
  bool readable = false;
  bool awaits = false;
};

// What has arrived so far; guarded by the mutex in main.
struct Tally {
  int received = 0;   // responses and indications
  int responses = 0;
  int fixes = 0;
  bool indicationSeen = false;  // --wait-indication
  bool ended = false;
  std::map<std::string, int> indications;  // by type name
  std::optional<std::chrono::steady_clock::time_point> startSent, firstFix;
  std::chrono::steady_clock::time_point lastArrival = std::chrono::steady_clock::now();
};

// Seconds between the GPS epoch (1980-01-06) and the Unix epoch.
constexpr int64_t kGpsEpochUnixSeconds = 315964800;

std::string utcText(const proto::gnss::Time& time) {
  if (!time.has_gps_nano_seconds()) return "(no time)";
  const int leap = time.leap_seconds_from_gps_start_valid() ? time.leap_seconds_from_gps_start() : 18;
  const uint64_t ns = time.gps_nano_seconds();
  const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000ull) + kGpsEpochUnixSeconds - leap;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>((ns % 1000000000ull) / 1000000ull));
  return text;
}

// The satellites whose measurements the engine marked usable in this epoch
// (-1 when the epoch carries no measurements).
int satellitesUsed(const proto::orbitd::Indication& indication) {
  if (!indication.has_meas() || !indication.meas().has_meas_report()) return -1;
  int used = 0;
  for (const auto& m : indication.meas().meas_report().measurements()) used += m.is_usable() ? 1 : 0;
  return used;
}

std::string fixLine(int number, const proto::orbitd::Indication& indication) {
  const proto::gnss::Fix& fix = indication.fix();
  const proto::gnss::Position& position = fix.position();
  const int used = satellitesUsed(indication);
  char text[200];
  std::snprintf(text, sizeof text, "  fix %3d  %s  lat %11.6f  lon %11.6f  hacc %5.1f m  sats %s", number,
                utcText(fix.time()).c_str(), position.latitude(), position.longitude(),
                position.semi_major_horizontal_uncertainty(), used < 0 ? "-" : std::to_string(used).c_str());
  return text;
}

std::string responseLine(const proto::orbitd::Response& response) {
  char text[160];
  std::snprintf(text, sizeof text, "  response    %-36s %s",
                proto::orbitd::Request_Type_Name(response.request_type()).c_str(),
                proto::gnss::Result_Name(response.result_code()).c_str());
  return text;
}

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

constexpr const char* kUsage =
    "usage: orbitctl [options] [REQUEST_JSON ...]\n"
    "  Sends the greeting and each request (the JSON form of a proto::orbitd::Request,\n"
    "  e.g. '{\"type\":\"BUILD_DEVICE\"}') to orbitd and prints what comes back, one JSON line each.\n"
    "  --no-greeting         do not send the \"connection_ns\" greeting\n"
    "  --count N             wait until N messages arrived\n"
    "  --wait-indication T   wait until an indication of type T (e.g. STATUS)\n"
    "  --timeout S           give up after S seconds (10); exit status 2\n"
    "  --time-ns N           the \"timeNs\" of the requests (default: now)\n"
    "  --raw-hex HEX         send these bytes as \"orbitdRequest\"\n"
    "  --gap-ms N            pause between requests (0)\n"
    "  --hold                stay connected until standard input closes\n"
    "  --await-fixes N       (between requests) wait for N PVTM indications with a fix\n"
    "  --await-indication T  (between requests) wait for an indication of type T\n"
    "  --readable            readable lines instead of JSON\n"
    "Exit status: 0 done, 2 time-out, 3 connection ended, 64 bad arguments.\n";

int usage(const char* why) { return platform::system::usageError(kUsage, "orbitctl", why); }

constexpr const char* kServiceName = "com.orvane.orbitd";

// A whole decimal number from `low` to `high`, nothing after it.
bool parseWhole(const char* text, long long low, long long high, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && errno == 0 && out >= low && out <= high;
}

bool parseUnsigned(const char* text, uint64_t& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && errno == 0 && text[0] != '-';
}

// Seconds: a finite number above 0, at most a day.
bool parseSeconds(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(out) && out > 0 && out <= 86400;
}

bool isIndicationType(const char* name) {
  proto::orbitd::Indication::Type type;
  return proto::orbitd::Indication::Type_Parse(name, &type);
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
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  Options options;
  int requests = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--no-greeting") {
      options.greeting = false;
    } else if (arg == "--hold") {
      options.hold = true;
    } else if (arg == "--readable") {
      options.readable = true;
    } else if (arg == "--await-fixes" || arg == "--await-indication") {
      const char* value = next();
      if (!value) return usage("missing option value");
      Step step;
      if (arg == "--await-fixes") {
        long long fixes = 0;
        if (!parseWhole(value, 1, 1000000, fixes)) return usage("--await-fixes takes a whole number above 0");
        step.awaitFixes = static_cast<int>(fixes);
      } else {
        if (!isIndicationType(value)) return usage(("unknown indication type " + std::string(value)).c_str());
        step.awaitIndication = value;
      }
      options.steps.push_back(step);
      options.awaits = true;
    } else if (arg == "--count" || arg == "--timeout" || arg == "--time-ns" || arg == "--wait-indication" ||
               arg == "--raw-hex" || arg == "--gap-ms") {
      const char* value = next();
      if (!value) return usage("missing option value");
      long long number = 0;
      if (arg == "--count") {
        if (!parseWhole(value, 0, 1000000, number)) return usage("--count takes a whole number from 0");
        options.count = static_cast<int>(number);
      }
      if (arg == "--timeout" && !parseSeconds(value, options.timeoutSeconds))
        return usage("--timeout takes a number of seconds above 0, at most 86400");
      if (arg == "--gap-ms") {
        if (!parseWhole(value, 0, 3600000, number)) return usage("--gap-ms takes a whole number from 0");
        options.gapMs = static_cast<int>(number);
      }
      if (arg == "--wait-indication") {
        if (!isIndicationType(value)) return usage(("unknown indication type " + std::string(value)).c_str());
        options.waitIndication = value;
      }
      if (arg == "--time-ns") {
        options.timeGiven = true;
        if (!parseUnsigned(value, options.timeNs)) return usage("--time-ns takes a whole number from 0");
      }
      if (arg == "--raw-hex") {
        std::string bytes;
        if (!hexToBytes(value, bytes)) return usage("bad hex");
        Step step;
        step.payload = bytes;
        options.steps.push_back(step);
        ++requests;
      }
    } else if (arg.rfind("--", 0) == 0) {
      return usage(("unknown option " + arg).c_str());
    } else {
      proto::orbitd::Request request;
      const auto parsed = google::protobuf::util::JsonStringToMessage(arg, &request);
      if (!parsed.ok()) {
        const std::string why = "bad request JSON " + arg + ": " + std::string(parsed.message());
        return usage(why.c_str());
      }
      std::string bytes;
      request.SerializeToString(&bytes);
      Step step;
      step.payload = bytes;
      step.isStart = request.type() == proto::orbitd::Request::START;
      options.steps.push_back(step);
      ++requests;
    }
  }
  // Without --count or --wait-indication, every request waits for its
  // response (an indication, an EXCEPTION above all, stands in for none);
  // without --await-* steps also for as many messages as requests, and the
  // greeting's STATUS.
  const bool countResponses = options.count < 0 && options.waitIndication.empty();
  if (countResponses && !options.awaits) options.count = requests + (options.greeting ? 1 : 0);

  std::mutex mutex;
  std::condition_variable changed;
  Tally tally;
  const bool terminal = options.readable && ::isatty(1);
  bool progressShown = false;  // a progress line waits to be overwritten (terminal)

  // Prints one line of output; the caller holds the mutex in readable mode.
  auto emit = [&](const std::string& line) {
    if (progressShown) std::fputs("\r\033[K", stdout);
    progressShown = false;
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
  };

  auto queue = platform::dispatch::Queue::serial("com.orvane.orbitctl");
  auto connection = platform::ipc::Connection::toService(kServiceName);
  connection->setTargetQueue(queue);
  connection->setEventHandler([&](const platform::ipc::Event& event) {
    std::string line;
    bool counted = false;
    bool response = false;
    bool wanted = false;
    bool fix = false;
    std::string indicationType;
    if (event.isError()) {
      std::string detail;
      if (!event.errorDetail.empty()) {
        detail = options.readable
                     ? ": " + event.errorDetail
                     : ",\"detail\":" + platform::encodeJson(platform::Value(event.errorDetail)).bytes;
      }
      line = options.readable
                 ? std::string("  connection  ") + platform::ipc::connectionErrorName(event.error) + detail
                 : std::string("{\"event\":\"") + platform::ipc::connectionErrorName(event.error) + "\"" + detail + "}";
      bool answered;
      {
        std::lock_guard<std::mutex> lock(mutex);
        answered = tally.received > 0;
      }
      // Before any answer the connection could not be made, or the daemon
      // closed it at once: it refuses a client that the identity registry
      // does not entitle. Later it is the daemon that ended (the event line
      // says so).
      if (event.isError(platform::ipc::ConnectionError::Invalid) && !answered) {
        std::fprintf(stderr, "orbitctl: %s\n",
                     platform::ipc::describeServiceFailure(kServiceName, event.errorDetail).c_str());
      } else if (event.isError(platform::ipc::ConnectionError::Interrupted) && !answered) {
        std::fprintf(stderr,
                     "orbitctl: %s closed the connection before answering: the client was refused. orbitd "
                     "serves only a client that the identity registry (%s) entitles with \"%s\" (its uid, "
                     "and its program where the entry names one)\n",
                     kServiceName, platform::rootPath("/etc/lumaro/identities").c_str(), kServiceName);
      }
    } else if (event.isMessage()) {
      if (const platform::Bytes* data = event.message.data("orbitdResponse")) {
        proto::orbitd::Response message;
        if (message.ParseFromArray(data->data(), static_cast<int>(data->size())))
          line = options.readable ? responseLine(message) : "{\"response\":" + toJson(message) + "}";
        counted = true;
        response = true;
      } else if (const platform::Bytes* indicationData = event.message.data("orbitdIndication")) {
        proto::orbitd::Indication indication;
        if (indication.ParseFromArray(indicationData->data(), static_cast<int>(indicationData->size()))) {
          indicationType = proto::orbitd::Indication_Type_Name(indication.type());
          fix = indication.type() == proto::orbitd::Indication::PVTM && indication.has_fix() &&
                indication.fix().has_position();
          if (!options.readable) {
            line = "{\"indication\":" + toJson(indication) + "}";
          } else if (fix) {
            std::lock_guard<std::mutex> lock(mutex);
            line = fixLine(tally.fixes + 1, indication);
          } else if (indication.type() != proto::orbitd::Indication::PVTM) {
            line = "  indication  " + indicationType;
          }
          wanted = !options.waitIndication.empty() && indicationType == options.waitIndication;
        }
        counted = true;
      }
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (!line.empty()) emit(line);
    if (counted) {
      ++tally.received;
      tally.lastArrival = std::chrono::steady_clock::now();
    }
    if (response) ++tally.responses;
    if (!indicationType.empty()) ++tally.indications[indicationType];
    if (fix) {
      ++tally.fixes;
      if (!tally.firstFix) tally.firstFix = std::chrono::steady_clock::now();
    }
    if (wanted) tally.indicationSeen = true;
    if (event.isError(platform::ipc::ConnectionError::Invalid) ||
        event.isError(platform::ipc::ConnectionError::Interrupted))
      tally.ended = true;
    changed.notify_all();
  });
  connection->resume();

  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(options.timeoutSeconds));
  const auto began = std::chrono::steady_clock::now();
  // Waits until `done` holds, the connection ends or the time-out passes;
  // in readable mode shows a progress line after a quiet second. Holds lock.
  auto waitUntil = [&](std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
    // The progress line counts this wait's seconds.
    const auto waitBegan = std::chrono::steady_clock::now();
    while (!done() && !tally.ended) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      if (options.readable && now - tally.lastArrival >= std::chrono::seconds(1)) {
        char text[120];
        std::snprintf(text, sizeof text, "  ... waiting (%.1f s, %d fixes so far)",
                      std::chrono::duration<double>(now - waitBegan).count(), tally.fixes);
        if (terminal) {
          std::fprintf(stdout, "\r\033[K%s", text);
          std::fflush(stdout);
          progressShown = true;
        } else {
          emit(text);
        }
        tally.lastArrival = now;
      }
      changed.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(250)));
    }
    return done();
  };

  if (options.greeting) {
    platform::ipc::Message greeting;
    greeting.set("connection_ns", platform::Value(static_cast<uint64_t>(platform::clock::continuousNs())));
    connection->send(std::move(greeting));
  }
  uint64_t number = 0;
  int status = -1;
  for (const Step& step : options.steps) {
    if (step.awaitFixes > 0 || !step.awaitIndication.empty()) {
      std::unique_lock<std::mutex> lock(mutex);
      const auto seen = [&] {
        const auto found = tally.indications.find(step.awaitIndication);
        return found == tally.indications.end() ? 0 : found->second;
      };
      const int before = seen();
      const bool done =
          waitUntil(lock, [&] { return step.awaitFixes > 0 ? tally.fixes >= step.awaitFixes : seen() > before; });
      if (!done) {
        status = tally.ended ? 3 : 2;
        break;
      }
      continue;
    }
    if (options.gapMs > 0 && number > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.gapMs));
    platform::ipc::Message message;
    message.setData("orbitdRequest", step.payload);
    message.set("requestNumber", platform::Value(static_cast<uint64_t>(++number)));
    message.set("timeNs", platform::Value(options.timeGiven ? options.timeNs : platform::clock::continuousNs()));
    if (step.isStart) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!tally.startSent) tally.startSent = std::chrono::steady_clock::now();
    }
    connection->send(std::move(message));
  }

  {
    std::unique_lock<std::mutex> lock(mutex);
    if (status < 0) {
      const auto satisfied = [&] {
        if (!options.waitIndication.empty()) return tally.indicationSeen;
        if (countResponses) return tally.responses >= static_cast<int>(number) && tally.received >= options.count;
        return tally.received >= options.count;
      };
      status = waitUntil(lock, satisfied) ? 0 : (tally.ended ? 3 : 2);
      if (status != 0 && countResponses && tally.responses < static_cast<int>(number)) {
        std::fprintf(stderr, "orbitctl: %d of %llu requests got no response (%s)\n",
                     static_cast<int>(number) - tally.responses, static_cast<unsigned long long>(number),
                     tally.ended ? "the connection ended" : "time-out");
      }
    }
    if (options.readable) {
      std::string summary = "summary: fixes received " + std::to_string(tally.fixes) + ", first fix ";
      if (tally.firstFix) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f s",
                      std::chrono::duration<double>(*tally.firstFix - tally.startSent.value_or(began)).count());
        summary += std::string(seconds) + (tally.startSent ? " after START" : " after connecting");
      } else {
        summary += "none";
      }
      summary += ", indications";
      const char* separator = " ";
      for (const auto& [type, n] : tally.indications) {
        summary += separator + type + " " + std::to_string(n);
        separator = ", ";
      }
      if (tally.indications.empty()) summary += " none";
      emit(summary);
    }
  }
  if (options.hold) {
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
  }
  std::fflush(stdout);
  ::_exit(status);
}
