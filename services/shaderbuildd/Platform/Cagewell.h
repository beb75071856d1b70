#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sandbox's extension tokens, as this system's stand-in. A token
// "cagewell-ext;read;<absolute path>" grants reading that path once it is
// consumed; consuming gives a handle that keeps the grant until released.
// Safe from any thread.
namespace cagewell {

inline constexpr int64_t kInvalidHandle = -1;

// The handle of the consumed extension, or kInvalidHandle when the token is
// malformed or names no existing path.
int64_t consumeToken(const std::string& token);
// 0 when the handle was held, -1 otherwise.
int releaseToken(int64_t handle);

// A token for a path (what the platform hands a client).
std::string issueReadToken(const std::string& path);
// The paths whose grants are held now, in consume order (for tests).
std::vector<std::string> heldExtensions();

}  // namespace cagewell
