#pragma once

#include <string>

// Version queries of a loaded receiver-engine library. Any thread.
namespace orbitd::util {

// Calls the library's "getGnssDeviceVersion" (int (*)()) and stores its
// answer in `version`. False, `version` unchanged, when the symbol is
// missing. `library` is a handle from dlopen.
bool getVersionNumberFromDynlib(void* library, int& version);
// Calls the library's "getVersionString" (const char* (*)()); a null answer
// is stored as "(null)". False, `version` unchanged, when the symbol is
// missing.
bool getVersionStringFromDynlib(void* library, std::string& version);

}  // namespace orbitd::util
