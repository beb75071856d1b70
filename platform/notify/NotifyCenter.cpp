#include "platform/notify/NotifyCenter.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/AtomicFile.h"
#include "platform/core/SafeDirectory.h"
#include "platform/root/Root.h"

namespace platform::notify {

namespace {

bool validName(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name != "." && name != ".." && name[0] != '.';
}

class FileNotifyCenter final : public NotifyCenter {
 public:
  uint32_t registerDispatch(const std::string& name, int* token, platform::dispatch::Queue queue,
                            Handler handler) override {
    if (!validName(name)) return kNotifyStatusInvalidName;
    std::lock_guard guard(fMutex);
    if (!startWatching()) return kNotifyStatusFailed;
    int t = fNextToken++;
    fRegistrations.emplace(t, Registration{name, std::move(queue), std::move(handler)});
    *token = t;
    return kNotifyStatusOK;
  }

  uint32_t getState(int token, uint64_t* state) override {
    std::string name;
    {
      std::lock_guard guard(fMutex);
      auto it = fRegistrations.find(token);
      if (it == fRegistrations.end()) return kNotifyStatusFailed;
      name = it->second.name;
    }
    return readState(name, state) ? kNotifyStatusOK : kNotifyStatusFailed;
  }

  uint32_t cancel(int token) override {
    std::lock_guard guard(fMutex);
    return fRegistrations.erase(token) ? kNotifyStatusOK : kNotifyStatusFailed;
  }

 private:
  struct Registration {
    std::string name;
    platform::dispatch::Queue queue;
    Handler handler;
  };

  // Called with fMutex held.
  bool startWatching() {
    if (fWatching) return true;
    std::error_code ec;
    std::filesystem::create_directories(directory(), ec);
    int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0) return false;
    if (inotify_add_watch(fd, directory().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE) < 0) {
      close(fd);
      return false;
    }
    fWatching = true;
    std::thread([this, fd] { watch(fd); }).detach();
    return true;
  }

  // The watch thread; lives as long as the process (the center is never
  // destroyed).
  void watch(int fd) {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + event->len;
        if (event->len == 0) continue;
        std::string name(event->name);
        std::lock_guard guard(fMutex);
        for (const auto& [token, registration] : fRegistrations) {
          if (registration.name != name) continue;
          // The handler runs only while its registration is still there.
          registration.queue.async([this, token = token] {
            Handler handler;
            {
              std::lock_guard inner(fMutex);
              auto it = fRegistrations.find(token);
              if (it == fRegistrations.end()) return;
              handler = it->second.handler;
            }
            handler(token);
          });
        }
      }
    }
  }

  std::mutex fMutex;
  std::map<int, Registration> fRegistrations;
  int fNextToken = 1;
  bool fWatching = false;
};

}  // namespace

NotifyCenter& NotifyCenter::shared() {
  static auto* center = new FileNotifyCenter();  // lives as long as its watch thread
  return *center;
}

std::filesystem::path NotifyCenter::directory() { return platform::rootPath("/var/run/lumaro/notify"); }

namespace {

// The shared folder, opened without following a link at its place. Others
// may write it (it is shared like /tmp), so every file in it is named
// relative to this descriptor and never followed through a link.
platform::SafeDirectory openFolder() {
  std::error_code ec;
  std::filesystem::create_directories(NotifyCenter::directory(), ec);
  return platform::SafeDirectory::open(NotifyCenter::directory(),
                                       {.owner = std::nullopt, .anyOwner = true, .writableByOthers = true});
}

}  // namespace

bool NotifyCenter::post(const std::string& name, uint64_t state) {
  if (!validName(name)) return false;
  platform::SafeDirectory folder = openFolder();
  if (!folder.ok()) return false;
  // A hidden temporary (no valid name starts with '.') with a random part,
  // created with O_EXCL and O_NOFOLLOW and renamed over the name. It holds
  // at most the name's first 200 characters, so that it stays within a
  // file name's 255 for every valid name.
  thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".%d.%016llx", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(random()));
  platform::AtomicWriteOptions options;
  options.mode = 0644;
  options.temporary = "." + name.substr(0, 200) + suffix;
  return platform::writeFileAtomicallyAt(folder.fd(), name, std::to_string(state) + "\n", options).ok();
}

bool NotifyCenter::readState(const std::string& name, uint64_t* state) {
  if (!validName(name)) return false;
  platform::SafeDirectory folder = openFolder();
  if (!folder.ok()) return false;
  platform::FileRead read = folder.read(name, 64);
  if (read.status == platform::ReadStatus::Missing) {
    *state = 0;
    return true;
  }
  if (!read.ok()) return false;
  std::istringstream in(read.bytes);
  uint64_t value = 0;
  if (!(in >> value)) return false;
  *state = value;
  return true;
}

}  // namespace platform::notify
