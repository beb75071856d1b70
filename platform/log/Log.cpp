#include "platform/log/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>

namespace platform::log {
namespace {

bool envFlag(const char* name, bool fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

// The log file, opened for appending. Opened without waiting (a FIFO or a
// device at the path would block the process before it logged anything) and
// taken only when it is a regular file; -1, with the reason on standard
// error, otherwise. A file this process creates is made 0600, one it owns
// loses every right beyond 0640, both through the descriptor so that the
// umask decides nothing: what the log says is nobody else's to read, and no
// other user gets a descriptor of a new file. `unfinished` tells whether the
// file's last line lacks its newline (a writer killed mid-line).
int openLogFile(const char* path, bool& unfinished) {
  unfinished = false;
  struct stat info {};
  // Looked at first, so that no device or FIFO is even opened.
  if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "log: not logging to %s: not a regular file\n", path);
    return -1;
  }
  constexpr int kFlags = O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool created = true;
  int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | kFlags, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path, O_RDWR | kFlags);
    if (fd < 0) fd = ::open(path, O_WRONLY | kFlags);
  }
  if (fd < 0) {
    std::fprintf(stderr, "log: cannot open the log file %s: %s\n", path, std::strerror(errno));
    return -1;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "log: not logging to %s: not a regular file\n", path);
    ::close(fd);
    return -1;
  }
  if (info.st_uid == ::geteuid()) {
    const mode_t mode = created ? 0600 : ((info.st_mode & 0640) | 0600);
    if ((info.st_mode & 07777) != mode) ::fchmod(fd, mode);
  }
  char last = '\n';
  if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1) unfinished = last != '\n';
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Everything the sinks share, behind one mutex so lines never interleave.
// `taken` mirrors, for the levels, whether any sink takes them, so that a
// line nobody takes costs one atomic load and no formatting; it is written
// under the mutex whenever a sink changes.
struct Sinks {
  static constexpr uint8_t kOrdinary = 1;  // every level but Debug
  static constexpr uint8_t kDebug = 2;

  std::mutex mutex;
  std::atomic<bool> privateData = envFlag("LUMARO_LOG_PRIVATE", false);
  bool toStderr = envFlag("LUMARO_LOG_STDERR", true);
  bool debug = envFlag("LUMARO_LOG_DEBUG", false);
  int fileFd = -1;
  // The file's last line was left unfinished: the next line starts with a
  // newline of its own.
  bool fileUnfinished = false;
  std::vector<Capture*> captures;
  std::atomic<uint8_t> taken = 0;

  Sinks() {
    if (const char* path = std::getenv("LUMARO_LOG_FILE"); path && *path) {
      fileFd = openLogFile(path, fileUnfinished);
    }
    update();
  }

  bool toStderrAt(Level level) const { return toStderr && (level != Level::Debug || debug); }
  bool toFileAt(Level level) const { return fileFd >= 0 && (level != Level::Debug || debug); }

  // Call with the mutex held after changing a sink.
  void update() {
    const bool anyWriter = toStderr || fileFd >= 0;
    const bool capturing = !captures.empty();
    taken.store(static_cast<uint8_t>((anyWriter || capturing ? kOrdinary : 0) |
                                     ((anyWriter && debug) || capturing ? kDebug : 0)),
                std::memory_order_release);
  }
  bool takes(Level level) const {
    return (taken.load(std::memory_order_acquire) & (level == Level::Debug ? kDebug : kOrdinary)) != 0;
  }
};

Sinks& sinks() {
  static Sinks* instance = new Sinks();  // never destroyed: logging works during exit
  return *instance;
}

void writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
}

// Appends one line to the log file, which other processes may share, with
// one write on the O_APPEND descriptor: the kernel places each write at the
// file's end whole, so lines of several processes never interleave (a line
// is at most the message cap and a short header), and no lock is taken that
// another process, of another user perhaps, could hold.
void writeFileLine(Sinks& s, const std::string& line) {
  if (s.fileUnfinished) {
    s.fileUnfinished = false;
    writeAll(s.fileFd, "\n" + line);
    return;
  }
  writeAll(s.fileFd, line);
}

