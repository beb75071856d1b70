#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The system root under which every fixed absolute path of the system lives:
// the environment variable LUMARO_ROOT, or "/" when it is unset or empty.
// Read at each call, so a test may point a process at a temporary root.
std::filesystem::path systemRoot();

// Resolves a fixed system path ("/var/db/orbitd") under the system root
// ("<root>/var/db/orbitd"). A relative path is returned unchanged, so paths
// that a user or a preference gives relative to the working directory keep
// their meaning.
std::filesystem::path rootPath(std::string_view systemPath);

}  // namespace platform
