#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "consentd/Mercuvo/PVMHARLog.h"
#include "consentd/Mercuvo/PVMPromise.h"
#include "consentd/Mercuvo/PVMURLProtocolDelegate.h"
#include "consentd/Mercuvo/PVMURLRequest.h"
#include "platform/core/Value.h"

namespace consentd {

// A reply of the server.
struct PVMURLResult {
  long statusCode = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string data;
  // The decoded JSON body, or null when the body is no JSON.
  platform::Value object;
};

struct PVMURLSessionConfiguration {
  // Trust anchors for TLS in place of the system's (tests); empty: the
  // system's store, systemTrustStorePath().
  std::filesystem::path caFile;
  // The longest a transfer may take.
  uint64_t transferTimeoutNs = 60'000'000'000;
  size_t maxResponseBytes = 8u << 20;

  static PVMURLSessionConfiguration defaultSessionConfiguration() { return {}; }
};

// The media-services URL session over libcurl. TLS peer and host
// verification are always on. A credentialed request (carriesCredentials)
// goes only over https to a host of its credential host patterns and never
// follows redirects; others follow at most 5 redirects, to https only. A
// reply with a status outside 200-299 is an error; a body that is no JSON
// gives a result whose object is null. A reply object with a "dialog" entry
// has the delegate show that dialog before the task finishes.
//
// Threads: every member may be called from any thread; each data task runs
// on a task thread and its promise settles there.
class PVMURLSession : public std::enable_shared_from_this<PVMURLSession> {
 public:
  explicit PVMURLSession(PVMURLSessionConfiguration configuration);
  virtual ~PVMURLSession() = default;
  PVMURLSession(const PVMURLSession&) = delete;
  PVMURLSession& operator=(const PVMURLSession&) = delete;

  // The session's delegate, or nullptr (subclasses answer theirs).
  virtual PVMURLProtocolDelegate* delegate() const { return nullptr; }

  PVMPromise<PVMURLResult>::Ptr dataTaskPromiseWithRequest(std::shared_ptr<const PVMURLRequest> request);

  PVMURLSessionConfiguration configuration() const;
  void setCAFile(std::filesystem::path caFile);
  // "<root>/etc/ssl/certs/ca-certificates.crt": the anchors every session
  // without its own trusts.
  static std::filesystem::path systemTrustStorePath();
  void setTransferTimeout(uint64_t timeoutNs);

  const PVMHARLog& harLog() const { return fHARLog; }

  // Why the request must not be sent (credentials over plain http or to a
  // host outside its patterns), or nullopt.
  static std::optional<KJError> credentialPolicyError(const PVMURLRequest& request);

 private:
  KJExpected<PVMURLResult> transfer(const PVMURLRequest& request, const PVMURLSessionConfiguration& configuration);

  mutable std::mutex fMutex;
  PVMURLSessionConfiguration fConfiguration;
  PVMHARLog fHARLog;
  std::atomic<uint64_t> fNextTaskIdentifier{1};
};

}  // namespace consentd
