#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Whether the network is reachable, from the platform's reachability flags
// of a target host. Stateless; any thread.
class ZHNetworkReachability {
 public:
  static constexpr uint32_t kFlagReachable = 0x2;
  static constexpr uint32_t kFlagConnectionRequired = 0x4;
  static constexpr uint32_t kFlagConnectionOnTraffic = 0x8;
  static constexpr uint32_t kFlagInterventionRequired = 0x10;
  static constexpr uint32_t kFlagConnectionOnDemand = 0x20;

  // The reachability of the setting's target address.
  static bool networkReachable();
  static bool networkReachableWithTargetURL(const std::string& url);
  static bool isReachableWithFlags(uint32_t flags);

  // The platform's check: the flags of a host (reachable when the system
  // has a route to one of its addresses), nullopt when they cannot be read.
  static std::optional<uint32_t> flagsForHost(const std::string& host);
  // Replaces the platform's check (tests); empty restores it.
  static void setFlagsProvider(std::function<std::optional<uint32_t>(const std::string& host)> provider);
};

// The host of a URL ("" when it has none); brackets of an IPv6 literal are
// removed.
std::string hostOfURL(const std::string& url);
