#pragma once

#include <memory>

#include "consentd/Mercuvo/PVMURLSession.h"

namespace consentd {

// The daemon's URL session: one per process (sharedSession), with the
// default configuration, a request log of 200 entries and URLSessionHandler
// as its delegate. Any thread.
class URLSession : public PVMURLSession {
 public:
  static std::shared_ptr<URLSession> sharedSession();

  PVMURLProtocolDelegate* delegate() const override;

  explicit URLSession(PVMURLSessionConfiguration configuration);

 private:
  static PVMURLSessionConfiguration prepared(PVMURLSessionConfiguration configuration);
};

}  // namespace consentd