std::string timestamp() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm parts{};
  localtime_r(&now.tv_sec, &parts);
  char buffer[64];
  size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
  std::snprintf(buffer + n, sizeof buffer - n, ".%06ld", static_cast<long>(now.tv_usec));
  return buffer;
}

// A message being formatted: keeps at most `limit` bytes and counts the
// rest, so no argument sizes a line and the cut can be reported exactly.
class BoundedText {
 public:
  explicit BoundedText(size_t limit) : fLimit(limit) { fText.reserve(std::min<size_t>(limit, 256)); }

  bool full() const { return fText.size() >= fLimit; }
  void append(char c) {
    if (full()) ++fOver;
    else fText += c;
  }
  void append(std::string_view text) {
    const size_t room = std::min(fLimit - std::min(fLimit, fText.size()), text.size());
    fText.append(text.data(), room);
    fOver += text.size() - room;
  }
  // Bytes that would have been appended, without building them.
  void skip(size_t bytes) { fOver += bytes; }

  // The message, and when it was cut "...<cut N bytes>" at its end, all
  // within the limit; the cut never splits a UTF-8 sequence.
  std::string finish() && {
    if (fOver == 0) return std::move(fText);
    const size_t total = fText.size() + fOver;
    size_t kept = fText.size();
    std::string marker;
    for (;;) {
      marker = "...<cut " + std::to_string(total - kept) + " bytes>";
      if (kept + marker.size() <= fLimit || kept == 0) break;
      kept = marker.size() < fLimit ? fLimit - marker.size() : 0;
      while (kept > 0 && (static_cast<unsigned char>(fText[kept]) & 0xC0) == 0x80) --kept;
    }
    fText.resize(kept);
    fText += marker;
    return std::move(fText);
  }

 private:
  std::string fText;
  size_t fLimit;
  size_t fOver = 0;
};

void appendEscaped(BoundedText& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool control = c < 0x20 || c == 0x7f;
    if (out.full()) {
      // Only the size matters now: count the rest without rendering it.
      size_t bytes = 0;
      for (; i < text.size(); ++i) {
        const unsigned char d = static_cast<unsigned char>(text[i]);
        bytes += d == '\n' || d == '\r' || d == '\t' ? 2 : d < 0x20 || d == 0x7f ? 4 : 1;
      }
      out.skip(bytes);
      return;
    }
    switch (c) {
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        if (control) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out.append(hex);
        } else {
          out.append(static_cast<char>(c));
        }
    }
  }
}

enum class Privacy { Unspecified, Public, Private };

struct Annotation {
  Privacy privacy = Privacy::Unspecified;
};

Annotation parseAnnotation(std::string_view text) {
  Annotation annotation;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    if (word == "public") annotation.privacy = Privacy::Public;
    else if (word == "private" || word == "sensitive") annotation.privacy = Privacy::Private;
    start = end + 1;
  }
  return annotation;
}

}  // namespace

const char* levelName(Level level) {
  switch (level) {
    case Level::Default: return "Default";
    case Level::Info: return "Info";
    case Level::Debug: return "Debug";
    case Level::Error: return "Error";
    case Level::Fault: return "Fault";
  }
  return "Default";
}

