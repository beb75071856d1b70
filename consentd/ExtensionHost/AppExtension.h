#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "consentd/Nodwell/KJError.h"
#include "platform/core/Value.h"
#include "platform/dispatch/Queue.h"

namespace consentd {

inline constexpr const char* kAppExtensionPointAttribute = "extensionPoint";

// One item handed to an extension.
struct AppExtensionItem {
  platform::Dictionary userInfo;
};

// An app extension of the extension host. Extensions are declared by
// manifests, one JSON file each, in
//   <root>/usr/lib/lumaro/AppExtensions/*.json
//   {"identifier": <string>, "extensionPoint": <string>, "Info": {...},
//    "executable": <absolute system path>, "arguments": [<string>...]}
// The folder and each manifest must be owned by root (or, unprivileged, by
// this process's user) and not writable by group or others; anything else
// is ignored with an error log. Extensions are listed by manifest file name.
// A request runs the executable (under the system root; held to the same
// trust rule as the manifests) as a child process
// with exactly the manifest's arguments (no shell), the items as JSON
// {"inputItems": [{"userInfo": {...}}]} on its standard input and
// LUMARO_ROOT passed on. Its exit status decides: 0 completed, 1 cancelled,
// anything else (or a signal) interrupted.
//
// Threads: every method may be called from any thread; the completion,
// cancellation and interruption callbacks run on the host's serial queue
// "com.orvane.ExtensionHost".
class AppExtension : public std::enable_shared_from_this<AppExtension> {
 public:
  using Callback = std::function<void(const std::string& requestIdentifier)>;

  // Every extension whose manifest holds each of `attributes` with an equal
  // value, in the listing order; nullopt with an error when the folder
  // cannot be read or is not trusted.
  static std::optional<std::vector<std::shared_ptr<AppExtension>>> extensionsWithMatchingAttributes(
      const platform::Dictionary& attributes, std::optional<KJError>* error);
  static std::filesystem::path manifestsDirectory();

  const std::string& identifier() const { return fIdentifier; }
  const platform::Dictionary& infoDictionary() const { return fInfo; }

  // Set before beginning a request.
  void setRequestCompletionBlock(Callback block);
  void setRequestCancellationBlock(Callback block);
  void setRequestInterruptionBlock(Callback block);

  // Starts the extension and hands it the items: returns once the whole
  // input is written and the channel closed (or the extension closed its
  // end, or took nothing for 30 s, logged), so a caller may forget the
  // request as soon as this returns. The request identifier (a UUID), or
  // nullopt with an error when the process could not start.
  std::optional<std::string> beginExtensionRequestWithOptions(const platform::Dictionary& options,
                                                              const std::vector<AppExtensionItem>& inputItems,
                                                              std::optional<KJError>* error);

 private:
  AppExtension() = default;
  void finished(const std::string& requestIdentifier, int waitStatus);

  std::string fIdentifier;
  platform::Dictionary fManifest;
  platform::Dictionary fInfo;
  std::string fExecutable;
  std::vector<std::string> fArguments;
  std::mutex fMutex;
  Callback fCompletion, fCancellation, fInterruption;  // guarded by fMutex
};

}  // namespace consentd
