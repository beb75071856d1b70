// Font requests (requestFonts:reply:, requestFonts:forClient:reply:) and
// the missing-fonts dialog.
#include <algorithm>
#include <atomic>
#include <map>

#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/GlyphcastInterfaces.h"
#include "fonts/glyphd/MissingFontsDialogHandler.h"
#include "fonts/glyphd/Platform/Analytics.h"
#include "fonts/glyphd/Platform/HomeScreen.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/SecurityTask.h"

namespace glyphd {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::fonts::kOZLogGlyphcastDaemon;
using platform::fonts::OZGlyphkeeper;
using platform::fonts::OZLog_Debug;
using platform::fonts::OZSystemLog;

namespace {

constexpr const char* kFamilyNameAttribute = "_kZHFontFamilyNameAttribute";
constexpr const char* kFontNameAttribute = "_kZHFontNameAttribute";

// System-wide admission of requests: one at a time.
std::atomic<uint32_t> gRequestsInProgress{0};
// Taken in requestFonts and given back by finishRequest. Each wait needs exactly one signal: a
// missing one would block later requests for good, and an extra one would admit two at a time.
platform::dispatch::Semaphore& requestSemaphore() {
  static platform::dispatch::Semaphore semaphore(1);
  return semaphore;
}

bool isDisabled(const Value& info) { return info["disabled"].boolValue(); }

// "familyName" maps each font name in the file to its family, so a file with several fonts can
// match through any of them.
bool hasFamily(const Value& info, const std::string& family) {
  for (const auto& [name, value] : info["familyName"].dictionaryValue())
    if (value.stringValue() == family) return true;
  return false;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

void addUnique(std::vector<std::string>* v, const std::string& s) {
  if (!contains(*v, s)) v->push_back(s);
}

Array pathsOf(const Dictionary& fonts) {
  Array paths;
  for (const auto& [path, info] : fonts) paths.push_back(Value(path));
  return paths;
}

// The requests' finish action: warns about the providers whose fonts were
// resumed for the request, then frees the next admission a second later.
// The warning's alert waits for the user on the subscription queue and the
// delay is a timer on the main queue, so no handler queue is held up.
void finishRequest(const std::shared_ptr<GlyphcastDaemon>& daemon, const std::optional<Dictionary>& resumed) {
  auto admitNext = [] {
    platform::dispatch::Queue::main().after(1'000'000'000ull, [] {
      // Lowered before the signal, so the count no longer includes the finished request when the
      // next one starts. During the delay it is still counted, and a new request then logs that it
      // is blocked.
      gRequestsInProgress.fetch_sub(1);
      requestSemaphore().signal();
    });
  };
  // Without resumed providers there is no alert to wait for, and only the delay applies.
  if (!resumed || resumed->empty()) {
    admitNext();
    return;
  }
  Array providers;
  for (const auto& [identifier, value] : *resumed) providers.push_back(Value(identifier));
  // Admission follows the warning in the same block, so the next request's dialog cannot come up
  // while the alert is still open. The captured daemon stays alive that long.
  daemon->subscriptionSupportQueue().async([daemon, providers, admitNext] {
    daemon->warnAboutSuspendedFontProviders(providers);
    admitNext();
  });
}

}  // namespace

// The first file in table order that contains the family decides whether it counts as enabled.
// When the family is not found, the caller's flag is left untouched.
bool GlyphcastDaemon::isKnownFamilyName(const std::string& family, bool* enabled) {
  auto table = userFontsInfo();
  if (!table) return false;
  for (const auto& [path, info] : *table) {
    if (!hasFamily(info, family)) continue;
    *enabled = !isDisabled(info);
    return true;
  }
  return false;
}

std::optional<std::string> GlyphcastDaemon::knownFamilyNameFromPostScriptName(const std::string& name, bool* enabled) {
  auto table = userFontsInfo();
  if (!table) return std::nullopt;
  for (const auto& [path, info] : *table) {
    // The keys of "familyName" are the font names, so this is a direct lookup rather than a search
    // through the values.
    const Value* family = info["familyName"].find(name);
    if (!family) continue;
    *enabled = !isDisabled(info);
    return family->stringValue();
  }
  return std::nullopt;
}

// Sorts the requests into enabled families, disabled families and unknown names. A descriptor may
// carry a family, a font name or both, and the two are looked up separately, so one descriptor can
// add to more than one list.
Array GlyphcastDaemon::unknownFontNamesAndEnabledFamilyNames(std::vector<std::string>* enabledFamilies,
                                                             std::vector<std::string>* disabledFamilies,
                                                             const Array& requests) {
  std::vector<std::string> unknown;
  for (const auto& descriptor : requests) {
    const Value* family = descriptor.find(kFamilyNameAttribute);
    const Value* postScript = descriptor.find(kFontNameAttribute);
    std::string familyName = family ? family->stringValue() : std::string();
    bool familyKnown = false;
    if (family && family->isString()) {
      bool enabled = false;
      if (isKnownFamilyName(familyName, &enabled)) {
        familyKnown = true;
        addUnique(enabled ? enabledFamilies : disabledFamilies, familyName);
      }
    }
    if (postScript && postScript->isString()) {
      bool enabled = false;
      if (auto known = knownFamilyNameFromPostScriptName(postScript->stringValue(), &enabled)) {
        // The known font's own family is added, which may differ from the family the descriptor
        // names.
        addUnique(enabled ? enabledFamilies : disabledFamilies, *known);
      } else if (!familyKnown) {
        // When neither name is known, the family name is preferred for display. If only the font
        // name is unknown, nothing is reported: a request for family "Foo" and font "Foo-Black" is
        // satisfied by an installed "Foo".
        addUnique(&unknown, !familyName.empty() ? familyName : postScript->stringValue());
      }
    } else if (family && family->isString() && !familyKnown) {
      addUnique(&unknown, familyName);
    }
  }
  // A family can land in both lists when its files differ in state. Enabled wins, so the user is
  // not asked about a family that is already usable.
  std::erase_if(*disabledFamilies, [&](const std::string& f) { return contains(*enabledFamilies, f); });
  std::sort(unknown.begin(), unknown.end());
  Array out;
  for (auto& name : unknown) out.push_back(Value(std::move(name)));
  return out;
}

// Works from the folder directly above the file: ".../prov/A.ttf" gives "prov", which is turned
// back into the provider's identifier. The result can be empty, and callers have to check it.
std::optional<std::string> GlyphcastDaemon::identifierFromFilePath(const std::string& path) {
  return OZGlyphkeeper::identifierFromDirectoryName(
      platform::fonts::lastPathComponent(platform::fonts::deletingLastPathComponent(path)));
}

std::set<std::string> GlyphcastDaemon::providerIdentifiersFromFamilyName(const std::string& family) {
  std::set<std::string> providers;
  auto table = userFontsInfo();
  if (!table) return providers;
  for (const auto& [path, info] : *table)
    if (hasFamily(info, family))
      if (auto id = identifierFromFilePath(path)) providers.insert(*id);
  return providers;
}

// Delivers two results from one pass. The family is left untouched if no file has the font, which
// requestFontsForClient takes as "unknown". If several files have it, the last one in table order
// sets the family, and all their providers are collected.
std::set<std::string> GlyphcastDaemon::providerIdentifiersAndFamilyName(std::optional<std::string>* family,
                                                                        const std::string& postScriptName) {
  std::set<std::string> providers;
  auto table = userFontsInfo();
  if (!table) return providers;
  for (const auto& [path, info] : *table) {
    const Value* f = info["familyName"].find(postScriptName);
    if (!f) continue;
    *family = f->stringValue();
    if (auto id = identifierFromFilePath(path)) providers.insert(*id);
  }
  return providers;
}

// These entries carry no "uniqueID" and no providers, since there is nothing installed that could
// be enabled for them.
Array GlyphcastDaemon::missingFontsDialogRequestsFromUnknownFontNames(const Array& names) {
  Array out;
  for (const auto& name : names)
    out.push_back(Value(Dictionary{{"displayName", name}, {"providers", Value(Array{})}}));
  return out;
}

Array GlyphcastDaemon::missingFontsDialogRequestsFromDisabledFamilyNames(const std::vector<std::string>& families) {
  Array out;
  for (const auto& family : families) {
    Array providers;
    for (const auto& id : providerIdentifiersFromFamilyName(family)) providers.push_back(Value(id));
    // The family name doubles as "uniqueID". The answer handler in requestFonts compares that
    // value with the family names in the table, so the two must stay the same string.
    out.push_back(Value(Dictionary{
        {"displayName", Value(family)}, {"providers", Value(std::move(providers))}, {"uniqueID", Value(family)}}));
  }
  return out;
}

void GlyphcastDaemon::analyticsEventRequestFonts(const std::string& name, uint64_t misses, uint64_t suggestions,
                                                 uint64_t resolved) {
  // The builder captures the arguments by reference, so it must not run after this method has
  // returned. In requestFonts the three counts are the unknown names, the disabled families and
  // the enabled families.
  analytics::sendEventLazy("com.orvane.font-privacy", [&] {
    return Dictionary{{"name", Value(name)},
                      {"misses", Value(misses)},
                      {"suggestions", Value(suggestions)},
                      {"resolved", Value(resolved)}};
  });
}

std::shared_ptr<MissingFontsDialogHandler> GlyphcastDaemon::missingFontsDialogHandler() {
  // The lock covers only the copying of the pointer. The caller's copy keeps the handler alive
  // even if a later dialog replaces it.
  std::lock_guard<std::mutex> lock(fDialogMutex);
  return fMissingFontsDialogHandler;
}

// The completion handler has to be called on every way out, because requestFonts sends its reply
// and admits the next request from it. An empty answer means that nothing was chosen.
void GlyphcastDaemon::showDialog(const Array& requests, pid_t pid,
                                 const std::function<void(const Array&)>& completionHandler) {
  homescreen::ApplicationStateMonitor monitor;
  // Only an app running in the foreground may bring up the dialog. Any other state ends with an
  // empty answer, and the client gets just the fonts that were already enabled.
  if (monitor.mostElevatedApplicationStateForPID(pid) != homescreen::ApplicationStateMonitor::kForegroundRunning) {
    OZSystemLog("An application (pid:%d) tried to show missing fonts dialog in the background.  It's ignored.", pid);
    completionHandler({});
    return;
  }
  if (!homescreen::RemoteAlertHandle::isAvailable(MissingFontsDialogHandler::kServiceName)) {
    completionHandler({});
    return;
  }
  auto handler = MissingFontsDialogHandler::initWithGlyphcastDaemon(shared_from_this(), completionHandler);
  {
    // The lock ends with this block, before the dialog is shown. The mutex is not recursive, so
    // code reached from the dialog could otherwise not call missingFontsDialogHandler.
    std::lock_guard<std::mutex> lock(fDialogMutex);
    fMissingFontsDialogHandler = handler;
  }
  handler->showDialogWithUserInfo(Dictionary{{"fonts", Value(requests)}});
}

// Checks the entitlement, waits for admission, and then looks up the fonts on the main handler
// queue. If nothing is missing it replies at once; otherwise the reply comes from the dialog's
// completion handler, possibly after this method has returned. Both ways end in finishRequest,
// which releases the admission.
void GlyphcastDaemon::requestFonts(const Array& requests, const std::shared_ptr<platform::ipc::Connection>& connection,
                                   const std::function<void(const Dictionary&)>& reply) {
  platform::ipc::AuditToken token = connection ? connection->auditToken() : platform::ipc::AuditToken{};
  pid_t pid = connection ? connection->processIdentifier() : 0;
  // The keys of the result are provider identifiers. It is carried along to finishRequest, which
  // warns about those providers after the reply.
  std::optional<Dictionary> resumed = OZGlyphkeeper::resumeSuspendedFontFiles();

  bool enumeration = false, usage = false;
  std::string identifier;
  if (auto task = platform::ipc::SecurityTask::create(token)) {
    if (auto value = task->copyValueForEntitlement(kUserFontsEntitlement); value && value->isArray()) {
      for (const auto& v : value->arrayValue()) {
        if (v.stringValue() == "font-enumeration") enumeration = true;
        if (v.stringValue() == "app-usage") usage = true;
      }
      if (enumeration || usage) identifier = task->signingIdentifier();
    }
  }
  // Refused before the counter and the semaphore are touched, so this early return has nothing to
  // release.
  if (identifier.empty() || (!enumeration && !usage)) {
    OZSystemLog("Application \"%@\" does not have an entitlement to use custom fonts.", identifier.c_str());
    reply(Dictionary{});
    return;
  }

  requestSemaphore();  // made on first use
  // fetch_add returns the count before this request: the first gets 0 and passes silently, while a
  // second one gets 1 and logs that it has to wait.
  if (gRequestsInProgress.fetch_add(1) != 0)
    OZSystemLog(
        "Previous ZHFontManagerRequestFonts call has not been resolved.  This call from \"%@\" is blocked until the "
        "previous call is acknowledged by the user.",
        identifier.c_str());
  // Blocks the calling thread until the previous request is finished. The signal comes from a
  // timer on the main queue, so a wait on the main queue would never end.
  requestSemaphore().wait();
  OZLog_Debug(kOZLogGlyphcastDaemon, "requestFonts -  %@",
              platform::encodeJson(Value(requests)).bytes.c_str());

  auto self = shared_from_this();
  // Because this call is synchronous, the block may use the locals by reference. The dialog's
  // handler below can outlive it and therefore captures by value.
  fMainHandlerQueue.sync([&] {
    std::vector<std::string> enabled, disabled;
    Array unknown = unknownFontNamesAndEnabledFamilyNames(&enabled, &disabled, requests);
    // Only families sorted as enabled are served here, and disabled files within them are left
    // out. Sandboxed clients without enumeration get their read tokens in this step.
    Dictionary found = filterUserFontInfoForAuditToken(
        token, enumeration, [&enabled](const std::string&, const Value& info, bool*) {
          if (isDisabled(info)) return false;
          for (const auto& [name, family] : info["familyName"].dictionaryValue())
            if (contains(enabled, family.stringValue())) return true;
          return false;
        });
    analyticsEventRequestFonts(identifier, unknown.size(), disabled.size(), enabled.size());
    bool missed;
    if (unknown.empty() && disabled.empty()) {
      // The reply goes out before the record is written, so the client does not wait for the
      // preferences to be saved.
      reply(found);
      recordIssuedFontPaths(pathsOf(found), identifier);
      finishRequest(self, resumed);
      missed = false;
    } else {
      Array dialogRequests = missingFontsDialogRequestsFromUnknownFontNames(unknown);
      for (auto& r : missingFontsDialogRequestsFromDisabledFamilyNames(disabled)) dialogRequests.push_back(std::move(r));
      // May run inside showDialog itself, when the dialog cannot be shown, or later when it is
      // answered. In both cases the fonts found earlier are the base of the reply, and the chosen
      // ones are added to it.
      showDialog(dialogRequests, pid, [self, found, token, enumeration, identifier, reply, resumed](const Array& answer) {
        Dictionary result = found;
        Array urls;
        if (!answer.empty()) {
          std::set<std::string> chosen;
          std::map<std::string, std::string> providerMap;
          for (const auto& item : answer) {
            const Value* id = item.find("uniqueID");
            // An item without an identifier cannot be matched to a family and is ignored.
            if (!id) continue;
            chosen.insert(id->stringValue());
            if (const Value* p = item.find("installProvider")) providerMap[id->stringValue()] = p->stringValue();
          }
          Dictionary selected = self->filterUserFontInfoForAuditToken(
              token, enumeration, [&](const std::string& path, const Value& info, bool*) {
                // Enabled fonts of the requested families are already in the result, so only
                // disabled ones are of interest.
                if (!isDisabled(info)) return false;
                bool inChosen = false;
                for (const auto& [n, f] : info["familyName"].dictionaryValue())
                  if (chosen.count(f.stringValue())) inChosen = true;
                if (!inChosen) return false;
                auto owner = self->identifierFromFilePath(path);
                if (!owner) return false;
                // Several providers can supply the same family, and only the one named in the
                // answer counts. If "Foo" comes from com.example.a and com.example.b and the
                // answer names b, the file from a stays disabled.
                for (const auto& [n, f] : info["familyName"].dictionaryValue()) {
                  auto it = providerMap.find(f.stringValue());
                  if (it != providerMap.end() && it->second == *owner) {
                    // The filter also collects the URLs to enable, so selecting the fonts and
                    // preparing the change happen in the same pass.
                    urls.push_back(Value(platform::fonts::fileURLString(path)));
                    return true;
                  }
                }
                return false;
              });
          for (const auto& [path, info] : selected) {
            Value entry = info;
            // Unsandboxed and enumerating clients get the table's entry with "disabled" still in
            // it. It is removed because these fonts are about to be enabled.
            if (Dictionary* d = entry.mutableDictionary()) d->remove("disabled");
            result.set(path, std::move(entry));
          }
        }
        reply(result);
        if (!urls.empty()) {
          OZGlyphkeeper::enableOrDisablePersistentURLs(urls, true);
          // Must follow the enabling. Cleared earlier, the cache could be refilled with the old
          // state by another lookup. The recording below then works from a freshly loaded table.
          self->invalidateUserFonts();
        }
        self->recordIssuedFontPaths(pathsOf(result), identifier);
        finishRequest(self, resumed);
      });
      missed = true;
    }
    // Records whether a dialog was called for, not what the user answered, which may still be open
    // at this point.
    recordRequestFontsResultWihtMissed(missed, !enabled.empty());
  });
}

const platform::ipc::Interface& glyphcastFontPickerClientSupportProtocol() {
  namespace t = platform::ipc::types;
  // Built once and reused. The names and argument types must agree with the calls made by name in
  // requestFontsForClient.
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("GlyphcastFontPickerClientSupportProtocol");
    i.method("ping:reply:", {t::kString}, {t::kString});
    i.method("activateFontsForFontPickerClient:reply:", {t::kPropertyList}, {t::kBool});
    return i;
  }();
  return interface;
}

