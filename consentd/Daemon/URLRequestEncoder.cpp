#include "consentd/Daemon/URLRequestEncoder.h"

#include "consentd/Daemon/NodwellBag.h"

namespace consentd {

URLRequestEncoder::URLRequestEncoder() {
  setBag(NodwellBag::sharedBag());
  setClientInfo(processInfo());
}

PVMProcessInfo URLRequestEncoder::processInfo() {
  PVMProcessInfo info = PVMProcessInfo::currentProcess();
  info.setAccountMediaType(PVMAccountMediaType::kWareport);
  return info;
}

}  // namespace consentd
