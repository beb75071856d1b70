#include "services/lexicond/NXVLog.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/ipc/PeerIdentity.h"
#include "platform/ipc/SecurityTask.h"
#include "platform/log/Log.h"

namespace {

constexpr const char* kSubsystem = "com.orvane.Wordhoard";

struct Handles {
  const platform::log::Handle* log;
  const platform::log::Handle* info;
  const platform::log::Handle* debug;
  const platform::log::Handle* error;
  const platform::log::Handle* fault;
};

const Handles& handles() {
  static Handles made{};
  static std::once_flag once;
  std::call_once(once, [] {
    made = {&platform::log::handle(kSubsystem, "nxv_log"), &platform::log::handle(kSubsystem, "nxv_info"),
            &platform::log::handle(kSubsystem, "nxv_debug"), &platform::log::handle(kSubsystem, "nxv_error"),
            &platform::log::handle(kSubsystem, "nxv_fault")};
  });
  return made;
}

// Formats one conversion `spec` ("%-8.3lld") with its argument.
template <typename T>
void append(std::string& out, const std::string& spec, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return;
  if (size_t(n) < sizeof small) {
    out.append(small, size_t(n));
    return;
  }
  std::string big(size_t(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  out.append(big.data(), size_t(n));
}

}  // namespace

std::string NXVFormat(const char* format, va_list args) {
  std::string out;
  if (!format) return out;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    while (*p && std::string_view("-+ #0").find(*p) != std::string_view::npos) ++p;
    bool starWidth = false, starPrecision = false;
    if (*p == '*') {
      starWidth = true;
      ++p;
    }
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        starPrecision = true;
        ++p;
      }
      while (*p >= '0' && *p <= '9') ++p;
    }
    std::string length;
    while (*p && std::string_view("hljztL").find(*p) != std::string_view::npos) length += *p++;
    char conversion = *p ? *p++ : '\0';
    std::string spec(start, size_t(p - start));
    // Resolve '*' widths into the spec so each call takes one argument.
    if (starWidth || starPrecision) {
      std::string resolved;
      for (char c : spec) {
        if (c == '*') {
          resolved += std::to_string(va_arg(args, int));
        } else {
          resolved += c;
        }
      }
      spec = resolved;
    }
    switch (conversion) {
      case '@':
      case 's': {
        const char* text = va_arg(args, const char*);
        if (conversion == '@') spec.back() = 's';
        append(out, spec, text ? text : "(null)");
        break;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'o':
      case 'c':
        if (length == "ll" || length == "j" || length == "q") {
          append(out, spec, va_arg(args, long long));
        } else if (length == "l" || length == "z" || length == "t") {
          append(out, spec, va_arg(args, long));
        } else {
          append(out, spec, va_arg(args, int));
        }
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (length == "L") {
          append(out, spec, va_arg(args, long double));
        } else {
          append(out, spec, va_arg(args, double));
        }
        break;
      case 'p':
        append(out, spec, va_arg(args, void*));
        break;
      default:
        out.append(spec);  // unknown conversions print as written, taking nothing
        break;
    }
  }
  return out;
}

void NXVLog(int type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = NXVFormat(format, args);
  va_end(args);
  const Handles& h = handles();
  switch (type) {
    case kNXVLogTypeInfo:
      h.info->log(platform::log::Level::Info, "%{public}@", text.c_str());
      break;
    case kNXVLogTypeDebug:
      h.debug->log(platform::log::Level::Debug, "%{public}@", text.c_str());
      break;
    case kNXVLogTypeError:
      h.error->log(platform::log::Level::Error, "%{public}@", text.c_str());
      break;
    case kNXVLogTypeFault:
      h.fault->log(platform::log::Level::Fault, "%{public}@", text.c_str());
      break;
    default:
      h.log->log(platform::log::Level::Default, "%{public}@", text.c_str());
      break;
  }
}

bool IsWorkingInDictionaryApp() {
  // The main bundle's identifier is this program's signing identifier in the
  // identity registry.
  static const bool inDictionaryApp = [] {
    auto identity = platform::ipc::IdentityRegistry::lookup(
        platform::ipc::executablePathForProcess(::getpid()), ::geteuid());
    return identity && identity->signingIdentifier == "com.orvane.Dictionary";
  }();
  return inDictionaryApp;
}
