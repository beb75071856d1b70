#pragma once

#include <mutex>
#include <string>

#include "platform/core/Value.h"
#include "platform/fontframework/FontError.h"

// Shared by the source files of Glyphkeeper; not part of its interface.
namespace glyphkeeper::internal {

// The process-wide state lock that every protocol method holds.
std::recursive_mutex& stateMutex();
using StateLock = std::lock_guard<std::recursive_mutex>;

// "file:///x" -> "/x" normalised, or "" when not a file URL.
std::string pathOfURL(const platform::Value& url);
platform::Value fileURL(const std::string& path);
// The current date as seconds since 2001.
double now();

}  // namespace glyphkeeper::internal
