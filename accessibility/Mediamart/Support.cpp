/*
 * Gives the categories failure-tolerant reads of host objects and the texts built from them.
 * Messages run inside AXPerformSafeBlock and fill a result that starts as nil, so a failure before
 * the answer leaves nil to return. Ratings and media words use keyed reads instead. Nothing is
 * stored between calls.
 */
#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/Mediamart/StarString.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"

namespace mediamart {

using namespace ax;

namespace {

Value application() { return AXSafeClassFromString("VLApplication").send("sharedApplication"); }

}  // namespace

Value localizedFormat(std::string_view key, const std::vector<Value>& arguments) {
  const Value format = localized(key);
  // A missing bundle makes localized answer nil, and the dereference below needs a real string.
  if (!format.isString()) return {};
  return localizedStringWithFormat(*format.string(), arguments);
}

Value storeLanguage() { return sendSafely(application(), "_accessibilityContentLanguage"); }

Value storeLanguageByKey() { return application().safeValueForKey("_accessibilityContentLanguage"); }

Value superOrNil(const Call& call) {
  Value result;
  AXPerformSafeBlock([&] { result = call.super(); });
  return result;
}

Value sendSafely(const Value& receiver, std::string_view selector, const Args& args) {
  Value result;
  if (receiver.respondsToSelector(selector)) AXPerformSafeBlock([&] { result = receiver.sendv(selector, args); });
  return result;
}

Value hostAnswer(const Value& self, std::string_view hostClass, std::string_view selector, const Args& args) {
  const Class* target = Runtime::current().findClass(hostClass);
  if (!target) return {};
  // The target's own method sits below the category layers; without one the
  // inherited method answers, as a category's super does.
  const Class* owner = target;
  const MethodEntry* entry = nullptr;
  size_t layer = 0;
  auto own = target->ownInstanceMethods().find(std::string(selector));
  // With ownIsFirst, layer 0 is the class's own method and later layers are categories: of three
  // layers, index 0 runs. An inherited method instead runs from its top layer, index 2 of three,
  // so categories on the superclass still count.
  if (own != target->ownInstanceMethods().end() && own->second.ownIsFirst && !own->second.layers.empty()) {
    entry = &own->second;
  } else if (target->superclass()) {
    entry = target->superclass()->findInstanceMethod(selector, &owner);
    if (entry) layer = entry->layers.size() - 1;
  }
  if (!entry || entry->layers.empty()) return {};
  Value result;
  AXPerformSafeBlock([&] {
    Call call(self, selector, args, owner, entry, layer, false);
    result = (*entry->layers[layer])(call);
  });
  return result;
}

Value ratingStars(const Value& configuration, bool rated) {
  const Value item = configuration.safeValueForKey("_representedObject");
  const Value statistics = item.safeValueForKey("reviewStatistics");
  const Value average = statistics.safeValueForKey("averageUserRating");
  if (!average.isNumber()) return {};
  // With zero ratings and rated set, the answer is nil; without rated, an average of 0 still
  // becomes a star string.
  if (rated && statistics.safeIntegerForKey("numberOfUserRatings") < 1) return {};
  return starStringForStarCount(average.floatValue());
}

Value mediaWord(const Value& configuration) { return configuration.safeValueForKey("_accessibilityVideoIconString"); }

bool isEmptyText(const Value& text) { return plainText(text).empty(); }

}  // namespace mediamart
