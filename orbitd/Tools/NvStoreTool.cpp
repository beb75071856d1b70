// Stores, flushes and recalls items of a non-volatile store file.
//
//   orbitd_nvstore_tool FILE COMMAND...
// Commands, run in order on one store (loaded from FILE first, flushed when
// the tool ends):
//   store ID TEXT           store TEXT under ID in the permanent cache
//   store-session ID TEXT   the same in the session cache
//   recall ID               print the item's bytes and a newline
//   clear ID                empty the item
//   flush                   write the permanent cache
//   clear-all               empty both caches
// A refused store prints "refused" and makes the exit status 1; so does a
// write of FILE that fails (at load, flush, clear, clear-all or the final
// flush), with the store's reason on standard error. Commands that only
// recall read FILE (and its ".bak") and create nothing; when neither is a
// store file (missing, a directory, a FIFO, a link, unreadable) they print
// nothing, say why and exit 1. --help prints the usage, bad arguments (an
// empty FILE, an option) give 64 with the reason.

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformNvStore.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/TrustedFile.h"
#include "platform/log/Log.h"
#include "platform/system/Usage.h"

namespace {

constexpr const char* kUsage =
    "usage: orbitd_nvstore_tool FILE [store ID TEXT | store-session ID TEXT | recall ID | clear ID | flush |\n"
    "                                 clear-all]...\n";

int usage(const std::string& why) { return platform::system::usageError(kUsage, "orbitd_nvstore_tool", why.c_str()); }

// Why `path` is no file the store reads (it takes regular files only and
// follows no link), or "" when it is a regular file.
std::string notAStoreFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return "a symbolic link, which the store does not follow";
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return "";
}

struct Command {
  std::string name;
  int id = 0;
  std::string text;
};

bool parseId(const char* text, int& id) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  id = static_cast<int>(value);
  return true;
}

// Runs the commands in order; 1 when a store was refused.
int run(GnssHal::PlatformNvStore& store, const std::vector<Command>& commands) {
  int status = 0;
  for (const Command& command : commands) {
    if (command.name == "store" || command.name == "store-session") {
      std::vector<uint8_t> data(command.text.begin(), command.text.end());
      const bool stored = command.name == "store" ? store.storePermanent(command.id, std::move(data))
                                                  : store.storeSession(command.id, std::move(data));
      if (!stored) {
        std::printf("refused\n");
        status = 1;
      }
    } else if (command.name == "recall") {
      const std::vector<uint8_t> data = store.recall(command.id);
      if (!data.empty()) std::fwrite(data.data(), 1, data.size(), stdout);
      std::printf("\n");
    } else if (command.name == "clear") {
      store.clear(command.id);
    } else if (command.name == "flush") {
      store.flushPermanent();
    } else {
      store.clearSessionStorage();
      store.clearPermanentStorage();
    }
  }
  return status;
}

// The store's lines of file writes that failed: each way a write can fail
// logs one of these, with the file and the reason.
std::vector<std::string> writeFailures(const platform::log::Capture& capture) {
  std::vector<std::string> failures;
  for (const std::string& message : capture.messages()) {
    for (const char* failure : {"NvStore,Failed to open temp file", "NvStore,Failed to write to temp file",
                                "NvStore,Failed to move temp file", "NvStore,Could not serialize"}) {
      // Each write tries again (load, flush, the final flush): one line per reason.
      if (message.rfind(failure, 0) == 0 && std::find(failures.begin(), failures.end(), message) == failures.end())
        failures.push_back(message);
    }
  }
  return failures;
}

