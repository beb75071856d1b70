#pragma once

#include <string_view>

namespace platform {

// Whether a URL's host names this machine's loopback for certain: an IPv4
// literal in 127.0.0.0/8 (dotted decimal, four parts), the IPv6 literal ::1
// (bare or in brackets) or "localhost". A name such as "127.example.com"
// resolves wherever its owner points it, so it is not loopback.
bool isLoopbackHost(std::string_view host);

}  // namespace platform
