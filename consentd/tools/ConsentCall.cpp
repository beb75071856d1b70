// consent-call: makes one family-permission server call from the command
// line, with the bag of the system root (LUMARO_ROOT), and prints the
// reply and the outcome of its check.
//
//   consent-call [--cafile PEM] [--timeout SECONDS] get-request-info REQUEST_ID
//   consent-call [...] update REQUEST_ID ACTION --dsid DSID --username NAME (--password-stdin | --token-stdin)
//   consent-call [...] local-approve REQUEST_ID --dsid DSID --username NAME --password-stdin
//   consent-call [...] post URL --dsid DSID --username NAME [--auth-token-stdin]
//
// Secrets are read from standard input (one line), never from arguments.
// Exit status: 0 when the call and its check succeed, 1 when they fail,
// 64 for a usage error (--help prints the usage).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/NodwellBag.h"
#include "consentd/Daemon/URLSession.h"
#include "consentd/Mercuvo/PVMErrors.h"
#include "platform/core/ValueCodec.h"
#include "platform/system/Usage.h"

using namespace consentd;

namespace {

constexpr const char* kUsage =
    "usage: consent-call [--cafile PEM] [--timeout SECONDS] get-request-info REQUEST_ID\n"
    "       consent-call [...] update REQUEST_ID ACTION --dsid DSID --username NAME (--password-stdin | --token-stdin)\n"
    "       consent-call [...] local-approve REQUEST_ID --dsid DSID --username NAME --password-stdin\n"
    "       consent-call [...] post URL --dsid DSID --username NAME [--auth-token-stdin]\n";

int usage(const char* why = nullptr) { return platform::system::usageError(kUsage, "consent-call", why); }

std::string secretFromStdin() {
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// For an unreadable bag, where it was looked for: the bag is the root's, so
// a missing LUMARO_ROOT is the likeliest cause.
void explainBagFailure(const KJError& error) {
  for (const KJError* cause = &error; cause != nullptr; cause = cause->underlying()) {
    if (cause->domain() != kMercuvoErrorDomain || cause->code() != kPVMErrorBagUnavailable) continue;
    const char* root = std::getenv("LUMARO_ROOT");
    std::fprintf(stderr, "consent-call: the bag %s/%s is read from %s (%s)\n", NodwellBag::kProfile,
                 NodwellBag::kProfileVersion, NodwellBag::sharedBag()->documentPath().c_str(),
                 root != nullptr && *root != '\0' ? ("LUMARO_ROOT is " + std::string(root)).c_str()
                                                 : "LUMARO_ROOT is not set: set it to the system root that holds the bag");
    return;
  }
}

int report(const KJExpected<PVMURLResult>& result) {
  if (!result) {
    std::printf("error: %s\n", result.error().description().c_str());
    explainBagFailure(result.error());
    return 1;
  }
  auto json = platform::encodeJson(result->object);
  std::printf("status: %ld\nreply: %s\n", result->statusCode, json ? json.bytes.c_str() : "(not JSON)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  bool passwordStdin = false, tokenStdin = false, authTokenStdin = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--password-stdin") passwordStdin = true;
    else if (arg == "--token-stdin") tokenStdin = true;
    else if (arg == "--auth-token-stdin") authTokenStdin = true;
    else if (arg == "--cafile" || arg == "--timeout" || arg == "--dsid" || arg == "--username") {
      if (i + 1 >= argc) return usage((arg + " needs a value").c_str());
      options[arg] = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return usage(("unknown option " + arg).c_str());
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty()) return usage("no command given");
  if (options.count("--cafile")) URLSession::sharedSession()->setCAFile(options["--cafile"]);
  if (options.count("--timeout")) {
    double seconds = 0;
    if (!platform::system::parseSeconds(options["--timeout"].c_str(), 86400, &seconds))
      return usage("--timeout takes a number of seconds above 0, at most 86400");
    auto ns = static_cast<uint64_t>(seconds * 1e9);
    FamilyPermissionService::setWaitLimits(ns, ns);
    URLSession::sharedSession()->setTransferTimeout(ns);
  }
  const char* caller = "consent-call";
  const std::string& command = positional[0];

  if (command == "get-request-info" && positional.size() == 2) {
    return report(FamilyPermissionService::getRequestInfo(caller, positional[1]));
  }
  const bool known = command == "get-request-info" || command == "update" || command == "local-approve" ||
                     command == "post";
  if (!known) return usage(("unknown command " + command).c_str());
  if (command == "get-request-info") return usage("get-request-info takes one REQUEST_ID");
  if (!options.count("--dsid") || !options.count("--username"))
    return usage((command + " needs --dsid DSID and --username NAME").c_str());
  uint64_t dsid = 0;
  {
    long long number = 0;
    if (!platform::system::parseWholeNumber(options["--dsid"].c_str(), 0, INT64_MAX, &number))
      return usage("--dsid takes a whole number from 0");
    dsid = static_cast<uint64_t>(number);
  }
  if ((command == "update" && positional.size() == 3) || (command == "local-approve" && positional.size() == 2)) {
    if (command == "local-approve" && !passwordStdin) return usage("local-approve needs --password-stdin");
    if (command == "local-approve" && tokenStdin)
      return usage("local-approve takes --password-stdin, not --token-stdin");
    if (passwordStdin == tokenStdin) return usage("update needs one of --password-stdin and --token-stdin");
    long long action = 0;
    if (command == "update" &&
        !platform::system::parseWholeNumber(positional[2].c_str(), INT64_MIN, INT64_MAX, &action))
      return usage("ACTION takes a whole number");
    std::string secret = secretFromStdin();
    User user(options["--dsid"], options["--username"], passwordStdin ? std::optional(secret) : std::nullopt,
              tokenStdin ? std::optional(secret) : std::nullopt);
    KJExpected<PVMURLResult> result =
        command == "update"
            ? FamilyPermissionService::updateRequest(caller, positional[1], action, user)
            : FamilyPermissionService::localApproveRequest(caller, positional[1], user);
    int status = report(result);
    if (status != 0) return status;
    if (auto error = FamilyPermissionService::checkUpdateReply(caller, result->object)) {
      std::printf("check: %s\n", error->description().c_str());
      return 1;
    }
    std::printf("check: success\n");
    return 0;
  }
  if (command == "post" && positional.size() == 2) {
    std::optional<URL> url = URL::parse(positional[1]);
    if (!url) {
      return usage(("not a URL: " + positional[1]).c_str());
    }
    PVMAccount account;
    account.DSID = dsid;
    account.username = options["--username"];
    if (authTokenStdin) account.authToken = secretFromStdin();
    KJExpected<PVMURLResult> result = FamilyPermissionService::postRequest(caller, *url, account);
    int status = report(result);
    if (status != 0) return status;
    auto posted = FamilyPermissionService::checkPostReply(result->object);
    if (!posted) {
      std::printf("check: %s\n", posted.error().description().c_str());
      return 1;
    }
    std::printf("check: success\nitem: %s\nrequest: %s\n", posted->itemIdentifier.c_str(),
                posted->requestIdentifier.c_str());
    return 0;
  }
  return usage(("wrong number of arguments for " + command).c_str());
}
