#include "accessibility/Videos/Localized.h"

#include "platform/axruntime/Strings.h"

namespace videos {

ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments) {
  const ax::Value format = localized(key);
  if (!format.isString()) return {};
  return ax::localizedStringWithFormat(*format.string(), arguments);
}

}  // namespace videos
