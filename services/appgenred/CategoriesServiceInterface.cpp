#include "services/appgenred/CategoriesServiceInterface.h"

namespace appgenred {

namespace t = platform::ipc::types;

const platform::ipc::Interface& categoriesServiceInterface() {
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("CategoriesServiceProtocol");
    const std::vector<uint32_t> reply = {t::kDictionary | t::kPropertyList | t::kNull,
                                         t::kDictionary | t::kPropertyList | t::kNull};
    i.method(kInstalledMethod, {t::kArray | t::kString}, reply);
    i.method(kWareportMethod, {t::kArray | t::kString, t::kInt | t::kUInt}, reply);
    return i;
  }();
  return interface;
}

platform::Value errorToValue(const zh::ZHError& error) {
  return platform::Dictionary{{"domain", error.domain},
                              {"code", error.code},
                              {"description", error.description},
                              {"userInfo", error.userInfo}};
}

std::optional<zh::ZHError> errorFromValue(const platform::Value& value) {
  if (!value.isDictionary()) return std::nullopt;
  zh::ZHError error;
  error.domain = value["domain"].isString() ? value["domain"].stringValue() : "";
  error.code = value["code"].int64Value();
  error.description = value["description"].isString() ? value["description"].stringValue() : "";
  if (value["userInfo"].isDictionary()) error.userInfo = value["userInfo"].dictionaryValue();
  return error;
}

}  // namespace appgenred