std::string vformat(const char* format, va_list args) {
  BoundedText out(kMaxMessageBytes);
  if (format == nullptr) return std::move(out).finish();
  const bool showPrivate = privateDataEnabled();
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out.append(*p++);
      continue;
    }
    const char* specStart = p++;
    if (*p == '%') {
      out.append('%');
      ++p;
      continue;
    }
    Annotation annotation;
    if (*p == '{') {
      const char* close = std::strchr(p, '}');
      if (close == nullptr) {  // malformed: show the rest literally
        out.append(specStart);
        break;
      }
      annotation = parseAnnotation(std::string_view(p + 1, static_cast<size_t>(close - p - 1)));
      p = close + 1;
    }
    // Rebuild the conversion without the annotation for snprintf.
    std::string spec = "%";
    while (*p && std::strchr("-+ #0'", *p)) spec += *p++;
    int width = -1;
    bool hasWidth = false;
    if (*p == '*') {
      width = va_arg(args, int);
      hasWidth = true;
      ++p;
    } else {
      while (std::isdigit(static_cast<unsigned char>(*p))) spec += *p++;
    }
    int precision = -1;
    bool hasPrecision = false;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        precision = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) precision = precision * 10 + (*p++ - '0');
      }
      hasPrecision = true;
    }
    if (hasWidth) spec += std::to_string(width);
    if (hasPrecision) {
      spec += '.';
      spec += std::to_string(precision < 0 ? 0 : precision);
    }
    std::string length;
    while (*p && std::strchr("hljztLq", *p)) length += *p++;
    const char conversion = *p;
    if (conversion == '\0') break;
    ++p;

    auto redacted = [&](bool privateByDefault) {
      const bool isPrivate = annotation.privacy == Privacy::Private ||
                             (annotation.privacy == Privacy::Unspecified && privateByDefault);
      return isPrivate && !showPrivate;
    };
    auto emit = [&](std::string_view text, bool privateByDefault) {
      if (redacted(privateByDefault)) out.append("<private>");
      else appendEscaped(out, text);
    };
    auto printed = [&](auto value) {
      char buffer[512];
      std::string full = spec + (length == "q" || length == "j" ? "ll" : length) + conversion;
      std::snprintf(buffer, sizeof buffer, full.c_str(), value);
      return std::string(buffer);
    };

    switch (conversion) {
      case 'd': case 'i': {
        long long value;
        if (length == "ll" || length == "q" || length == "j") value = va_arg(args, long long);
        else if (length == "l" || length == "z" || length == "t") value = va_arg(args, long);
        else value = va_arg(args, int);
        if (length == "ll" || length == "q" || length == "j") emit(printed(value), false);
        else if (length == "l" || length == "z" || length == "t") emit(printed(static_cast<long>(value)), false);
        else emit(printed(static_cast<int>(value)), false);
        break;
      }
      case 'u': case 'o': case 'x': case 'X': {
        if (length == "ll" || length == "q" || length == "j") emit(printed(va_arg(args, unsigned long long)), false);
        else if (length == "l" || length == "z" || length == "t") emit(printed(va_arg(args, unsigned long)), false);
        else emit(printed(va_arg(args, unsigned int)), false);
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        emit(std::string_view(&c, 1), false);
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (length == "L") emit(printed(va_arg(args, long double)), false);
        else emit(printed(va_arg(args, double)), false);
        break;
      case 'p':
        emit(printed(va_arg(args, void*)), false);
        break;
      case 's': case '@': {
        const char* text = va_arg(args, const char*);
        if (redacted(true)) {  // never read: the text may be of any size
          out.append("<private>");
        } else if (text == nullptr) {
          out.append("(null)");
        } else {
          const bool bounded = conversion == 's' && hasPrecision && precision >= 0;
          appendEscaped(out, bounded ? std::string_view(text, ::strnlen(text, static_cast<size_t>(precision)))
                                     : std::string_view(text));
        }
        break;
      }
      default:  // unknown conversion: keep it literally, consume nothing
        out.append(std::string_view(specStart, static_cast<size_t>(p - specStart)));
        break;
    }
  }
  return std::move(out).finish();
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  return text;
}

Handle::Handle(std::string subsystem, std::string category)
    : fSubsystem(std::move(subsystem)), fCategory(std::move(category)) {}

bool Handle::enabled(Level level) const { return sinks().takes(level); }

