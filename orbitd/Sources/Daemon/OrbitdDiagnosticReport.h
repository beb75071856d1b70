#pragma once

#include <string>

namespace platform::system {
class DiagnosticReporter;
}

namespace orbitd::util {

// What a diagnostic report of orbitd is about.
struct DiagnosticReportParameters {
  std::string type;
  std::string subtype;
  std::string context;
  // Wait up to 5 s for the service's answer before returning.
  bool waitForReply = false;
};

// Asks the platform's diagnostic-report service for a snapshot with the
// domain "OrbitdDaemon", the parameters' type, subtype and context and the
// process "com.orvane.orbitd". Logs "#gsdr,..." lines for the request and
// its answer. With waitForReply the caller blocks until the answer came or
// 5 s passed; otherwise it returns at once. Any thread; the answer handler
// runs on the reporter's thread.
void triggerDiagnosticReport(const DiagnosticReportParameters& parameters);
// The same through a given reporter (tests).
void triggerDiagnosticReport(const DiagnosticReportParameters& parameters,
                             platform::system::DiagnosticReporter& reporter);

}  // namespace orbitd::util
