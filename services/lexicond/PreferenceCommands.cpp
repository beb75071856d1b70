/*
 * Translates peer messages into calls on the shared preferences and, for reads, turns the result
 * back into a reply. The handlers take unusable input as absent instead of reporting it: a bad key
 * or value becomes nullopt and the preference function is still called. Only the read handler
 * returns true, so updates and synchronisations tell the sender nothing about their outcome.
 */
#include "services/lexicond/PreferenceCommands.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "services/lexicond/SharedPreferences.h"

namespace {

// Property lists from peers are decoded within these bounds.
const platform::CodecLimits& peerPropertyListLimits() {
  // At most 64 levels, 262144 elements and 16 MiB.
  static const platform::CodecLimits limits{.maxDepth = 64, .maxElements = 1u << 18,
                                            .maxBytes = 16u << 20};
  return limits;
}

// The view points into the request's own string and is valid only as long as the request is. A key
// that is not valid UTF-8 counts as missing.
std::optional<std::string_view> utf8Key(const platform::ipc::Message& request) {
  const std::string* key = request.string("key");
  if (!key || !platform::isValidUtf8(*key)) return std::nullopt;
  return std::string_view(*key);
}

}  // namespace

bool ReadSharedPreference(const platform::ipc::Message& request, platform::ipc::Message* reply) {
  auto key = utf8Key(request);
  uint64_t currentVersion = request.uint64("currentVersion");
  bool checkVersion = request.boolean("checkVersion");
  uint64_t savedVersion = 0;
  auto value = NXVCopySharedPreferenceValue(key, currentVersion, checkVersion ? &savedVersion : nullptr);
  // A value that cannot be encoded leaves the reply empty, without savedVersion, just as a missing
  // value does.
  if (value && reply) {
    auto encoded = platform::encodePropertyList(*value, platform::PropertyListFormat::Binary);
    if (encoded.ok()) {
      reply->setData("value", encoded.bytes);
      if (checkVersion) reply->set("savedVersion", platform::Value(savedVersion));
    }
  }
  return true;
}

bool UpdateSharedPreference(const platform::ipc::Message& request, platform::ipc::Message* /*reply*/) {
  auto key = utf8Key(request);
  std::optional<platform::Value> value;
  // With missing, empty or undecodable data the value stays unset; the call below then stores
  // nothing but still schedules a flush.
  if (const platform::Bytes* data = request.data("value"); data && !data->empty()) {
    auto decoded = platform::decodePropertyList(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), peerPropertyListLimits());
    if (decoded.ok()) value = std::move(decoded.value);
  }
  // No reply carries the outcome, so updates that arrive together are
  // written together.
  QueueSharedPreferenceUpdate(key, value);
  return false;
}

bool SynchronizeSharedPreference(const platform::ipc::Message& /*request*/, platform::ipc::Message* /*reply*/) {
  NXVSynchronizeSharedPreference();
  return false;
}