void Handle::vlog(Level level, const char* fmt, va_list args) const {
  Sinks& s = sinks();
  if (!s.takes(level)) return;  // nobody would see it: not even formatted
  Record record{fSubsystem, fCategory, level, vformat(fmt, args)};
  std::lock_guard lock(s.mutex);
  const bool toStderr = s.toStderrAt(level);
  const bool toFile = s.toFileAt(level);
  if (toStderr || toFile) {
    std::string line = timestamp() + " " + std::to_string(getpid()) + " " + fSubsystem + ":" +
                       fCategory + " <" + levelName(level) + "> " + record.message + "\n";
    if (toStderr) writeAll(STDERR_FILENO, line);
    if (toFile) writeFileLine(s, line);
  }
  for (Capture* capture : s.captures) capture->add(record);
}

void Handle::log(Level level, const char* fmt, ...) const {
  va_list args;
  va_start(args, fmt);
  vlog(level, fmt, args);
  va_end(args);
}

#define PLATFORM_LOG_SHORTHAND(name, level)           \
  void Handle::name(const char* fmt, ...) const {     \
    va_list args;                                     \
    va_start(args, fmt);                              \
    vlog(level, fmt, args);                           \
    va_end(args);                                     \
  }
PLATFORM_LOG_SHORTHAND(notice, Level::Default)
PLATFORM_LOG_SHORTHAND(info, Level::Info)
PLATFORM_LOG_SHORTHAND(debug, Level::Debug)
PLATFORM_LOG_SHORTHAND(error, Level::Error)
PLATFORM_LOG_SHORTHAND(fault, Level::Fault)
#undef PLATFORM_LOG_SHORTHAND

const Handle& handle(std::string_view subsystem, std::string_view category) {
  static std::mutex mutex;
  static auto* handles = new std::map<std::pair<std::string, std::string>, std::unique_ptr<Handle>>();
  std::lock_guard lock(mutex);
  auto key = std::make_pair(std::string(subsystem), std::string(category));
  auto it = handles->find(key);
  if (it == handles->end()) {
    it = handles->emplace(key, std::make_unique<Handle>(key.first, key.second)).first;
  }
  return *it->second;
}

void setPrivateDataEnabled(bool enabled) { sinks().privateData.store(enabled, std::memory_order_relaxed); }

bool privateDataEnabled() { return sinks().privateData.load(std::memory_order_relaxed); }

void setFileSink(const std::filesystem::path& path) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  if (s.fileFd >= 0) ::close(s.fileFd);
  s.fileFd = path.empty() ? -1 : openLogFile(path.c_str(), s.fileUnfinished);
  s.update();
}

void setStderrEnabled(bool enabled) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.toStderr = enabled;
  s.update();
}

void setDebugEnabled(bool enabled) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.debug = enabled;
  s.update();
}

Capture::Capture() {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
  s.update();
}

Capture::~Capture() {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  std::erase(s.captures, this);
  s.update();
}

// add() runs under the sinks mutex; the readers take the same mutex.
void Capture::add(const Record& record) { fRecords.push_back(record); }

std::vector<Record> Capture::records() const {
  std::lock_guard lock(sinks().mutex);
  return fRecords;
}

std::vector<std::string> Capture::messages() const {
  std::lock_guard lock(sinks().mutex);
  std::vector<std::string> out;
  for (const Record& r : fRecords) out.push_back(r.message);
  return out;
}

size_t Capture::count(std::string_view text) const {
  std::lock_guard lock(sinks().mutex);
  size_t n = 0;
  for (const Record& r : fRecords) n += r.message.find(text) != std::string::npos;
  return n;
}

void Capture::clear() {
  std::lock_guard lock(sinks().mutex);
  fRecords.clear();
}

void assertionFailure(const Handle& handle, const char* file, int line, const char* function) {
  handle.fault("%{public}s:%{public}d: assertion failure in %{public}s", file, line, function);
  std::abort();
}

}  // namespace platform::log
