#pragma once

#include <optional>

#include "consentd/Daemon/Request.h"
#include "consentd/Nodwell/KJError.h"

namespace consentd {

// The remote user-interface service that shows the product page.
inline constexpr const char* VLConnectionServiceName = "com.orvane.NodwellUI";

// Shows a request as the product page: a remote alert of the service
// VLConnectionServiceName, view controller "RemoteProductViewController",
// configured with the request's dictionary form. Class methods only.
// Threads: any task thread (blocks until the UI agent answers for the
// handle); never on the UI agent client's queue.
class ProductPagePresenter {
 public:
  // True when the product page was activated; false with "Could not present
  // payload" in `error` when no handle could be had.
  static bool presentRequest(const Request& request, std::optional<KJError>* error);
};

}  // namespace consentd
