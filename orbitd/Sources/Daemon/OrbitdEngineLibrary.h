#pragma once

#include <string>

#include "orbitd/Sources/HAL/GnssDeviceLibrary.h"

// The binding to a receiver engine library: open it, find its factory and
// check the interface version it was built for. A library that cannot serve
// is an impossible state for the daemon: each failure logs its line and ends
// the process with an assertion failure.
//
// Threads: called on the device queue by the engine build; no state.
namespace OrbitdEngineLibrary {

// Opens the library at `path` with local symbol visibility (RTLD_NOW |
// RTLD_LOCAL). The handle is never closed. Cannot open: "dlopen failed",
// assertion failure.
void* open(const std::string& path);

// Looks up "newGnssDevice" (missing: "dlsym failed", assertion failure),
// reads "getGnssDeviceVersion" and "getVersionString" (a missing one logs
// "#gdm,Version number/string dlsym failed"; a missing number reads as 0),
// logs the local and library versions and checks that the library's is 2302
// (else "gnss::Device version mismatch", assertion failure). Returns the
// factory.
gnss::library::NewGnssDeviceFunction bind(void* handle);

}  // namespace OrbitdEngineLibrary
