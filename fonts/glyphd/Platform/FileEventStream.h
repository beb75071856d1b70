#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/Queue.h"

// File-system event stream stand-in over inotify: watches a folder and every
// folder below it (new ones as they appear), gathers the changed paths for
// `latency` seconds after the first change, then calls the callback on the
// queue with them. When the kernel's event queue overflows, the callback
// gets the watched folder itself (a full resync) and the watches are made
// again. The folder is created when it is missing. Events before start() are
// not reported. The stream's own thread reads the kernel; stop() (or the
// destructor) ends it.
namespace glyphd::fileevents {

class FileEventStream {
 public:
  using Callback = std::function<void(const std::vector<std::string>& paths)>;
  FileEventStream(std::string folder, double latency, platform::dispatch::Queue queue, Callback callback);
  ~FileEventStream();
  FileEventStream(const FileEventStream&) = delete;
  FileEventStream& operator=(const FileEventStream&) = delete;
  bool start();
  void stop();

 private:
  void run();
  void watchTree(const std::string& folder);

  const std::string fFolder;
  const double fLatency;
  const platform::dispatch::Queue fQueue;
  const Callback fCallback;
  int fInotify = -1;
  int fWake[2] = {-1, -1};
  std::thread fThread;
  std::vector<std::pair<int, std::string>> fWatches;  // stream thread only (after start)
};

}  // namespace glyphd::fileevents
