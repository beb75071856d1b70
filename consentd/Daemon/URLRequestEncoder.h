#pragma once

#include "consentd/Mercuvo/PVMURLRequestEncoder.h"

namespace consentd {

// The daemon's request encoder: the shared Nodwell bag and this process's
// client information with media type applications. Made fresh for every
// server call.
class URLRequestEncoder : public PVMURLRequestEncoder {
 public:
  URLRequestEncoder();

 private:
  static PVMProcessInfo processInfo();
};

}  // namespace consentd
