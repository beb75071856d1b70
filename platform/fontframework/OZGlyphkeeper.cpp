/*
 * Client of the font installation service. A method packs its arguments, sends one message through
 * call and turns the reply into plain C++ values. call looks the method up in zyphlinkInterface,
 * sends it over a process-wide connection and blocks for the answer. It returns nullopt when none
 * came, and the wrappers map that to their own result: nullopt, an empty array or string, false,
 * zero or an error. Selector strings, argument order and reply positions must match the interface
 * table.
 */
#include "platform/fontframework/OZGlyphkeeper.h"

#include <memory>
#include <mutex>

#include "platform/dispatch/Queue.h"
#include "platform/fontframework/FontLog.h"
#include "platform/ipc/Connection.h"

namespace platform::fonts {
namespace {

namespace t = platform::ipc::types;
using platform::ipc::Arguments;

constexpr uint32_t kPlist = t::kPropertyList;

std::shared_ptr<platform::ipc::Connection> sharedConnection() {
  static std::mutex mutex;
  // The pointer is never freed, so calls made during static destruction still find a live object.
  static std::shared_ptr<platform::ipc::Connection>* connection = new std::shared_ptr<platform::ipc::Connection>();
  std::lock_guard<std::mutex> lock(mutex);
  auto& c = *connection;
  // Replaces a connection that has died, so a restarted service is reached again on the next call.
  // Callers hold their own shared_ptr, so a call under way keeps the old one alive.
  if (!c || c->isInvalid() || c->isCancelled()) {
    c = platform::ipc::Connection::toService(kGlyphkeeperServiceName);
    c->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.fonts.OZGlyphkeeper"));
    c->setRemoteInterface(OZGlyphkeeper::zyphlinkInterface());
    c->setEventHandler([](const platform::ipc::Event&) {});
    c->resume();
  }
  return c;
}

// nullopt travels as null, which leaves the choice of identifier to the service; an empty string
// is sent as a string and is not the same.
platform::ipc::Argument optionalString(const std::optional<std::string>& s) {
  return s ? platform::ipc::Argument(*s) : platform::ipc::Argument();
}

// A reply shorter than expected reads as null instead of going out of bounds. The reference points
// into args, so copy the value before args goes away.
const Value& at(const Arguments& args, size_t i) {
  static const Value null;
  return i < args.size() ? args[i].value() : null;
}

FontChangeReply changeReply(const std::optional<Arguments>& args) {
  FontChangeReply reply;
  // Returned without setting replied, which is how a caller tells silence from a reply that lists
  // no errors.
  if (!args) return reply;
  reply.replied = true;
  reply.errors = at(*args, 0).arrayValue();
  // Any other type leaves changes unset, so "no change record" stays distinct from an empty
  // dictionary.
  if (at(*args, 1).isDictionary()) reply.changes = at(*args, 1).dictionaryValue();
  return reply;
}

}  // namespace

const platform::ipc::Interface& OZGlyphkeeper::zyphlinkInterface() {
  // Built once and used twice: by the connection for its remote interface and by call to look up
  // methods.
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("GlyphkeeperProtocol");
    // A provider identifier may be absent: the service then acts for the
    // caller's own identifier, or answers that none was given.
    const uint32_t kOptionalString = t::kString | t::kNull;
    i.method("installFonts:forIdentifier:enabled:completionHandler:", {kPlist, kOptionalString, t::kBool}, {kPlist, kPlist});
    i.method("uninstallFonts:forIdentifier:completionHandler:", {kPlist, kOptionalString}, {kPlist, kPlist});
    i.method("registeredFontsInfoForIdentifier:enabled:completionHandler:", {kOptionalString, t::kBool}, {kPlist});
    i.method("registeredFontsForIdentifier:enabled:completionHandler:", {kOptionalString, t::kBool}, {kPlist});
    i.method("registeredFamiliesForIdentifier:enabled:completionHandler:", {kOptionalString, t::kBool}, {kPlist});
    i.method("unregisterAndRemoveFontFilesForIdentifier:completionHandler:", {kOptionalString}, {kPlist});
    i.method("enableOrDisablePersistentURLs:enabled:completionHandler:", {kPlist, t::kBool}, {kPlist});
    i.method("knownFontProviders:", {}, {kPlist});
    i.method("userFontsInfo:", {}, {kPlist});
    i.method("profileFontsInfo:", {}, {kPlist});
    i.method("identifierFromDirectoryName:completionHandler:", {t::kString}, {t::kString});
    i.method("directoryNameFromIdentifier:completionHandler:", {kOptionalString}, {t::kString});
    i.method("synchronizeFontProviders:", {}, {t::kBool});
    i.method("secondsSinceLastAccessed:completionHandler:", {t::kString}, {t::kNumber});
    // One property list followed by three counts;
    // fontProvidersSubscriptionSupportInfoAndFontFamiliesInstalled reads them by position, 0 to 3.
    i.method("fontProvidersSubscriptionSupportInfo:", {}, {kPlist, t::kUInt, t::kUInt, t::kUInt});
    i.method("resumeSuspendedFontFiles:", {}, {kPlist});
    i.method("suspendFontProvider:completionHandler:", {t::kString}, {});
    i.method("suspendedFontProviders:", {}, {kPlist});
    i.method("synchronizeFontAssets:", {}, {t::kBool});
    i.method("synchronizeProfileFonts:", {}, {t::kBool});
    // These two are declared without a reply list, the case that call treats separately.
    i.method("reset", {});
    i.method("_removeAllUserFonts", {});
    return i;
  }();
  return interface;
}

