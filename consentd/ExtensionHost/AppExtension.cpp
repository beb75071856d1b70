#include "consentd/ExtensionHost/AppExtension.h"
#include "consentd/Nodwell/KJUUID.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/core/PropertyList.h"
#include "platform/log/Log.h"
#include "platform/core/TrustedFile.h"
#include "platform/core/ValueCodec.h"
#include "platform/root/Root.h"

extern char** environ;

namespace consentd {
namespace {

constexpr const char* kDomain = "com.orvane.ExtensionHost";

const platform::log::Handle& log() { return platform::log::handle("com.orvane.ExtensionHost", "Default"); }

const platform::dispatch::Queue& hostQueue() {
  static const platform::dispatch::Queue* q =
      new platform::dispatch::Queue(platform::dispatch::Queue::serial("com.orvane.ExtensionHost"));
  return *q;
}

KJError hostError(int64_t code, std::string message) {
  return KJError(code, "Extension host error", std::move(message), std::nullopt, kDomain);
}

// Why the manifests folder must not be used, or empty.
std::string directoryProblem(const std::filesystem::path& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "cannot be opened";
  struct stat st {};
  int rc = ::fstat(fd, &st);
  ::close(fd);
  if (rc != 0) return "cannot be examined";
  if (st.st_uid != 0 && st.st_uid != platform::trustedOwner()) return "owned by another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "writable by group or others";
  return {};
}

bool attributesMatch(const platform::Dictionary& manifest, const platform::Dictionary& attributes) {
  for (const auto& [key, value] : attributes) {
    const platform::Value* have = manifest.find(key);
    if (!have || !(*have == value)) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path AppExtension::manifestsDirectory() { return platform::rootPath("/usr/lib/lumaro/AppExtensions"); }

std::optional<std::vector<std::shared_ptr<AppExtension>>> AppExtension::extensionsWithMatchingAttributes(
    const platform::Dictionary& attributes, std::optional<KJError>* error) {
  const auto directory = manifestsDirectory();
  std::vector<std::shared_ptr<AppExtension>> found;
  std::error_code ec;
  if (!std::filesystem::exists(directory, ec)) return found;
  std::string problem = directoryProblem(directory);
  if (!problem.empty()) {
    log().error("AppExtension: Ignoring the extensions folder %{public}s: %{public}s", directory.c_str(),
                problem.c_str());
    if (error) *error = hostError(2, "The extensions folder is not trusted");
    return std::nullopt;
  }
  std::vector<std::filesystem::path> manifests;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec))
    if (entry.path().extension() == ".json") manifests.push_back(entry.path());
  std::sort(manifests.begin(), manifests.end());
  for (const auto& file : manifests) {
    platform::PropertyListRead read = platform::readPropertyList(file, platform::FileTrustPolicy::RequireTrusted);
    if (!read.ok() || !read.value.isDictionary()) {
      if (read.status != platform::ReadStatus::Untrusted)
        log().error("AppExtension: Ignoring manifest %{public}s: %{public}s", file.c_str(), read.error.c_str());
      continue;
    }
    const platform::Dictionary& manifest = read.value.dictionaryValue();
    const platform::Value* identifier = manifest.find("identifier");
    const platform::Value* executable = manifest.find("executable");
    if (!identifier || !identifier->isString() || identifier->stringValue().empty() || !executable ||
        !executable->isString() || executable->stringValue().empty() || executable->stringValue()[0] != '/' ||
        executable->stringValue().find("/../") != std::string::npos) {
      log().error("AppExtension: Ignoring manifest %{public}s: no identifier or executable", file.c_str());
      continue;
    }
    if (!attributesMatch(manifest, attributes)) continue;
    auto extension = std::shared_ptr<AppExtension>(new AppExtension());
    extension->fIdentifier = identifier->stringValue();
    extension->fManifest = manifest;
    const platform::Value* info = manifest.find("Info");
    if (info && info->isDictionary()) extension->fInfo = info->dictionaryValue();
    extension->fExecutable = platform::rootPath(executable->stringValue()).string();
    const platform::Value* arguments = manifest.find("arguments");
    if (arguments && arguments->isArray())
      for (const auto& argument : arguments->arrayValue())
        if (argument.isString()) extension->fArguments.push_back(argument.stringValue());
    found.push_back(std::move(extension));
  }
  return found;
}

void AppExtension::setRequestCompletionBlock(Callback block) {
  std::lock_guard lock(fMutex);
  fCompletion = std::move(block);
}
void AppExtension::setRequestCancellationBlock(Callback block) {
  std::lock_guard lock(fMutex);
  fCancellation = std::move(block);
}
void AppExtension::setRequestInterruptionBlock(Callback block) {
  std::lock_guard lock(fMutex);
  fInterruption = std::move(block);
}

std::optional<std::string> AppExtension::beginExtensionRequestWithOptions(
    const platform::Dictionary&, const std::vector<AppExtensionItem>& inputItems, std::optional<KJError>* error) {
  platform::Array items;
  for (const auto& item : inputItems)
    items.push_back(platform::Value(platform::Dictionary{{"userInfo", platform::Value(item.userInfo)}}));
  platform::EncodeResult input =
      platform::encodeJson(platform::Value(platform::Dictionary{{"inputItems", platform::Value(std::move(items))}}));
  if (!input) {
    if (error) *error = hostError(3, "The items cannot be handed over: " + input.error);
    return std::nullopt;
  }
  // The program must be as trusted as its manifest.
  int programFd = ::open(fExecutable.c_str(), O_RDONLY | O_CLOEXEC);
  std::string problem = programFd < 0 ? std::string("missing") : platform::trustProblem(programFd);
  if (programFd >= 0) ::close(programFd);
  if (!problem.empty()) {
    log().error("AppExtension: Not starting %{public}s: %{public}s", fExecutable.c_str(), problem.c_str());
    if (error) *error = hostError(6, "The extension's program is not trusted");
    return std::nullopt;
  }
  // A socket rather than a pipe: sending never raises SIGPIPE.
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    if (error) *error = hostError(4, "No channel to the extension");
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
  std::vector<std::string> env{"PATH=/usr/bin:/bin"};
  if (const char* root = std::getenv("LUMARO_ROOT")) env.push_back(std::string("LUMARO_ROOT=") + root);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{fExecutable};
  args.insert(args.end(), fArguments.begin(), fArguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, fExecutable.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    if (error) *error = hostError(5, "The extension could not be started");
    return std::nullopt;
  }
  // The whole input is handed over before this returns: a caller that
  // forgets the request once it began (the store drops an answered request)
  // must not be killed while the extension still waits for its items. The
  // send stops early only when the extension closed its end (it ended or
  // will not read), or after kSendLimitSeconds of an extension that does
  // not read.
  constexpr int kSendLimitSeconds = 30;
  timeval limit{kSendLimitSeconds, 0};
  ::setsockopt(fds[0], SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  size_t sent = 0;
  while (sent < input.bytes.size()) {
    ssize_t n = ::send(fds[0], input.bytes.data() + sent, input.bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fds[0], SHUT_WR);
  ::close(fds[0]);
  if (sent < input.bytes.size())
    log().error("AppExtension: %{public}s took %zu of %zu input bytes", fExecutable.c_str(), sent,
                input.bytes.size());
  std::string requestIdentifier = newUUID();
  std::shared_ptr<AppExtension> self = shared_from_this();
  std::thread([self, pid, requestIdentifier] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    self->finished(requestIdentifier, status);
  }).detach();
  return requestIdentifier;
}

void AppExtension::finished(const std::string& requestIdentifier, int waitStatus) {
  Callback callback;
  {
    std::lock_guard lock(fMutex);
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) callback = fCompletion;
    else if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 1) callback = fCancellation;
    else callback = fInterruption;
  }
  if (callback) hostQueue().async([callback, requestIdentifier] { callback(requestIdentifier); });
}

}  // namespace consentd
