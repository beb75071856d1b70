#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/extensionhost/ExtensionContext.h"

// The diagnostics-test framework's controller and parameter readers, as this
// system's stand-in. The controller is the extension's principal: the host
// makes one per test, hands it the request's parameters
// (setupWithParameters, which pairs it with its inputs class), calls start()
// once on one thread and reads result() once isFinished(); cancel() may come
// from any thread at any time.
namespace probeweave {

struct YKDiagnosticResult {
  std::optional<platform::Dictionary> data;
  std::optional<int64_t> statusCode;
};

class YKDiagnosticController : public platform::extensionhost::PrincipalObject {
 public:
  // Validates the parameters into the test's inputs; false when they are
  // refused (the test is then not started).
  virtual bool setupWithParameters(const platform::Dictionary& parameters) = 0;
  virtual void start() = 0;

  // Any thread.
  void cancel() { fCancelled.store(true); }
  bool isCancelled() const { return fCancelled.load(); }
  bool isFinished() const { return fFinished.load(); }

  // Set by the test on the thread that runs start(); read by the host after
  // isFinished().
  YKDiagnosticResult& result() { return fResult; }
  const YKDiagnosticResult& result() const { return fResult; }

 protected:
  void setFinished(bool finished) { fFinished.store(finished); }

 private:
  std::atomic<bool> fCancelled{false};
  std::atomic<bool> fFinished{false};
  YKDiagnosticResult fResult;
};

// The required-parameter readers. Each sets *failed (never clears it) when
// the key is missing, of another type or out of bounds, and then returns
// nullopt.
std::optional<std::string> yk_stringFromRequiredKey(const platform::Dictionary& parameters, std::string_view key,
                                                    size_t maxLength, bool* failed);
std::optional<platform::Value> yk_numberFromRequiredKey(const platform::Dictionary& parameters,
                                                        std::string_view key, double lowerBound, double upperBound,
                                                        bool* failed);

}  // namespace probeweave
