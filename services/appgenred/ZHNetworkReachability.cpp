/*
 * Decides whether a host can be reached. The host is taken from a URL, its flags come from an
 * installed provider or else from name resolution and a trial route, and the flags are then
 * reduced to yes or no. Having no flags at all counts as unreachable.
 */
#include "services/appgenred/ZHNetworkReachability.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "services/appgenred/AppgenredSettings.h"
#include "services/appgenred/Log.h"

namespace {
std::mutex gProviderMutex;
std::function<std::optional<uint32_t>(const std::string&)> gProvider;
}  // namespace

// Without "://" the result is empty. Otherwise user information and port are cut off: an authority
// of "u@host:8443" gives "host".
std::string hostOfURL(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  size_t start = scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  // Bracketed hosts are handled before the port is cut, because an IPv6 address contains colons
  // itself.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    return close == std::string::npos ? "" : authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

// An empty host gives nullopt, meaning unknown, while a failed name resolution gives 0, a definite
// "not reachable". Name resolution can block the calling thread.
std::optional<uint32_t> ZHNetworkReachability::flagsForHost(const std::string& host) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), "443", &hints, &list) != 0) return 0u;
  uint32_t flags = 0;
  // Stops at the first address that has a route; an address family without a socket is passed
  // over.
  for (addrinfo* a = list; a && flags == 0; a = a->ai_next) {
    // Connecting a datagram socket sends nothing; it only asks for a route.
    int fd = socket(a->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) flags = kFlagReachable;
    close(fd);
  }
  freeaddrinfo(list);
  return flags;
}

void ZHNetworkReachability::setFlagsProvider(std::function<std::optional<uint32_t>(const std::string&)> provider) {
  std::lock_guard lock(gProviderMutex);
  gProvider = std::move(provider);
}

bool ZHNetworkReachability::networkReachable() { return networkReachableWithTargetURL(appgenred::reachabilityTargetURL()); }

bool ZHNetworkReachability::networkReachableWithTargetURL(const std::string& url) {
  std::function<std::optional<uint32_t>(const std::string&)> provider;
  {
    // Copied under the lock and called after its release, so a slow provider doesn't block others
    // and a provider may itself install a new one without deadlock.
    std::lock_guard lock(gProviderMutex);
    provider = gProvider;
  }
  std::string host = hostOfURL(url);
  auto flags = provider ? provider(host) : flagsForHost(host);
  if (!flags) {
    appgenred::defaultLog().notice("Error getting reachability flags");
    return false;
  }
  appgenred::defaultLog().notice("_isReachableWithFlags %d", static_cast<int>(*flags));
  return isReachableWithFlags(*flags);
}

// Reachable alone is enough. If a connection must first be made, it counts only when traffic or
// demand brings it up and no user intervention is needed.
bool ZHNetworkReachability::isReachableWithFlags(uint32_t flags) {
  if (!(flags & kFlagReachable)) return false;
  if (flags & kFlagConnectionRequired) {
    return (flags & (kFlagConnectionOnTraffic | kFlagConnectionOnDemand)) && !(flags & kFlagInterventionRequired);
  }
  return true;
}
