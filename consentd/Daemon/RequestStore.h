#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/SafeDirectory.h"
#include "platform/dispatch/Queue.h"

namespace consentd {

// Which purchase requests this device posted: item -> request identifier,
// and request identifier -> the time it was stored. Entries live three
// days. Kept in the JSON file
//   <application support>/Nodwell/RequestStore.plist
// (an array of RequestStoreItem forms), read once when the store is made
// and written whole, atomically, after every change. Temporary files that a
// killed writer left beside it are removed when the store is made.
//
// The folder "Nodwell" is made with mode 0700 (whatever the umask; its
// parent is synced then) and must stay the daemon's own: every read, write,
// deletion and cleanup goes through it by name, and a folder that is a
// link, another user's, or writable by group or others fails the operation.
//
// A change returns once the maps hold it; its file write follows on the
// queue. Whoever confirms a change to someone else waits for flush() first
// and confirms only when it reports true, so nothing confirmed is lost when
// the process is killed after the reply. A change whose write fails is
// undone in the maps (unless a later change's write stores it).
//
// Threads: every public method may be called from any thread. Both maps and
// every file access live on the serial queue fileAccessQueue
// ("com.orvane.Nodwell.RequestStore"): a method does its map work
// synchronously there and queues the file write behind it, so writes follow
// the order of the changes. Never call the store from its own queue.
class RequestStore {
 public:
  static constexpr double kExpirySeconds = 259200;  // three days

  // The process-wide store over the user's application-support directory,
  // made (and its file read) on first use.
  static RequestStore& sharedStore();
  // <root>/var/user/Library
  static std::filesystem::path userApplicationSupportDirectory();

  // A store over another application-support directory (tests, tools).
  // Reads the file before it returns.
  explicit RequestStore(std::filesystem::path applicationSupportDirectory);
  ~RequestStore();
  RequestStore(const RequestStore&) = delete;
  RequestStore& operator=(const RequestStore&) = delete;

  void storeRequestWithItemIdentifier(const std::string& itemIdentifier, const std::string& requestIdentifier);
  void removeRequestWithIdentifier(const std::string& requestIdentifier);
  bool containsRequestWithIdentifier(const std::string& requestIdentifier) const;
  std::optional<std::string> requestIdentifierWithItemIdentifier(const std::string& itemIdentifier) const;
  void clearRequests();

  // A barrier on the file queue: waits until the file work queued so far
  // has run. True when the file on disk then holds the maps (the last write
  // or deletion reached the disk), false when it failed.
  bool flush() const;
  // The file's path (what _filePath gives, without creating the folder).
  std::filesystem::path filePath() const;

  // For tests that give each case its own system root: finishes the queued
  // file work, then reads the store afresh from the current root's user
  // application-support directory.
  void reloadForTesting();

 private:
  struct Folder {
    platform::SafeDirectory directory;
    platform::FileStatus status;
    bool ok() const { return status.ok(); }
  };
  struct Maps {
    std::unordered_map<std::string, std::string> items;
    std::unordered_map<std::string, double> requests;
  };
  Folder openFolder(bool create) const;
  void queueWrite(Maps before, bool removeFile);
  bool storeFile();
  void retrieveFile();
  bool deleteFile();
  void removeStaleTemporaryFiles() const;
  static bool isDateExpired(const std::optional<double>& date);
  static bool isDateInFuture(double date);

  platform::dispatch::Queue fileAccessQueue;
  // Confined to fileAccessQueue.
  std::filesystem::path fApplicationSupportDirectory;
  bool fFileCurrent = true;  // the file holds the maps
  uint64_t fChanges = 0;     // changes made so far
  std::unordered_map<std::string, std::string> itemIdentifierStore;
  std::unordered_map<std::string, double> requestIdentifierStore;
};

}  // namespace consentd