std::optional<Arguments> OZGlyphkeeper::call(const std::string& method, Arguments arguments) {
  const auto* description = zyphlinkInterface().find(method);
  // A name that is not in the table is refused here, before a connection is made.
  if (!description) return std::nullopt;
  std::optional<Arguments> result;
  // Capturing method by reference works because the proxy is synchronous: the handler does not run
  // after call has returned.
  auto proxy = sharedConnection()->synchronousRemoteObjectProxy([&method](const platform::ipc::Error& error) {
    OZLog_Error(kOZLogGlyphkeeper, "%{public}s failed - %@", method.c_str(), error.description.c_str());
  });
  if (!description->hasReply) {
    // With no reply to wait for, an empty argument list means just that the message was sent, not
    // that the service has acted on it.
    if (proxy.call(method, std::move(arguments))) result = Arguments{};
    return result;
  }
  // On failure the error handler runs instead and result stays nullopt.
  proxy.call(method, std::move(arguments), [&result](const Arguments& args) { result = args; });
  return result;
}

FontChangeReply OZGlyphkeeper::installFonts(const Array& fontInfos, const std::string& identifier, bool enabled) {
  // The identifier goes out as a string even when empty, never as null.
  return changeReply(call("installFonts:forIdentifier:enabled:completionHandler:",
                          {Value(fontInfos), identifier, Value(enabled)}));
}

FontChangeReply OZGlyphkeeper::uninstallFonts(const Array& fontInfos, const std::string& identifier) {
  return changeReply(call("uninstallFonts:forIdentifier:completionHandler:", {Value(fontInfos), identifier}));
}

std::optional<Array> OZGlyphkeeper::registeredFontsInfoForIdentifier(const std::optional<std::string>& identifier,
                                                                     bool enabled) {
  auto args = call("registeredFontsInfoForIdentifier:enabled:completionHandler:", {optionalString(identifier), Value(enabled)});
  // No answer and an answer that is not an array both give nullopt, so an empty array means that
  // the service did answer and has no such fonts.
  if (!args || !at(*args, 0).isArray()) return std::nullopt;
  return at(*args, 0).arrayValue();
}

Array OZGlyphkeeper::registeredFontsForIdentifier(const std::optional<std::string>& identifier, bool enabled) {
  auto args = call("registeredFontsForIdentifier:enabled:completionHandler:", {optionalString(identifier), Value(enabled)});
  // Here an empty array stands for both "none" and "no answer"; use
  // registeredFontsInfoForIdentifier where the difference matters.
  return args ? at(*args, 0).arrayValue() : Array{};
}

Array OZGlyphkeeper::registeredFamiliesForIdentifier(const std::optional<std::string>& identifier, bool enabled) {
  auto args = call("registeredFamiliesForIdentifier:enabled:completionHandler:", {optionalString(identifier), Value(enabled)});
  return args ? at(*args, 0).arrayValue() : Array{};
}

std::optional<FontError> OZGlyphkeeper::unregisterAndRemoveFontFilesForIdentifier(const std::string& identifier) {
  auto args = call("unregisterAndRemoveFontFilesForIdentifier:completionHandler:", {identifier});
  // nullopt means success in this method, so a missing answer has to be turned into an error of
  // its own. Its code stays 0; the domain and description tell what happened.
  if (!args) {
    FontError error;
    error.domain = "com.lumaro.zyphlink";
    error.description = "glyphkeeper could not be reached";
    return error;
  }
  // The service reports a failure as an error dictionary; anything else, such as null, means there
  // was none.
  if (!at(*args, 0).isDictionary()) return std::nullopt;
  return FontError::fromValue(at(*args, 0));
}

