/*
 * Loads the privatization library once and forwards calls through two function pointers found in
 * it. shared() does the loading and lookup on first use, and publishes the instance only when both
 * pointers are set, so the member functions call them without checking. Any failure on the way
 * ends the process.
 */
#include "statistics/tallyrunner/SharedloreFramework.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/log/Log.h"
#include "platform/root/Root.h"
#include "statistics/tallyrunner/Error.h"

namespace tallyrunner {

namespace {

const platform::log::Handle& logHandle() { return platform::log::handle(kLogSubsystem, "RemoteEvaluator"); }

// A null text, which dlerror() can return, is logged as an empty string.
[[noreturn]] void endProcess(const char* format, const char* text) {
  logHandle().fault(format, text ? text : "");
  std::abort();
}

}  // namespace

const SharedloreFramework& SharedloreFramework::shared() {
  static SharedloreFramework* framework = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    auto* f = new SharedloreFramework;  // process-wide, never released
    std::string primary = platform::rootPath("/usr/lib/lumaro/private/Sharedlore.fwk/Sharedlore").string();
    std::string contents = platform::rootPath("/usr/lib/lumaro/private/Sharedlore.fwk/Contents/Sharedlore").string();
    void* handle = dlopen(primary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // The message is copied before the second dlopen, which replaces the loader's stored error;
      // if both paths fail, the two reasons are logged together.
      std::string first = dlerror();
      handle = dlopen(contents.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) endProcess("%{public}s", (first + "; " + dlerror()).c_str());
    }
    // Clears what a failed first dlopen left, so that a later message concerns the symbol lookup.
    dlerror();
    f->fReport = reinterpret_cast<ReportFunction>(dlsym(handle, "ZMTDiagnosticReportingCopyString"));
    if (!f->fReport) endProcess("Unable to find class %{public}s", "ZMTDiagnosticReporting");
    f->fPrivatize = reinterpret_cast<PrivatizeFunction>(dlsym(handle, "ZMTPrivatizeCustomNorm"));
    if (!f->fPrivatize) endProcess("%{public}s", dlerror());
    framework = f;
  });
  return *framework;
}

bool SharedloreFramework::privatizeCustomNorm(float* values, uint64_t count, uint32_t normBinCount,
                                              const std::string& identifier, double maxNorm) const {
  return fPrivatize(values, count, normBinCount, identifier.c_str(), maxNorm) != 0;
}

std::optional<std::string> SharedloreFramework::reportingStringForIdentifier(const std::string& identifier) const {
  // The first call passes no buffer and just asks for the length; the second fills a buffer with
  // one extra byte for the terminating NUL, which the returned string leaves out.
  size_t length = fReport(identifier.c_str(), nullptr, 0);
  if (length == 0) return std::nullopt;
  std::vector<char> buffer(length + 1);
  fReport(identifier.c_str(), buffer.data(), buffer.size());
  return std::string(buffer.data(), length);
}

}  // namespace tallyrunner
