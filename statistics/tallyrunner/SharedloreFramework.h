#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tallyrunner {

// The federated-learning framework, loaded by path on first use from
// "/usr/lib/lumaro/private/Sharedlore.fwk/Sharedlore" or, failing that,
// "/usr/lib/lumaro/private/Sharedlore.fwk/Contents/Sharedlore" under the
// system root. The handle and the two entry points are looked up once and
// kept for the life of the process (under a once flag, so concurrent first
// requests agree). The framework is required: when it or an entry point is
// missing the process ends with the loader's message.
class SharedloreFramework {
 public:
  static const SharedloreFramework& shared();

  // Privatizes the values in place; false when the mechanism refused them.
  bool privatizeCustomNorm(float* values, uint64_t count, uint32_t normBinCount, const std::string& identifier,
                           double maxNorm) const;
  // The diagnostic report of an identifier, or nullopt when it gives none.
  std::optional<std::string> reportingStringForIdentifier(const std::string& identifier) const;

 private:
  using PrivatizeFunction = int (*)(float*, uint64_t, uint32_t, const char*, double);
  using ReportFunction = size_t (*)(const char*, char*, size_t);
  SharedloreFramework() = default;
  PrivatizeFunction fPrivatize = nullptr;
  ReportFunction fReport = nullptr;
};

}  // namespace tallyrunner
