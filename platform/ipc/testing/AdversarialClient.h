#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ipc/Interface.h"

// A careless or hostile client for tests: it tries a running service with
// every malformed call a peer can send and checks, after each case, that
// the service still answers a well-formed call.
//
// For each method (or message) and each argument position (or key) in
// turn, the well-formed sample is sent with that one value replaced by
// null, by a value of every other kind (descriptors, endpoints and error
// objects included), by a 15 MiB string, by an array nested 10,000 deep and
// by an empty dictionary; a message also loses the key. A call also goes
// with one argument too few and one too many, and once more from a peer
// that leaves before the reply. Then raw garbage and a truncated frame.
//
// Every case must end within the bound: a reply, a refusal or the service
// closing that connection. A case that hangs, or after which the service
// no longer answers the probe on a new connection, is a failure.
//
// The process must hold whatever entitlements the service asks of its
// peers. Not thread-safe: one run at a time per client.
namespace platform::ipc::testing {

struct AdversarialReport {
  size_t cases = 0;
  std::vector<std::string> failures;

  bool ok() const { return failures.empty(); }
  // The failures, one a line, for a test's failure message.
  std::string summary() const;
};

// A well-formed request of a dictionary-message service.
struct MessageSample {
  std::string name;  // names the request in failures
  Dictionary entries;
  // Sent as a request that waits for a reply.
  bool expectsReply = true;
  // Every variant is answered: one without a reply within the bound fails.
  // Otherwise (a service that leaves requests it does not take unanswered)
  // each case ends with the probe.
  bool answersEveryVariant = true;
};

// A method's well-formed call, when the declared types do not make one.
struct MethodSample {
  // Well-formed arguments; without them, made from the declared types.
  std::optional<Arguments> arguments;
  // The method never replies by design: its cases end with the probe.
  bool unanswered = false;
};

struct AdversarialOptions {
  // Each case must end within this (generous: a sanitizer build on a
  // loaded machine is slow, and a hang is still caught).
  std::chrono::milliseconds bound{30000};
  // Besides answering the probe, e.g. "the process has not exited".
  std::function<bool()> alive;
  // Per-method samples; methods in `skip` are not called at all.
  std::map<std::string, MethodSample> methods;
  std::set<std::string> skip;
};

class AdversarialClient {
 public:
  using Options = AdversarialOptions;

  explicit AdversarialClient(std::string serviceName, Options options = {});
  ~AdversarialClient();
  AdversarialClient(const AdversarialClient&) = delete;
  AdversarialClient& operator=(const AdversarialClient&) = delete;

  // A remote-object service exporting `interface`. The probe is a method
  // with a reply and arguments it answers.
  AdversarialReport attack(const Interface& interface, const std::string& probeMethod,
                           Arguments probeArguments);

  // A dictionary-message service; the probe is a request it answers.
  AdversarialReport attack(const std::vector<MessageSample>& requests, const Dictionary& probe);

 private:
  struct Run;
  std::string fServiceName;
  Options fOptions;
};

}  // namespace platform::ipc::testing
