#include "consentd/Mercuvo/PVMURLSession.h"

#include <curl/curl.h>

#include <chrono>

#include "consentd/Mercuvo/PVMErrors.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/clock/Clock.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Once.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

KJError sessionError(int64_t code, std::string title, std::string message) {
  return KJError(code, std::move(title), std::move(message), std::nullopt, kMercuvoErrorDomain);
}

struct Transfer {
  std::string body;
  size_t maxBytes = 0;
  bool tooLarge = false;
  std::vector<std::pair<std::string, std::string>> headers;
};

size_t writeBody(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  size_t bytes = size * count;
  if (transfer->body.size() + bytes > transfer->maxBytes) {
    transfer->tooLarge = true;
    return 0;
  }
  transfer->body.append(data, bytes);
  return bytes;
}

size_t writeHeader(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    transfer->headers.clear();  // a new response (after a redirect or 100)
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.remove_suffix(1);
    transfer->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

void globalInit() {
  static platform::dispatch::Once once;
  once.run([] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

PVMURLSession::PVMURLSession(PVMURLSessionConfiguration configuration)
    : fConfiguration(std::move(configuration)) {
  globalInit();
}

PVMURLSessionConfiguration PVMURLSession::configuration() const {
  std::lock_guard lock(fMutex);
  return fConfiguration;
}

std::filesystem::path PVMURLSession::systemTrustStorePath() {
  return platform::rootPath("/etc/ssl/certs/ca-certificates.crt");
}

void PVMURLSession::setCAFile(std::filesystem::path caFile) {
  std::lock_guard lock(fMutex);
  fConfiguration.caFile = std::move(caFile);
}

void PVMURLSession::setTransferTimeout(uint64_t timeoutNs) {
  std::lock_guard lock(fMutex);
  fConfiguration.transferTimeoutNs = timeoutNs;
}

std::optional<KJError> PVMURLSession::credentialPolicyError(const PVMURLRequest& request) {
  if (!request.carriesCredentials()) return std::nullopt;
  if (!request.url().isHTTPS())
    return sessionError(kPVMErrorInsecureURL, "Insecure request",
                        "Credentials are sent only over https: " + request.url().withoutQuery());
  for (const auto& pattern : request.credentialHostPatterns())
    if (hostMatches(request.url().host(), pattern)) return std::nullopt;
  return sessionError(kPVMErrorHostNotAllowed, "Untrusted host",
                      "Credentials are not sent to host " + request.url().host());
}

PVMPromise<PVMURLResult>::Ptr PVMURLSession::dataTaskPromiseWithRequest(std::shared_ptr<const PVMURLRequest> request) {
  auto promise = PVMPromise<PVMURLResult>::make();
  if (std::optional<KJError> refused = credentialPolicyError(*request)) {
    mercuvoLog().error("%{public}s: Refusing request. Error: %{public}s", "PVMURLSession",
                       refused->description().c_str());
    promise->finishWithError(*refused);
    return promise;
  }
  std::shared_ptr<PVMURLSession> self = shared_from_this();
  uint64_t taskIdentifier = fNextTaskIdentifier.fetch_add(1);
  PVMTaskPool::shared().async([self, promise, request, taskIdentifier] {
    KJExpected<PVMURLResult> outcome = self->transfer(*request, self->configuration());
    if (!outcome) {
      promise->finishWithError(outcome.error());
      return;
    }
    PVMURLProtocolDelegate* delegate = self->delegate();
    const platform::Value* dialog = outcome->object.find("dialog");
    std::optional<PVMDialogRequest> dialogRequest = dialog ? PVMDialogRequest::fromValue(*dialog) : std::nullopt;
    if (!delegate || !dialogRequest) {
      promise->finishWithResult(outcome.value());
      return;
    }
    PVMURLResult result = outcome.value();
    delegate->handleDialogRequest(*self, taskIdentifier, *dialogRequest,
                                  [promise, result](std::optional<PVMDialogResult>, std::optional<KJError> error) {
                                    if (error)
                                      mercuvoLog().error("%{public}s: Server dialog failed. Error: %{public}s",
                                                         "PVMURLSession", error->description().c_str());
                                    promise->finishWithResult(result);
                                  });
  });
  return promise;
}

KJExpected<PVMURLResult> PVMURLSession::transfer(const PVMURLRequest& request,
                                                 const PVMURLSessionConfiguration& configuration) {
  PVMHARLogEntry entry;
  entry.startedAt = platform::clock::calendarSeconds();
  entry.method = request.method();
  entry.url = request.url().withoutQuery();
  for (const auto& [name, value] : request.headers())
    entry.requestHeaders.emplace_back(name, isCredentialHeader(name) ? "<redacted>" : value);
  auto started = std::chrono::steady_clock::now();

  CURL* curl = curl_easy_init();
  if (!curl) return sessionError(kPVMErrorNetwork, "Network error", "Cannot start a transfer");
  Transfer transfer;
  transfer.maxBytes = configuration.maxResponseBytes;
  struct curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers())
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  headers = curl_slist_append(headers, "Expect:");

  long timeoutMs = static_cast<long>(std::min<uint64_t>(configuration.transferTimeoutNs / 1'000'000, 3'600'000));
  if (timeoutMs <= 0) timeoutMs = 1;
  std::string url = request.url().absoluteString();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Without anchors of its own the session trusts the system's store, which
  // lives under the system root like every fixed path.
  const std::string caFile =
      configuration.caFile.empty() ? systemTrustStorePath().string() : configuration.caFile.string();
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  if (request.carriesCredentials()) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  } else {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.method() == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method() != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method().c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body().data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, writeHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);

  entry.status = status;
  entry.durationMs = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  std::optional<KJError> failure;
  if (code != CURLE_OK) {
    std::string reason = transfer.tooLarge ? "the reply is too large" : (errorText[0] ? errorText : curl_easy_strerror(code));
    failure = sessionError(kPVMErrorNetwork, code == CURLE_OPERATION_TIMEDOUT ? "Timed out" : "Network error",
                           "The request failed: " + reason);
  } else if (status < 200 || status > 299) {
    failure = sessionError(kPVMErrorHTTPStatus, "HTTP error", "The server answered with status " + std::to_string(status));
  }
  if (failure) entry.error = failure->message();
  fHARLog.add(std::move(entry));
  if (failure) return *failure;

  PVMURLResult result;
  result.statusCode = status;
  result.headers = std::move(transfer.headers);
  platform::DecodeResult decoded = platform::decodeJson(transfer.body);
  if (decoded) result.object = std::move(decoded.value);
  result.data = std::move(transfer.body);
  return result;
}

}  // namespace consentd
