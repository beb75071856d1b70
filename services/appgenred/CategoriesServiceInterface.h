#pragma once

#include <optional>

#include "platform/ipc/Interface.h"
#include "services/appgenred/Categories/ZHCategories.h"

// The IPC face of the app-categories service "com.orvane.appgenred".
//
// CategoriesServiceProtocol:
//   genreIDsAndCounterpartIdentifiersForInstalledBundleIDs:replyHandler:
//       (array of strings) -> reply(dictionary or null, error or null)
//   lookupWareportForBundleIDs:platform:replyHandler:
//       (array of strings, number: a ZHOSPlatform) -> reply(dictionary or null, error or null)
// Errors travel as the dictionary {"domain", "code", "description",
// "userInfo"} (errorToValue), so their user info reaches the client.
namespace appgenred {

inline constexpr const char* kServiceName = "com.orvane.appgenred";
inline constexpr const char* kInstalledMethod = "genreIDsAndCounterpartIdentifiersForInstalledBundleIDs:replyHandler:";
inline constexpr const char* kWareportMethod = "lookupWareportForBundleIDs:platform:replyHandler:";

const platform::ipc::Interface& categoriesServiceInterface();

platform::Value errorToValue(const zh::ZHError& error);
std::optional<zh::ZHError> errorFromValue(const platform::Value& value);

}  // namespace appgenred
