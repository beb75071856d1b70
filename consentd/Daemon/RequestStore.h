#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/dispatch/Queue.h"

namespace consentd {

// Which purchase requests this device posted: item -> request identifier,
// and request identifier -> the time it was stored. Entries live three
// days. Kept in the JSON file
//   <application support>/Nodwell/RequestStore.plist
// (an array of RequestStoreItem forms), read once when the store is made
// and written whole, atomically, after every change.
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
  // <root>/var/mobile/Library/Application Support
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

  // Waits until the file work queued so far has run.
  void flush() const;
  // The file's path (what _filePath gives, without creating the folder).
  std::filesystem::path filePath() const;

 private:
  std::optional<std::filesystem::path> preparedFilePath() const;
  void storeFile() const;
  void retrieveFile();
  void deleteFile() const;
  static bool isDateExpired(const std::optional<double>& date);
  static bool isDateInFuture(double date);

  std::filesystem::path fApplicationSupportDirectory;
  platform::dispatch::Queue fileAccessQueue;
  // Confined to fileAccessQueue.
  std::unordered_map<std::string, std::string> itemIdentifierStore;
  std::unordered_map<std::string, double> requestIdentifierStore;
};

}  // namespace consentd
