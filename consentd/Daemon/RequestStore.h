#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
// The folder "Nodwell" is made with mode 0700 (whatever the umask; it and
// the folders above it are synced until one sync of them succeeded) and must stay the daemon's own: every read, write,
// deletion and cleanup goes through it by name, and a folder that is a
// link, another user's, or writable by group or others fails the operation.
//
// A change returns once the maps hold it; its file write follows on the
// queue. Each change returns its number: whoever confirms a change to
// someone else waits for flush(change) first and confirms only when it
// reports true, so nothing confirmed is lost when the process is killed
// after the reply. The maps are always the file's content plus the changes
// whose writes are still queued: when a write fails, every change not yet
// stored is undone (the maps go back to what the last successful write or
// the read at start left on disk), and each of them reports false. A
// change is confirmed only by the write that holds it.
//
// Temporary files are named
// "RequestStore.plist.tmp.<pid>.<generation>.<random>", <generation> being
// the writer's process generation (the low 32 bits of its start time, as
// its audit token carries it): a temporary is a live writer's only while a
// process of that pid and generation runs, so a pid that another process
// took over since tells the leftover apart.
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

  // A change's number, for flush(Change).
  using Change = uint64_t;

  Change storeRequestWithItemIdentifier(const std::string& itemIdentifier, const std::string& requestIdentifier);
  Change removeRequestWithIdentifier(const std::string& requestIdentifier);
  bool containsRequestWithIdentifier(const std::string& requestIdentifier) const;
  std::optional<std::string> requestIdentifierWithItemIdentifier(const std::string& itemIdentifier) const;
  Change clearRequests();

  // A barrier on the file queue: waits until the file work queued so far
  // has run. True when the last change made so far is on disk (stored by a
  // write or deletion that succeeded), false when it was undone.
  bool flush() const;
  // The same for one change: true when the write that holds `change`
  // succeeded, false when the change was undone.
  bool flush(Change change) const;
  // Writes the maps to the file now (after the work queued so far): true
  // when the store can be written, so a change that depends on it (the
  // removal of an approved request) will not fail for want of space or
  // rights. A failure undoes what was not yet stored, as any failed write.
  bool checkWritable();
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
  Change queueWrite(bool removeFile);
  bool writeMaps(bool removeFile);
  bool isStored(Change change) const;
  bool storeFile();
  void retrieveFile();
  bool deleteFile();
  void removeStaleTemporaryFiles() const;
  static bool isDateExpired(const std::optional<double>& date);
  static bool isDateInFuture(double date);

  platform::dispatch::Queue fileAccessQueue;
  // Confined to fileAccessQueue.
  std::filesystem::path fApplicationSupportDirectory;
  Change fChanges = 0;  // changes made so far
  Change fSettled = 0;  // changes up to this one were stored or undone
  // Ranges [first, last] of changes that were undone.
  std::vector<std::pair<Change, Change>> fUndone;
  // The file's content: what the last successful write (or the read at
  // start) left on disk.
  Maps fStored;
  // Whether the store's folder and the folders made on its way are known
  // to be on disk (their parents synced).
  mutable bool fFolderSynced = false;
  std::unordered_map<std::string, std::string> itemIdentifierStore;
  std::unordered_map<std::string, double> requestIdentifierStore;
};

}  // namespace consentd