// A private copy of FILE and its ".bak" for a store that only reads: the
// store writes its file when it loads and when it ends, and a recall must
// leave the user's files as they were. A file that is missing, not a
// regular file or over the store's limit is left out, as the store's load
// would leave it out.
class ReadOnlyCopy {
 public:
  explicit ReadOnlyCopy(const std::string& file) {
    std::string scratch = (std::filesystem::temp_directory_path() / "orbitd-nvstore-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) return;
    fDirectory = scratch;
    for (const std::string suffix : {"", ".bak"}) {
      std::string why = notAStoreFile(file + suffix);
      if (why.empty()) {
        const platform::FileRead read =
            platform::readFile(file + suffix, static_cast<size_t>(GnssHal::PlatformNvStore::kMaxFileBytes));
        if (read.ok()) {
          platform::writeFileAtomically(fDirectory / ("nv.bin" + suffix), read.bytes);
          fCopied = true;
        } else {
          why = read.error;
        }
      }
      if (fWhy.empty()) fWhy = why;
    }
  }
  ~ReadOnlyCopy() {
    std::error_code ignored;
    if (!fDirectory.empty()) std::filesystem::remove_all(fDirectory, ignored);
  }
  ReadOnlyCopy(const ReadOnlyCopy&) = delete;
  ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;

  bool ok() const { return !fDirectory.empty(); }
  std::string file() const { return (fDirectory / "nv.bin").string(); }
  // Whether FILE or its ".bak" was a store file that could be read, and
  // why FILE was not, when it was not.
  bool copied() const { return fCopied; }
  const std::string& why() const { return fWhy; }

 private:
  std::filesystem::path fDirectory;
  bool fCopied = false;
  std::string fWhy;
};

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc < 2) return usage("no FILE given");
  const std::string file = argv[1];
  if (file.empty()) return usage("FILE is empty");
  // A name that starts with '-' is an option this tool does not have (a
  // file of that name is given as "./-name").
  if (file[0] == '-') return usage("unknown option " + file);
  // Every command is checked before the store is opened: opening writes the
  // file.
  std::vector<Command> commands;
  for (int i = 2; i < argc; ++i) {
    Command command{argv[i]};
    if ((command.name == "store" || command.name == "store-session") && i + 2 < argc &&
        parseId(argv[i + 1], command.id)) {
      command.text = argv[i + 2];
      i += 2;
    } else if ((command.name == "recall" || command.name == "clear") && i + 1 < argc &&
               parseId(argv[i + 1], command.id)) {
      ++i;
    } else if (command.name == "store" || command.name == "store-session") {
      return usage(command.name + " takes an item ID (a whole number) and TEXT");
    } else if (command.name == "recall" || command.name == "clear") {
      return usage(command.name + " takes an item ID (a whole number)");
    } else if (command.name != "flush" && command.name != "clear-all") {
      return usage("unknown command " + command.name);
    }
    commands.push_back(std::move(command));
  }

  // Nothing asked: nothing read or written.
  if (commands.empty()) return 0;
  platform::log::setStderrEnabled(false);
  bool readOnly = true;
  for (const Command& command : commands) readOnly = readOnly && command.name == "recall";
  std::optional<ReadOnlyCopy> copy;
  if (readOnly) {
    copy.emplace(argv[1]);
    if (!copy->ok()) {
      std::fprintf(stderr, "orbitd_nvstore_tool: no scratch directory to read %s in\n", argv[1]);
      return 1;
    }
    if (!copy->copied()) {
      std::fprintf(stderr, "orbitd_nvstore_tool: no store to recall at %s: %s\n", argv[1], copy->why().c_str());
      return 1;
    }
  }
  int status = 0;
  platform::log::Capture capture;
  {
    GnssHal::PlatformNvStore store(readOnly ? copy->file() : std::string(argv[1]), false);
    status = run(store, commands);
  }
  if (readOnly) return status;
  const std::vector<std::string> failures = writeFailures(capture);
  for (const std::string& failure : failures) std::fprintf(stderr, "orbitd_nvstore_tool: %s\n", failure.c_str());
  if (!failures.empty()) {
    std::fprintf(stderr, "orbitd_nvstore_tool: %s was not written\n", argv[1]);
    return 1;
  }
  return status;
}
