/*
 * Writes diagnostic reports as JSON files on a worker thread and limits how often one signature is
 * accepted. request() checks the signature and queues a job; State::run() takes jobs in order,
 * passes them to write() and then calls the answer handler. write() compares the clock with a
 * stamp file named after the signature's hash, writes the report, and renews the stamp last. The
 * queue and the stop flag are shared between threads under one mutex, while file work happens
 * outside it.
 */
#include "platform/system/DiagnosticReport.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/clock/Clock.h"
#include "platform/core/AtomicFile.h"
#include "platform/root/Root.h"
#include "platform/system/SystemLog.h"

namespace platform::system {
namespace {

constexpr const char* kThrottleDirectory = ".throttle";

// FNV-1a, stable across builds and processes (std::hash is not).
uint64_t signatureHash(const ReportSignature& s) {
  uint64_t hash = 14695981039346656037ull;
  // The process is part of the hash, so two processes reporting the same problem are limited
  // separately. Changing the fields or their order renames the stamps and so forgets earlier
  // reports.
  for (const std::string* part : {&s.domain, &s.type, &s.subtype, &s.context, &s.process}) {
    for (unsigned char c : *part) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
    hash ^= 0xff;  // separator, so ("ab","c") and ("a","bc") differ
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hex(uint64_t value) {
  // Sixteen zero-padded digits and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string newSessionId() {
  std::random_device device;
  std::string id;
  // Four 32-bit draws of eight digits each make a 32-character id.
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", device());
    id += part;
  }
  return id;
}

// Keeps a name component harmless in a file name.
std::string fileNamePart(const std::string& text) {
  // Works byte by byte: "a/b c" becomes "a_b_c", and a two-byte UTF-8 character becomes two
  // underscores. Different domains can end up alike; the session id still keeps the file names
  // apart.
  std::string out;
  for (char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    out += safe ? c : '_';
  }
  // An underscore goes before a leading dot, so ".x" becomes "_.x" and is not a hidden file. The
  // cut to 64 comes afterwards and covers the added character.
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  if (out.size() > 64) out.resize(64);
  return out;
}

std::string isoTime(double calendarSeconds) {
  // floor() rounds towards the earlier second below zero as well: -0.5 becomes -1, where the cast
  // alone would give 0.
  const time_t unixSeconds =
      static_cast<time_t>(std::floor(calendarSeconds)) + clock::kUnixToReferenceSeconds;
  tm parts{};
  gmtime_r(&unixSeconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Stamps hold the calendar time of the last accepted report of a signature,
// exactly (shortest round-trip form) and independent of the locale.
std::string stampText(double seconds) {
  char text[64];
  // to_chars() writes no terminator, so the length comes from result.ptr.
  auto result = std::to_chars(text, text + sizeof text, seconds);
  return std::string(text, result.ptr) + "\n";
}

// A stamp that is absent, empty, not a number or not finite counts as no earlier report, so a
// damaged stamp lets the report through.
std::optional<double> lastAccepted(const std::filesystem::path& stamp) {
  std::ifstream in(stamp);
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  double seconds = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (result.ec != std::errc() || !std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

}  // namespace

const char* reportStatusName(ReportStatus status) {
  switch (status) {
    case ReportStatus::kAccepted: return "accepted";
    case ReportStatus::kRateLimited: return "rate-limited";
    case ReportStatus::kFailed: return "failed";
  }
  return "unknown";
}

// Lives on the heap because the worker holds a plain pointer to it. The mutex guards jobs and
// stopping; options is set before the thread starts and not changed afterwards.
struct DiagnosticReporter::State {
  struct Job {
    ReportSignature signature;
    AnswerHandler answer;
  };

  Options options;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool stopping = false;
  std::thread worker;

  void run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;  // stopping, and everything queued is done
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      // Runs without the lock, so other threads can queue meanwhile and a handler may itself call
      // request().
      ReportAnswer answer = write(job.signature);
      if (job.answer) job.answer(answer);
    }
  }

  ReportAnswer write(const ReportSignature& signature) {
    ReportAnswer answer;
    const std::filesystem::path directory =
        options.directory.empty() ? rootPath(kDiagnosticReportsPath) : options.directory;
    const std::filesystem::path throttle = directory / kThrottleDirectory;
    std::error_code ec;
    // Creates missing parents too, which covers the reports directory itself.
    std::filesystem::create_directories(throttle, ec);
    if (ec) {
      answer.message = "cannot create " + throttle.string() + ": " + ec.message();
      systemLog().error("diagnostic report,failed,%{public}s", answer.message.c_str());
      return answer;
    }

    const std::filesystem::path stamp = throttle / hex(signatureHash(signature));
    // With the default interval of 86400 s and a stamp of 1000, a request at 5000 is held off
    // (4000 s) and one at 87400 is accepted, as the difference must be below the interval.
    const double now = clock::calendarSeconds();
    // A stamp from the future (the clock was set back) does not hold reports off.
    if (auto last = lastAccepted(stamp);
        last && *last <= now && now - *last < options.minimumIntervalSeconds) {
      // The stamp is left as it is, so the interval runs from the last accepted report and
      // repeated requests do not extend it.
      answer.status = ReportStatus::kRateLimited;
      answer.message = "same signature reported " + std::to_string(now - *last) + " s ago";
      systemLog().info("diagnostic report,rate-limited,%{public}s,%{public}s,%{public}s",
                       signature.domain.c_str(), signature.type.c_str(), signature.subtype.c_str());
      return answer;
    }

    const std::string sessionId = newSessionId();
    nlohmann::ordered_json report = {
        {"domain", signature.domain},   {"type", signature.type},
        {"subtype", signature.subtype}, {"context", signature.context},
        {"process", signature.process}, {"pid", static_cast<int64_t>(::getpid())},
        {"sessionId", sessionId},       {"calendarSeconds", now},
        {"time", isoTime(now)},
    };
    // Replace rather than throw on text that is not UTF-8.
    const std::string text =
        report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    const std::filesystem::path file =
        directory / (fileNamePart(signature.domain) + "_" + sessionId + ".json");
    // Returns before the stamp is written, so a failed report does not use up the interval.
    if (std::string error = platform::writeFileAtomically(file, text); !error.empty()) {
      answer.message = "cannot write " + file.string() + ": " + error;
      systemLog().error("diagnostic report,failed,%{public}s", answer.message.c_str());
      return answer;
    }
    // A stamp that cannot be written is merely logged: the report exists and stays accepted, but
    // it will not hold off the next one.
    if (std::string error = platform::writeFileAtomically(stamp, stampText(now)); !error.empty()) {
      systemLog().error("diagnostic report,cannot record for rate limit,%{public}s",
                        error.c_str());
    }
    answer.status = ReportStatus::kAccepted;
    answer.sessionId = sessionId;
    answer.file = file;
    systemLog().info("diagnostic report,accepted,%{public}s,%{public}s", sessionId.c_str(),
                     file.c_str());
    return answer;
  }
};

DiagnosticReporter& DiagnosticReporter::shared() {
  static DiagnosticReporter* reporter = new DiagnosticReporter(Options{});  // never destroyed
  return *reporter;
}

DiagnosticReporter::DiagnosticReporter(Options options) : fState(std::make_unique<State>()) {
  // Must come before the thread starts, since the worker reads options without the lock.
  fState->options = std::move(options);
  fState->worker = std::thread([state = fState.get()] { state->run(); });
}

DiagnosticReporter::~DiagnosticReporter() {
  {
    // Setting the flag under the mutex keeps the worker from missing the wake-up between testing
    // its condition and going to sleep.
    std::lock_guard<std::mutex> lock(fState->mutex);
    fState->stopping = true;
  }
  fState->wake.notify_all();
  fState->worker.join();
}

bool DiagnosticReporter::request(const ReportSignature& signature, AnswerHandler answer) {
  if (signature.domain.empty() || signature.type.empty()) {
    systemLog().error("diagnostic report,refused,empty domain or type");
    return false;
  }
  State::Job job{signature, std::move(answer)};
  // Filled in before queuing, so an empty process and this program's own name share one hash and
  // one stamp.
  if (job.signature.process.empty()) job.signature.process = program_invocation_short_name;
  {
    std::lock_guard<std::mutex> lock(fState->mutex);
    fState->jobs.push_back(std::move(job));
  }
  fState->wake.notify_one();
  return true;
}

std::future<ReportAnswer> DiagnosticReporter::request(const ReportSignature& signature) {
  // std::function needs a copyable callable and a promise can only be moved, hence the shared
  // pointer.
  auto promise = std::make_shared<std::promise<ReportAnswer>>();
  std::future<ReportAnswer> future = promise->get_future();
  // A refused request never calls the handler, so the promise is set once on either path; a second
  // set_value() would throw.
  if (!request(signature, [promise](const ReportAnswer& answer) { promise->set_value(answer); })) {
    ReportAnswer refused;
    refused.message = "refused: empty domain or type";
    promise->set_value(refused);
  }
  return future;
}

}  // namespace platform::system
