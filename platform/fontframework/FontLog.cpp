/*
 * Forwards printf-style messages to the platform log. The category functions differ just in level
 * and share emit, which takes a va_list because a variadic call can't be passed on directly;
 * OZSystemLog goes around emit and logs under the running program's name.
 */
#include "platform/fontframework/FontLog.h"

#include <unistd.h>

#include <cstdarg>
#include <fstream>
#include <string>

#include "platform/log/Log.h"

namespace platform::fonts {
namespace {

void emit(const char* category, platform::log::Level level, const char* format, va_list args) {
  platform::log::handle(kOZLogSubsystem, category).vlog(level, format, args);
}

std::string programName() {
  // Linux cuts this name to 15 bytes, so a longer program name appears shortened.
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? std::string("process") : name;
}

}  // namespace

void OZLog(const char* category, const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(category, platform::log::Level::Info, format, args);
  va_end(args);
}

void OZLog_Debug(const char* category, const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(category, platform::log::Level::Debug, format, args);
  va_end(args);
}

void OZLog_Error(const char* category, const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(category, platform::log::Level::Error, format, args);
  va_end(args);
}

void OZSystemLog(const char* format, ...) {
  // Read once, on the first call; a later change of the process name is not picked up.
  static const std::string subsystem = programName();
  va_list args;
  va_start(args, format);
  platform::log::handle(subsystem, "default").vlog(platform::log::Level::Default, format, args);
  va_end(args);
}

}  // namespace platform::fonts
