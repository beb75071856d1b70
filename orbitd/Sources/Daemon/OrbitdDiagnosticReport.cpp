#include "orbitd/Sources/Daemon/OrbitdDiagnosticReport.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "platform/system/DiagnosticReport.h"

namespace orbitd::util {
namespace {

constexpr auto kReplyWait = std::chrono::seconds(5);

// Shared by the waiting caller and the answer handler. Owned jointly, so a
// handler that runs after the caller gave up waiting touches live memory.
struct ReplyWait {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
};

}  // namespace

void triggerDiagnosticReport(const DiagnosticReportParameters& parameters) {
  triggerDiagnosticReport(parameters, platform::system::DiagnosticReporter::shared());
}

void triggerDiagnosticReport(const DiagnosticReportParameters& parameters,
                             platform::system::DiagnosticReporter& reporter) {
  platform::system::ReportSignature signature;
  signature.domain = "OrbitdDaemon";
  signature.type = parameters.type;
  signature.subtype = parameters.subtype;
  signature.context = parameters.context;
  signature.process = "com.orvane.orbitd";
  log::general().notice("#gsdr,type,%s,subtype,%s,context,%s", signature.type.c_str(), signature.subtype.c_str(),
                        signature.context.c_str());

  std::shared_ptr<ReplyWait> wait;
  if (parameters.waitForReply) wait = std::make_shared<ReplyWait>();
  const bool accepted = reporter.request(signature, [wait](const platform::system::ReportAnswer& answer) {
    if (answer.accepted()) {
      log::general().notice("#gsdr,accepted,%s", answer.sessionId.c_str());
    } else {
      log::general().notice("#gsdr,rejected,reason,%d", answer.reason());
    }
    if (wait) {
      std::lock_guard lock(wait->mutex);
      wait->done = true;
      wait->answered.notify_all();
    }
  });
  if (!accepted) {
    log::general().error("#gsdr,return failure");
  } else if (wait) {
    std::unique_lock lock(wait->mutex);
    if (!wait->answered.wait_for(lock, kReplyWait, [&] { return wait->done; })) {
      log::general().error("#gsdr,wait timeout");
    }
  }
  log::general().notice("#gsdr,exit");
}

}  // namespace orbitd::util