std::optional<Array> OZGlyphkeeper::enableOrDisablePersistentURLs(const Array& urls, bool enabled) {
  auto args = call("enableOrDisablePersistentURLs:enabled:completionHandler:", {Value(urls), Value(enabled)});
  // As above, nullopt means there was no usable answer, while an empty array is the service's own
  // reply.
  if (!args || !at(*args, 0).isArray()) return std::nullopt;
  return at(*args, 0).arrayValue();
}

Array OZGlyphkeeper::knownFontProviders() {
  auto args = call("knownFontProviders:", {});
  return args ? at(*args, 0).arrayValue() : Array{};
}

std::optional<Dictionary> OZGlyphkeeper::userFontsInfo() {
  auto args = call("userFontsInfo:", {});
  if (!args || !at(*args, 0).isDictionary()) return std::nullopt;
  return at(*args, 0).dictionaryValue();
}

std::optional<Dictionary> OZGlyphkeeper::profileFontsInfo() {
  auto args = call("profileFontsInfo:", {});
  if (!args || !at(*args, 0).isDictionary()) return std::nullopt;
  return at(*args, 0).dictionaryValue();
}

std::optional<std::string> OZGlyphkeeper::identifierFromDirectoryName(const std::string& name) {
  auto args = call("identifierFromDirectoryName:completionHandler:", {name});
  // A null reply means the service knows no identifier for the name, and gives nullopt just like a
  // missing answer.
  if (!args || !at(*args, 0).isString()) return std::nullopt;
  return at(*args, 0).stringValue();
}

std::string OZGlyphkeeper::directoryNameFromIdentifier(const std::string& identifier) {
  auto args = call("directoryNameFromIdentifier:completionHandler:", {identifier});
  return args ? at(*args, 0).stringValue() : std::string();
}

bool OZGlyphkeeper::synchronizeFontProviders() {
  auto args = call("synchronizeFontProviders:", {});
  // true needs both an answer and a true value in it, so false does not tell a refusal from an
  // unreachable service.
  return args && at(*args, 0).boolValue();
}

double OZGlyphkeeper::secondsSinceLastAccessed(const std::string& identifier) {
  auto args = call("secondsSinceLastAccessed:completionHandler:", {identifier});
  // 0.0 is also the result when no answer came, so it does not prove a recent access.
  return args ? at(*args, 0).doubleValue() : 0.0;
}

std::optional<Dictionary> OZGlyphkeeper::fontProvidersSubscriptionSupportInfoAndFontFamiliesInstalled(
    uint64_t* installed, uint64_t* removed, uint64_t* profileFonts) {
  auto args = call("fontProvidersSubscriptionSupportInfo:", {});
  // The counts are written before the dictionary is checked, so they are set even when the method
  // returns nullopt: to the reply's values, or to 0 without a reply. Null pointers are skipped.
  if (installed) *installed = args ? at(*args, 1).uint64Value() : 0;
  if (removed) *removed = args ? at(*args, 2).uint64Value() : 0;
  if (profileFonts) *profileFonts = args ? at(*args, 3).uint64Value() : 0;
  if (!args || !at(*args, 0).isDictionary()) return std::nullopt;
  return at(*args, 0).dictionaryValue();
}

std::optional<Dictionary> OZGlyphkeeper::resumeSuspendedFontFiles() {
  auto args = call("resumeSuspendedFontFiles:", {});
  if (!args || !at(*args, 0).isDictionary()) return std::nullopt;
  return at(*args, 0).dictionaryValue();
}

void OZGlyphkeeper::suspendFontProvider(const std::string& identifier) {
  // Waits until the service has replied, though the reply carries no values; a failure is logged
  // by call and not reported to the caller.
  call("suspendFontProvider:completionHandler:", {identifier});
}

Array OZGlyphkeeper::suspendedFontProviders() {
  auto args = call("suspendedFontProviders:", {});
  return args ? at(*args, 0).arrayValue() : Array{};
}

bool OZGlyphkeeper::synchronizeFontAssets() {
  auto args = call("synchronizeFontAssets:", {});
  return args && at(*args, 0).boolValue();
}

bool OZGlyphkeeper::synchronizeProfileFonts() {
  auto args = call("synchronizeProfileFonts:", {});
  return args && at(*args, 0).boolValue();
}

// Returns once the message is handed over, so the caller can't tell from this when the service is
// done.
void OZGlyphkeeper::reset() { call("reset", {}); }
void OZGlyphkeeper::removeAllUserFonts() { call("_removeAllUserFonts", {}); }

}  // namespace platform::fonts
