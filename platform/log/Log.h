#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The structured system log.
//
// Messages are written through a Handle (subsystem and category) at a level,
// with a printf-style format. Each conversion may carry an annotation:
//   %{public}s    shown as is
//   %{private}d   redacted as "<private>" unless private data is on
//   %s, %@        strings are private unless annotated public (%@ takes a
//                 const char*, the system's string objects)
//   %d, %f ...    scalars are public unless annotated private
// Control characters inside arguments are escaped ("\n", "\x1b"), so no
// argument can forge a line of its own. A message is at most
// kMaxMessageBytes: a longer one is cut and ends "...<cut N bytes>", N the
// bytes left out, so no argument can fill a disk through the log.
//
// Sinks: standard error (one line per message with time, pid, subsystem,
// category and level; none with LUMARO_LOG_STDERR=0), an optional file
// (LUMARO_LOG_FILE or setFileSink) with the same lines, and Capture objects
// that tests read and that take every level. Debug lines reach standard
// error and the file only with LUMARO_LOG_DEBUG=1 (or setDebugEnabled). A
// message no sink takes is not formatted: its arguments are not read, and
// the call costs about an atomic load.
// Writes are synchronous and complete before the call returns, so nothing
// is lost when the process ends at once. Every function here is safe to
// call from any thread. A log file this process creates is 0600 (one it
// owns keeps at most 0640); each line is one append under no file lock, so
// no other process can make a writer wait.
namespace platform::log {

enum class Level : uint8_t { Default, Info, Debug, Error, Fault };
const char* levelName(Level level);

// The longest message, marker of a cut included.
inline constexpr size_t kMaxMessageBytes = 16 * 1024;

class Handle {
 public:
  Handle(std::string subsystem, std::string category);

  const std::string& subsystem() const { return fSubsystem; }
  const std::string& category() const { return fCategory; }

  void log(Level level, const char* format, ...) const;
  void vlog(Level level, const char* format, va_list args) const;

  // Whether some sink takes lines of this level (one atomic load): lets a
  // caller skip building arguments of a line nobody would see.
  bool enabled(Level level) const;

  // Shorthands for log(Level::..., ...).
  void notice(const char* format, ...) const;
  void info(const char* format, ...) const;
  void debug(const char* format, ...) const;
  void error(const char* format, ...) const;
  void fault(const char* format, ...) const;

 private:
  std::string fSubsystem;
  std::string fCategory;
};

// The process-wide handle of a subsystem and category, created on first use
// and kept for the life of the process (the reference stays valid).
const Handle& handle(std::string_view subsystem, std::string_view category);

// Renders a format and its arguments as the log would, with redaction,
// escaping and the length bound, without writing it anywhere.
std::string vformat(const char* format, va_list args);
std::string format(const char* format, ...);

struct Record {
  std::string subsystem;
  std::string category;
  Level level = Level::Default;
  std::string message;
};

// Private data is redacted unless this is on (LUMARO_LOG_PRIVATE=1 at start).
void setPrivateDataEnabled(bool enabled);
bool privateDataEnabled();

// Appends every message to a file as well (empty path: no file). The file
// is opened without blocking and must be a regular file: a FIFO, a device
// or a directory at the path is refused with a line on standard error, and
// logging goes on without a file (the same for LUMARO_LOG_FILE).
void setFileSink(const std::filesystem::path& path);
void setStderrEnabled(bool enabled);
// Whether debug lines go to standard error and the file (LUMARO_LOG_DEBUG=1
// at start).
void setDebugEnabled(bool enabled);

// Collects every message written while it is alive, from any thread.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Record> records() const;
  std::vector<std::string> messages() const;
  // Number of messages that contain the text.
  size_t count(std::string_view text) const;
  bool contains(std::string_view text) const { return count(text) > 0; }
  void clear();

  void add(const Record& record);

 private:
  mutable std::vector<Record> fRecords;
};

// Logs "%{public}s:%{public}d: assertion failure in %{public}s" at fault
// level and ends the process at once (abort, so the platform keeps a report).
[[noreturn]] void assertionFailure(const Handle& handle, const char* file, int line,
                                   const char* function);

}  // namespace platform::log

// Ends the process through assertionFailure when an impossible state is seen.
#define PLATFORM_ASSERT(handle, condition)                                        \
  do {                                                                            \
    if (!(condition)) ::platform::log::assertionFailure((handle), __FILE__,      \
                                                        __LINE__, __func__);     \
  } while (0)
