#pragma once

#include <string>

#include "consentd/Mercuvo/PVMAccount.h"

namespace consentd {

// The client information the encoder sends: the process's name and bundle
// identifier and the account media type it works for. Plain data.
class PVMProcessInfo {
 public:
  // This process, media type applications.
  static PVMProcessInfo currentProcess();

  const std::string& processName() const { return fProcessName; }
  const std::string& bundleIdentifier() const { return fBundleIdentifier; }
  PVMAccountMediaType accountMediaType() const { return fMediaType; }
  void setAccountMediaType(PVMAccountMediaType type) { fMediaType = type; }
  void setBundleIdentifier(std::string identifier) { fBundleIdentifier = std::move(identifier); }

  // "<process>/1 (<bundle identifier>; <media type>)".
  std::string userAgent() const;

 private:
  std::string fProcessName;
  std::string fBundleIdentifier;
  PVMAccountMediaType fMediaType = PVMAccountMediaType::kWareport;
};

}  // namespace consentd
