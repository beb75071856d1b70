/*
 * Works out the identity the running process reports to servers and formats it as a user agent
 * string.
 */
#include "consentd/Mercuvo/PVMProcessInfo.h"

#include <fstream>

namespace consentd {

const char* accountMediaTypeName(PVMAccountMediaType type) {
  switch (type) {
    case PVMAccountMediaType::kWareport: return "wareport";
    case PVMAccountMediaType::kBooks: return "books";
    case PVMAccountMediaType::kMusic: return "music";
  }
  return "unknown";
}

PVMProcessInfo PVMProcessInfo::currentProcess() {
  PVMProcessInfo info;
  // The kernel cuts this name to 15 characters, so a longer program name arrives shortened; an
  // unreadable file leaves it empty and the fallback applies.
  std::ifstream comm("/proc/self/comm");
  std::getline(comm, info.fProcessName);
  if (info.fProcessName.empty()) info.fProcessName = "unknown";
  info.fBundleIdentifier = "com.orvane." + info.fProcessName;
  return info;
}

std::string PVMProcessInfo::userAgent() const {
  return fProcessName + "/1 (" + fBundleIdentifier + "; " + accountMediaTypeName(fMediaType) + ")";
}

}  // namespace consentd
