#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

// Diagnostic reports.
//
// A report is asked for with a signature (domain, type, subtype, context and
// the process it concerns) and written as one JSON file into the reports
// directory, "/var/log/lumaro/reports" under the system root
// (kDiagnosticReportsPath):
//   <reports>/<domain>_<sessionId>.json
//   { "domain": ..., "type": ..., "subtype": ..., "context": ..., "process": ...,
//     "pid": 1234, "sessionId": "9f0c...", "calendarSeconds": 788918400.0,
//     "time": "2026-01-01T00:00:00Z" }
// Files are written crash-safely (temporary file, fsync, rename), so a reader
// never sees half a report. The domain in the file name is reduced to
// [A-Za-z0-9._-]; every field is stored unchanged inside the JSON.
//
// The same signature is accepted at most once per minimum interval (calendar
// time, so it holds across restarts of the asking process): the time of the
// last accepted report of each signature is kept in
// "<reports>/.throttle/<signature hash>". Later requests within the interval
// are answered kRateLimited and write nothing.
namespace platform::system {

inline constexpr const char* kDiagnosticReportsPath = "/var/log/lumaro/reports";

struct ReportSignature {
  std::string domain;   // required
  std::string type;     // required
  std::string subtype;
  std::string context;
  std::string process;  // the process the report concerns; empty: this one's name
};

enum class ReportStatus {
  kAccepted = 0,     // written; sessionId and file are set
  kRateLimited = 1,  // the same signature was accepted within the interval
  kFailed = 2,       // the report could not be written (message says why)
};
const char* reportStatusName(ReportStatus status);

struct ReportAnswer {
  ReportStatus status = ReportStatus::kFailed;
  std::string sessionId;
  std::filesystem::path file;
  std::string message;

  bool accepted() const { return status == ReportStatus::kAccepted; }
  // The status as a number (0 accepted, 1 rate-limited, 2 failed), for logs.
  int reason() const { return static_cast<int>(status); }
};

// Threads: request() may be called from any thread. Requests are carried out
// in order on the reporter's own thread, which also runs the answer
// callbacks; a callback must not block that thread for long. Destroying a
// reporter carries out the requests already queued, then joins its thread;
// it must not be destroyed from one of its own callbacks.
class DiagnosticReporter {
 public:
  struct Options {
    // Reports directory; empty: rootPath(kDiagnosticReportsPath), resolved
    // at each report.
    std::filesystem::path directory;
    // Minimum time between two accepted reports of one signature.
    double minimumIntervalSeconds = 24 * 60 * 60;
  };

  // The process-wide reporter with the default options (never destroyed).
  static DiagnosticReporter& shared();

  explicit DiagnosticReporter(Options options);
  ~DiagnosticReporter();
  DiagnosticReporter(const DiagnosticReporter&) = delete;
  DiagnosticReporter& operator=(const DiagnosticReporter&) = delete;

  using AnswerHandler = std::function<void(const ReportAnswer&)>;

  // Queues a report. Returns false, and never calls `answer`, when the
  // request is refused at once (empty domain or type). Otherwise `answer`
  // (may be empty) is called exactly once on the reporter's thread.
  bool request(const ReportSignature& signature, AnswerHandler answer);

  // The same, with the answer as a future; a refused request gives a ready
  // kFailed answer. Wait with wait_for() to bound the wait.
  std::future<ReportAnswer> request(const ReportSignature& signature);

 private:
  struct State;
  std::unique_ptr<State> fState;
};

}  // namespace platform::system
