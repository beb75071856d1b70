#pragma once

#include <string>

// The service's settings, read from its preferences domain
// "com.orvane.appgenred" at each use.
namespace appgenred {

inline constexpr const char* kPreferencesDomain = "com.orvane.appgenred";
// The store lookup service's base URL ("https://host[:port][/prefix]";
// "http://" only to a loopback host).
inline constexpr const char* kLookupBaseURLKey = "WareportLookupBaseURL";
inline constexpr const char* kDefaultLookupBaseURL = "https://wareport.orvane.com";
// The address whose reachability tells whether the network is up.
inline constexpr const char* kReachabilityTargetURLKey = "ReachabilityTargetURL";
inline constexpr const char* kDefaultReachabilityTargetURL = "https://www.orvane.com";

std::string lookupBaseURL();
std::string reachabilityTargetURL();

}  // namespace appgenred
