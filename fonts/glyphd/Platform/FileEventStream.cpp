/*
 * Watches a folder and its subfolders with inotify and reports changed paths in batches. start()
 * sets the watches and launches a thread; run() collects paths in a sorted set without duplicates
 * and passes them to the callback on its queue once the latency has passed. stop() wakes the
 * thread through a pipe and joins it; a batch not yet due is dropped.
 */
#include "fonts/glyphd/Platform/FileEventStream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <filesystem>
#include <set>

namespace glyphd::fileevents {

namespace fs = std::filesystem;

namespace {
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                           IN_ATTRIB | IN_DELETE_SELF;
}  // namespace

FileEventStream::FileEventStream(std::string folder, double latency, platform::dispatch::Queue queue,
                                 Callback callback)
    : fFolder(std::move(folder)), fLatency(latency), fQueue(std::move(queue)), fCallback(std::move(callback)) {}

FileEventStream::~FileEventStream() { stop(); }

bool FileEventStream::start() {
  std::error_code ec;
  fs::create_directories(fFolder, ec);
  fInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fInotify < 0 || ::pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Done before the thread starts; from then on only that thread touches fWatches, so it needs no
  // lock.
  watchTree(fFolder);
  fThread = std::thread([this] { run(); });
  return true;
}

void FileEventStream::stop() {
  if (fThread.joinable()) {
    char c = 0;
    [[maybe_unused]] ssize_t n = ::write(fWake[1], &c, 1);
    fThread.join();
  }
  // Closed only after the join, as run() polls these descriptors until it returns.
  for (int* fd : {&fInotify, &fWake[0], &fWake[1]})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
}

void FileEventStream::watchTree(const std::string& folder) {
  int wd = ::inotify_add_watch(fInotify, folder.c_str(), kMask | IN_ONLYDIR);
  if (wd < 0) return;
  fWatches.emplace_back(wd, folder);
  std::error_code ec;
  // Links to directories are not followed, so a link to a parent folder cannot cause endless
  // recursion.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) watchTree(it->path().string());
}

void FileEventStream::run() {
  std::set<std::string> pending;
  // Set by the first event of a batch and not pushed back by later ones: with a latency of 0.5,
  // events at 0 ms and 300 ms go out together at about 500 ms.
  std::optional<std::chrono::steady_clock::time_point> due;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    int timeout = -1;
    if (due) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
      timeout = int(std::max<int64_t>(0, left.count()));
    }
    pollfd fds[2] = {{fInotify, POLLIN, 0}, {fWake[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      ssize_t n;
      while ((n = ::read(fInotify, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + n;) {
          auto* event = reinterpret_cast<inotify_event*>(p);
          p += sizeof(inotify_event) + event->len;
          if (event->mask & IN_Q_OVERFLOW) {
            // Lost events: report the whole folder and watch it afresh.
            pending.insert(fFolder);
            for (auto& [wd, path] : fWatches) ::inotify_rm_watch(fInotify, wd);
            fWatches.clear();
            watchTree(fFolder);
            continue;
          }
          std::string base;
          // The last match wins. inotify gives a directory it already watches the same descriptor
          // again, so after a move within the tree the newer entry, with the new path, is used.
          for (const auto& [wd, path] : fWatches)
            if (wd == event->wd) base = path;
          if (base.empty()) continue;
          std::string path = event->len ? (fs::path(base) / event->name).string() : base;
          pending.insert(path);
          if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && (event->mask & IN_ISDIR)) watchTree(path);
        }
      }
      if (!pending.empty() && !due)
        due = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(fLatency * 1000));
    }
    if (due && std::chrono::steady_clock::now() >= *due) {
      std::vector<std::string> paths(pending.begin(), pending.end());
      pending.clear();
      due.reset();
      // Copied so that the queued block does not depend on this object, which may be gone when it
      // runs.
      auto callback = fCallback;
      fQueue.async([callback, paths] { callback(paths); });
    }
  }
}

}  // namespace glyphd::fileevents
