#pragma once

#include <cstdarg>
#include <string>

// The categorised log of the dictionary framework: subsystem
// "com.orvane.Wordhoard", one handle per type. Any thread.

inline constexpr int kNXVLogTypeDefault = 0;
inline constexpr int kNXVLogTypeInfo = 1;
inline constexpr int kNXVLogTypeDebug = 2;
inline constexpr int kNXVLogTypeError = 16;
inline constexpr int kNXVLogTypeFault = 17;

// Formats with printf conversions, "%@" taking a const char* (a description;
// nullptr prints "(null)"), and logs "%{public}@" with the text at `type` on
// "nxv_info" (1), "nxv_debug" (2), "nxv_error" (16), "nxv_fault" (17) or
// "nxv_log" (any other type).
void NXVLog(int type, const char* format, ...);

// The text NXVLog logs for a format and its arguments.
std::string NXVFormat(const char* format, va_list args);

// Whether this process is the dictionary app (its identifier is exactly
// "com.orvane.Dictionary"). Decided once per process.
bool IsWorkingInDictionaryApp();