// Hands a font's whole family to another process, reached through its endpoint. The steps depend
// on each other: the font must be known, the ping answered, and at least one font selected before
// activation is asked for. The calls are synchronous, so their callbacks may use this method's
// locals.
void GlyphcastDaemon::requestFontsForClient(const std::string& postScriptName, const platform::ipc::Endpoint& endpoint,
                                            const std::function<void(bool)>& reply) {
  auto connection = platform::ipc::Connection::toEndpoint(endpoint);
  connection->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.glyphd.fontPickerClient"));
  connection->setInvalidationHandler([] { OZSystemLog("requestFonts:forClient: connection invalidated."); });
  connection->setRemoteInterface(glyphcastFontPickerClientSupportProtocol());
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  // Keeps the reply to a single one: the callback below sets it, and the fallback at the end
  // replies only if it did not run.
  bool replied = false;
  // Captured by reference in the error handler, so it must be set before each call for the log to
  // name the right one.
  std::string operation;
  auto proxy = connection->synchronousRemoteObjectProxy([&operation](const platform::ipc::Error& error) {
    OZSystemLog("zyphlink error: %s - %@", operation.c_str(), error.description.c_str());
  });
  std::optional<std::string> family;
  providerIdentifiersAndFamilyName(&family, postScriptName);
  if (family) {
    operation = "ping:reply:";
    // The ping proves that the other side answers. Its token is read only after that, and the
    // fonts are then selected by the client's own sandbox state rather than by that of the process
    // that asked.
    if (proxy.call("ping:reply:", {Value("")}, [](const platform::ipc::Arguments&) {})) {
      platform::ipc::AuditToken clientToken = connection->auditToken();
      Dictionary fonts = filterUserFontInfoForAuditToken(
          clientToken, false, [&](const std::string&, const Value& info, bool*) { return hasFamily(info, *family); });
      if (!fonts.empty()) {
        operation = "activateFontsForFontPickerClient:reply:";
        proxy.call("activateFontsForFontPickerClient:reply:", {Value(fonts)},
                   [&](const platform::ipc::Arguments& args) {
                     replied = true;
                     reply(!args.empty() && args[0].value().boolValue());
                   });
        // Recorded under the client's signing identifier, whatever its answer to the activation
        // was. A client without one leaves no record.
        if (auto task = platform::ipc::SecurityTask::create(clientToken))
          if (!task->signingIdentifier().empty()) recordIssuedFontPaths(pathsOf(fonts), task->signingIdentifier());
      }
    }
  }
  // Covers an unknown font, a failed ping, an empty selection and an activation call that brought
  // no answer.
  if (!replied) reply(false);
  // The connection serves this one exchange and is closed on every path, since the method has no
  // early return.
  connection->cancel();
}

}  // namespace glyphd
