#include "services/lexicond/LinguisticAssertions.h"

#include "platform/core/Text.h"
#include "platform/core/Value.h"
#include "services/lexicond/NXVLog.h"
#include "services/lexicond/Platform/Frameworks.h"
#include "services/lexicond/RuntimeObjects.h"

namespace {

constexpr const char* kClientIdentifier = "com.orvane.Wordhoard";

void ignoreCompletion(void*, int, const char*) {}

std::string describe(const std::vector<std::string>* languages) {
  if (!languages) return "(null)";
  platform::Array list;
  for (const auto& language : *languages) list.push_back(platform::Value(language));
  return platform::describe(platform::Value(std::move(list)));
}

std::string describeClient(const LXRuntimeObject* client) {
  char text[64];
  std::snprintf(text, sizeof text, "<YWLinguisticAssetDownloadClient: %p>", static_cast<const void*>(client));
  return text;
}

// What both functions share: the log line, then one call per language.
template <typename PerLanguage>
void forEachLanguage(const char* header, std::optional<std::string_view> dictionaryIdentifier,
                     const std::vector<std::string>* languages, PerLanguage perLanguage) {
  std::string identifier = dictionaryIdentifier ? std::string(*dictionaryIdentifier) : std::string();
  NXVLog(kNXVLogTypeError, header, dictionaryIdentifier ? identifier.c_str() : nullptr, describe(languages).c_str());
  const YWLinguisticAssetDownloadClientClass* clients = lexicond::support::linguisticAssetClientClass();
  if (!dictionaryIdentifier || !languages || !clients) return;
  ScopedAutoreleasePool pool;
  LXRuntimeObject* client = clients->create();
  if (!client) return;
  for (const auto& language : *languages) {
    perLanguage(*clients, client, language, LinguisticAssertionIdentifier(identifier, language),
                describeClient(client));
  }
  ReleaseRuntimeObject(client);
}

}  // namespace

std::string LinguisticAssertionIdentifier(std::string_view dictionaryIdentifier, std::string_view language) {
  std::string out(kClientIdentifier);
  out += ';';
  out += language;
  out += ';';
  out += dictionaryIdentifier;
  return out;
}

void AddLinguisticDataAssetion(std::optional<std::string_view> dictionaryIdentifier,
                               const std::vector<std::string>* languages) {
  forEachLanguage("AddLinguisticDataAssetion_Lumaro for dictionary (%@) with languages (%@)", dictionaryIdentifier,
                  languages,
                  [](const YWLinguisticAssetDownloadClientClass& clients, LXRuntimeObject* client,
                     const std::string& language, const std::string& assertion, const std::string& clientText) {
                    NXVLog(kNXVLogTypeError, "AddLinguisticDataAssetion_Lumaro actually adding language (%@) to client (%@)",
                           language.c_str(), clientText.c_str());
                    const YWRegion region{"", "", ""};
                    clients.addLinguisticAssetsAssertion(client, language.c_str(), assertion.c_str(), &region,
                                                         kClientIdentifier, ignoreCompletion, nullptr);
                  });
}

void RemoveLinguisticDataAssetion(std::optional<std::string_view> dictionaryIdentifier,
                                  const std::vector<std::string>* languages) {
  forEachLanguage("RemoveLinguisticDataAssetion_Lumaro for dictionary (%@) with languages (%@)", dictionaryIdentifier,
                  languages,
                  [](const YWLinguisticAssetDownloadClientClass& clients, LXRuntimeObject* client,
                     const std::string& language, const std::string& assertion, const std::string& clientText) {
                    NXVLog(kNXVLogTypeError,
                           "RemoveLinguisticDataAssetion_Lumaro actually removing language (%@) from client (%@)",
                           language.c_str(), clientText.c_str());
                    clients.removeLinguisticAssetsAssertion(client, assertion.c_str(), kClientIdentifier,
                                                            ignoreCompletion, nullptr);
                  });
}
