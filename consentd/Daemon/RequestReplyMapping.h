#pragma once

#include <cstdint>
#include <string>

#include "consentd/Daemon/Request.h"
#include "consentd/Nodwell/KJError.h"
#include "platform/core/Value.h"

namespace consentd {

// How a get-request-info reply becomes a Request: on the approver's device
// (a pending request) and on the requester's (an answered one). The
// remote-notification tasks call these on their task threads. Texts come
// from Localizations; title formats are filled by kjFillFormat, and a
// missing format gives no title.
class RequestReplyMapping {
 public:
  static KJExpected<Request> approverRequestFromResult(const platform::Value& object,
                                                       const std::string& requestIdentifier);
  static KJExpected<Request> requesterRequestFromResult(const platform::Value& object,
                                                        const std::string& requestIdentifier, int64_t status);
};

}  // namespace consentd
