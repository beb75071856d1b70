// Provider subscriptions: the periodic check (suspension, expiry, the
// font-provider analytics event), the warning alerts and their deferral
// while an app is in front, and the suspension and warning records.
#include <time.h>

#include <atomic>
#include <cctype>
#include <map>

#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/Platform/Analytics.h"
#include "fonts/glyphd/Platform/HomeScreen.h"
#include "platform/apprecords/ApplicationProxy.h"
#include "platform/assetstore/AssetStore.h"
#include "platform/clock/Clock.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/OZGlyphkeeper.h"

namespace glyphd {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::fonts::kOZLogGlyphcastDaemon;
using platform::fonts::OZGlyphkeeper;
using platform::fonts::OZLog_Debug;
using platform::fonts::OZSystemLog;

namespace {

constexpr double kMinimumWarnDays = 21;
constexpr double kMinimumExpireMarginDays = 2;
constexpr double kMinutesPerDay = 1440;
// The interested states of the application-state monitor.
constexpr uint32_t kInterestedApplicationStates = 13;

// At most one subscription check queued or running, process-wide.
std::atomic<uint32_t> gSubscriptionCheckGuard{0};

// The daemon's localized strings (default table). A key without a text
// stands for itself.
std::string localizedString(const std::string& key) {
  static const std::map<std::string, std::string> table = {
      {"SUBSCRIPTION_SUPPORT_WARN_HEADER", "Fonts from \u201c%@\u201d Are Turned Off"},
      {"SUBSCRIPTION_SUPPORT_WARN_MESSAGE",
       "Open \u201c%@\u201d to keep using its fonts. Its fonts will be removed on %@ unless you open it."},
      {"SUBSCRIPTION_SUPPORT_EXPIRE_HEADER", "Fonts from \u201c%@\u201d Were Removed"},
      {"SUBSCRIPTION_SUPPORT_EXPIRE_MESSAGE", "Open \u201c%@\u201d to install its fonts again."},
      {"SUBSCRIPTION_SUPPORT_OPEN_BUTTON", "Open"},
      {"SUBSCRIPTION_SUPPORT_NOT_NOW_BUTTON", "Not Now"},
  };
  auto it = table.find(key);
  return it == table.end() ? key : it->second;
}

// Puts the arguments in place of the format's "%@", in order.
std::string formatLocalized(const std::string& format, const std::vector<std::string>& arguments) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
      if (next < arguments.size()) out += arguments[next++];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// A date as a short date of the calendar, without time.
std::string shortDate(std::optional<double> secondsSince2001) {
  if (!secondsSince2001) return {};
  time_t t = time_t(*secondsSince2001) + platform::clock::kUnixToReferenceSeconds;
  tm local{};
  if (!localtime_r(&t, &local)) return {};
  char text[64];
  size_t n = strftime(text, sizeof text, "%x", &local);
  return std::string(text, n);
}

std::optional<std::string> stringValue(const Value& v) {
  if (!v.isString()) return std::nullopt;
  return v.stringValue();
}

}  // namespace

GlyphcastDaemon::SubscriptionTerms GlyphcastDaemon::subscriptionTermsForEntry(const Value& entry) {
  SubscriptionTerms terms;
  terms.warn = entry["warn"].doubleValue();
  if (terms.warn < kMinimumWarnDays) {
    OZSystemLog("FontProvider subscription info \"%{public}@\"(%d) should not be shorter than %d.  It's adjusted.", "warn",
                int(terms.warn), int(kMinimumWarnDays));
    terms.warn = kMinimumWarnDays;
  }
  terms.expire = entry["expire"].doubleValue();
  if (terms.expire < terms.warn + kMinimumExpireMarginDays) {
    OZSystemLog("FontProvider subscription info \"%{public}@\"(%d) should not be shorter than %d.  It's adjusted.",
                "expire", int(terms.expire), int(terms.warn + kMinimumExpireMarginDays));
    terms.expire = terms.warn + kMinimumExpireMarginDays;
  }
  terms.elapsedDays = entry["elapsed"].doubleValue() / kMinutesPerDay;
  if (auto last = entry["lastAccessed"].dateValue()) terms.expirationDate = *last + terms.expire * 60 * kMinutesPerDay;
  terms.warningPoint = terms.warn + (terms.expire - terms.warn) * 0.5;
  return terms;
}

void GlyphcastDaemon::subscriptionSupportTimerHandler() {
  if (gSubscriptionCheckGuard.fetch_add(1) != 0) {
    gSubscriptionCheckGuard.fetch_sub(1);
    return;
  }
  auto self = shared_from_this();
  fSubscriptionSupportQueue.async([self] { self->checkSubscriptionSupport(); });
}

void GlyphcastDaemon::checkSubscriptionSupport() {
  Array providers = OZGlyphkeeper::knownFontProviders();
  uint64_t missed = 0, resolved = 0;
  extractRequestFontsMissed(&missed, &resolved);
  uint64_t installed = 0, removed = 0, profiles = 0, subscriptions = 0;
  if (!providers.empty()) {
    auto report = OZGlyphkeeper::fontProvidersSubscriptionSupportInfoAndFontFamiliesInstalled(&installed, &removed,
                                                                                               &profiles);
    if (report) {
      subscriptions = report->size();
      for (const auto& [identifier, entry] : *report) checkSubscriptionOfFontProvider(identifier, entry);
    }
  }
  gSubscriptionCheckGuard.fetch_sub(1);
  uint64_t assets = countFontAssets();
  analytics::sendEventLazy("com.orvane.font-provider", [&] {
    return Dictionary{{"apps", Value(uint64_t(providers.size()))},
                      {"apps_subscription", Value(subscriptions)},
                      {"available", Value(uint64_t(0))},
                      {"installed", Value(installed)},
                      {"uninstalled", Value(removed)},
                      {"misses", Value(missed)},
                      {"resolved", Value(resolved)},
                      {"warn_subscription", Value(uint64_t(0))},
                      {"delete_subscription", Value(uint64_t(0))},
                      {"profiles", Value(profiles)},
                      {"mobile", Value(assets)}};
  });
}

void GlyphcastDaemon::checkSubscriptionOfFontProvider(const std::string& identifier, const Value& entry) {
  SubscriptionTerms terms = subscriptionTermsForEntry(entry);
  std::optional<std::string> scheme = stringValue(entry["scheme"]);
  if (terms.elapsedDays >= terms.expire) {
    OZSystemLog("FontProvider %@ is expired.", identifier.c_str());
    OZLog_Debug(kOZLogGlyphcastDaemon, "unregistering %@ due to expiration. (expire:%.1f, elapsed:%.1f)",
                identifier.c_str(), terms.expire, terms.elapsedDays);
    if (auto error = OZGlyphkeeper::unregisterAndRemoveFontFilesForIdentifier(identifier))
      OZLog_Debug(kOZLogGlyphcastDaemon, "unregistering %@ for expiration error - %@", identifier.c_str(),
                  error->description.c_str());
    warnAboutSuspendedFontProvider(identifier, true, terms.expirationDate, scheme, false);
  } else if (terms.elapsedDays >= terms.warn) {
    OZGlyphkeeper::suspendFontProvider(identifier);
    auto warned = preferenceDictionary("warned");
    if (warned && warned->contains(identifier)) return;
    if (terms.expire > terms.warn && terms.elapsedDays > terms.warningPoint) {
      warnAboutSuspendedFontProvider(identifier, false, terms.expirationDate, scheme, false);
    } else {
      OZSystemLog("FontProvider %@ hasn't run for %.1f %{public}s (warn:%.1f)", identifier.c_str(), terms.elapsedDays,
                  "days", terms.warn);
      recordSuspendedProvider(identifier, stringValue(entry["url"]), scheme, terms.expirationDate);
    }
  } else {
    resetWarnedForIdenntifier(identifier);
  }
}

std::shared_ptr<homescreen::ApplicationStateMonitor> GlyphcastDaemon::applicationStateMonitor() {
  std::lock_guard<std::mutex> lock(fDeferredMutex);
  if (!fApplicationStateMonitor)
    fApplicationStateMonitor = std::make_shared<homescreen::ApplicationStateMonitor>(kInterestedApplicationStates);
  return fApplicationStateMonitor;
}

std::optional<Array> GlyphcastDaemon::deferredWarnings() {
  std::lock_guard<std::mutex> lock(fDeferredMutex);
  return fDeferredWarnings;
}

void GlyphcastDaemon::deferWarning(const std::string& identifier, bool forExpiration, std::optional<double> date,
                                   const std::string& scheme) {
  {
    std::lock_guard<std::mutex> lock(fDeferredMutex);
    if (!fDeferredWarnings) fDeferredWarnings = Array{};
    bool known = false;
    for (const auto& e : *fDeferredWarnings)
      known = known || (e["identifier"].stringValue() == identifier && e["forExpiration"].boolValue() == forExpiration);
    if (!known) {
      Dictionary entry{{"identifier", Value(identifier)}, {"forExpiration", Value(forExpiration)},
                       {"scheme", Value(scheme)}};
      if (date) entry.set("date", Value::ofDate(*date));
      fDeferredWarnings->push_back(Value(std::move(entry)));
    }
  }
  OZSystemLog("Defer showing dialog for identifier:\"%@\" expiration:%{public}s", identifier.c_str(),
              forExpiration ? "YES" : "NO");
  std::weak_ptr<GlyphcastDaemon> weak = weak_from_this();
  applicationStateMonitor()->setHandler([weak] {
    auto self = weak.lock();
    if (!self || homescreen::frontmostApplication()) return;
    self->fSubscriptionSupportQueue.async([weak] {
      if (auto daemon = weak.lock()) daemon->replayDeferredWarnings();
    });
  });
}

void GlyphcastDaemon::replayDeferredWarnings() {
  Array entries;
  {
    std::lock_guard<std::mutex> lock(fDeferredMutex);
    if (!fDeferredWarnings) return;
    entries.swap(*fDeferredWarnings);
  }
  auto self = shared_from_this();
  for (const auto& e : entries) {
    std::string identifier = e["identifier"].stringValue();
    bool forExpiration = e["forExpiration"].boolValue();
    std::optional<double> date = e["date"].dateValue();
    std::optional<std::string> scheme = stringValue(e["scheme"]);
    fSubscriptionSupportQueue.async([self, identifier, forExpiration, date, scheme] {
      self->warnAboutSuspendedFontProvider(identifier, forExpiration, date, scheme, false);
    });
  }
}

bool GlyphcastDaemon::isOpenableURLScheme(const std::string& identifier, const std::string& scheme, std::string* why) {
  auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), nothing else: the
  // URL built from it cannot name another host, path or query.
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return fail("malformed scheme");
  for (unsigned char c : scheme)
    if (c >= 0x80 || !(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return fail("malformed scheme");
  auto app = platform::apps::ApplicationProxy::applicationProxyForIdentifier(identifier);
  auto info = app ? app->infoDictionary() : std::nullopt;
  if (!info) return fail("provider app not installed");
  auto lower = [](std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const Value* types = info->find(platform::apps::kZBBundleURLTypesKey);
  for (const auto& type : types ? types->arrayValue() : Array{})
    for (const auto& s : type[platform::apps::kZBBundleURLSchemesKey].arrayValue())
      if (s.isString() && lower(s.stringValue()) == lower(scheme)) return true;
  return fail("scheme not declared by the provider app");
}

void GlyphcastDaemon::warnAboutSuspendedFontProvider(const std::string& identifier, bool forExpiration,
                                                     std::optional<double> date,
                                                     const std::optional<std::string>& scheme, bool immediately) {
  if (!scheme) {
    OZLog_Debug(kOZLogGlyphcastDaemon, "warnAboutSuspendedFontProvider for %@ got nil schme.", identifier.c_str());
    return;
  }
  if (!immediately && homescreen::frontmostApplication()) {
    deferWarning(identifier, forExpiration, date, *scheme);
    return;
  }
  std::shared_ptr<homescreen::ApplicationStateMonitor> dropped;
  {
    std::lock_guard<std::mutex> lock(fDeferredMutex);
    if (fDeferredWarnings && fDeferredWarnings->empty()) {
      dropped = std::move(fApplicationStateMonitor);
      fDeferredWarnings.reset();
    }
  }
  if (dropped) dropped->invalidate();

  std::string name = homescreen::localizedNameForApplication(identifier).value_or(identifier);
  homescreen::SystemAlert::Options options;
  options.level = homescreen::SystemAlert::kPlainAlertLevel;
  options.timeout = 0;
  if (forExpiration) {
    options.header = formatLocalized(localizedString("SUBSCRIPTION_SUPPORT_EXPIRE_HEADER"), {name});
    options.message = formatLocalized(localizedString("SUBSCRIPTION_SUPPORT_EXPIRE_MESSAGE"), {name});
  } else {
    options.header = formatLocalized(localizedString("SUBSCRIPTION_SUPPORT_WARN_HEADER"), {name});
    options.message = formatLocalized(localizedString("SUBSCRIPTION_SUPPORT_WARN_MESSAGE"), {name, shortDate(date)});
  }
  options.defaultButton = localizedString("SUBSCRIPTION_SUPPORT_OPEN_BUTTON");
  options.alternateButton = localizedString("SUBSCRIPTION_SUPPORT_NOT_NOW_BUTTON");
  if (auto alert = homescreen::SystemAlert::create(std::move(options))) {
    std::optional<uint32_t> response = alert->receiveResponse();
    if (response && (*response & 3) == homescreen::SystemAlert::kDefaultButton) {
      // The scheme comes from the provider's bundle: only a well-formed
      // scheme that the installed provider declares is opened.
      std::string why;
      bool opened = false;
      if (isOpenableURLScheme(identifier, *scheme, &why)) {
        std::string url = *scheme + "://?expiration=" + std::to_string(forExpiration ? 1 : 0);
        opened = homescreen::openURL(url, Dictionary{}, &why);
      }
      if (!opened) {
        OZSystemLog("Failed to open %@ with URL scheme \"%@\".", identifier.c_str(), scheme->c_str());
        OZLog_Debug(kOZLogGlyphcastDaemon, "open URL for %@: %{public}s", identifier.c_str(), why.c_str());
      }
    }
  }
  if (forExpiration) resetWarnedForIdenntifier(identifier);
  else recordWarnedForIdenntifier(identifier);
}

void GlyphcastDaemon::warnAboutSuspendedFontProviders(const Array& identifiers) {
  for (const auto& id : identifiers) {
    if (!id.isString()) continue;
    auto warned = preferenceDictionary("warned");
    if (warned) {
      const Value* flag = warned->find(id.stringValue());
      if (flag && flag->boolValue()) continue;
    }
    auto suspended = preferenceDictionary("suspended");
    const Value* entry = suspended ? suspended->find(id.stringValue()) : nullptr;
    if (!entry) continue;
    if (auto scheme = stringValue((*entry)["scheme"]))
      warnAboutSuspendedFontProvider(id.stringValue(), false, (*entry)["expirationDate"].dateValue(), scheme, true);
  }
}

void GlyphcastDaemon::resumeAndShowAlertForSuspendedFontProviders(const std::function<void()>& reply) {
  fSubscriptionSupportQueue.sync([this] {
    auto resumed = OZGlyphkeeper::resumeSuspendedFontFiles();
    if (!resumed || resumed->empty()) return;
    Array keys;
    for (const auto& [identifier, value] : *resumed) keys.push_back(Value(identifier));
    warnAboutSuspendedFontProviders(keys);
  });
  if (reply) reply();
}

void GlyphcastDaemon::recordSuspendedProvider(const std::string& identifier, const std::optional<std::string>& url,
                                              const std::optional<std::string>& scheme, std::optional<double> date) {
  if (identifier.empty() || !url || !scheme) return;
  std::lock_guard<std::mutex> lock(fRecordsMutex);
  Dictionary suspended = preferenceDictionary("suspended").value_or(Dictionary{});
  Dictionary entry{{"url", Value(*url)}, {"scheme", Value(*scheme)}};
  if (date) entry.set("expirationDate", Value::ofDate(*date));
  suspended.set(identifier, Value(std::move(entry)));
  writePreference("suspended", Value(std::move(suspended)));
}

void GlyphcastDaemon::recordWarnedForIdenntifier(const std::string& identifier) {
  std::lock_guard<std::mutex> lock(fRecordsMutex);
  Dictionary warned = preferenceDictionary("warned").value_or(Dictionary{});
  warned.set(identifier, Value(true));
  writePreference("warned", Value(std::move(warned)));
}

void GlyphcastDaemon::resetWarnedForIdenntifier(const std::string& identifier) {
  std::lock_guard<std::mutex> lock(fRecordsMutex);
  auto warned = preferenceDictionary("warned");
  if (!warned || !warned->remove(identifier)) return;
  writePreference("warned", Value(std::move(*warned)));
}

uint64_t GlyphcastDaemon::countFontAssets() {
  auto query = platform::assets::queryAssets("com.orvane.Parcelbay.Font7", platform::assets::kAssetReturnInstalled);
  return query.ok ? query.results.size() : 0;
}

}  // namespace glyphd
