#include "consentd/Alertry/YUNotification.h"

namespace consentd {
namespace {

std::optional<std::string> optionalText(const platform::Value& value, const char* key) {
  const platform::Value* v = value.find(key);
  if (!v || !v->isString()) return std::nullopt;
  return v->stringValue();
}

std::optional<double> optionalDate(const platform::Value& value, const char* key) {
  const platform::Value* v = value.find(key);
  if (!v) return std::nullopt;
  if (v->isDate()) return v->dateValue();
  if (v->isNumber()) return v->doubleValue();
  return std::nullopt;
}

bool flag(const platform::Value& value, const char* key) {
  const platform::Value* v = value.find(key);
  return v && v->isBool() && v->boolValue();
}

}  // namespace

platform::Value YUNotificationContent::toValue() const {
  platform::Dictionary d;
  if (title) d.set("title", *title);
  if (body) d.set("body", *body);
  d.set("date", platform::Value::ofDate(date));
  if (expirationDate) d.set("expirationDate", platform::Value::ofDate(*expirationDate));
  d.set("userInfo", platform::Value(userInfo));
  d.set("hasDefaultAction", hasDefaultAction);
  d.set("interruptionLevel", interruptionLevel);
  d.set("shouldAuthenticateDefaultAction", shouldAuthenticateDefaultAction);
  d.set("shouldBackgroundDefaultAction", shouldBackgroundDefaultAction);
  d.set("shouldPreventNotificationDismissalAfterDefaultAction", shouldPreventNotificationDismissalAfterDefaultAction);
  if (sound) d.set("sound", *sound);
  return platform::Value(std::move(d));
}

YUNotificationContent YUNotificationContent::fromValue(const platform::Value& value) {
  YUNotificationContent c;
  c.title = optionalText(value, "title");
  c.body = optionalText(value, "body");
  c.date = optionalDate(value, "date").value_or(0);
  c.expirationDate = optionalDate(value, "expirationDate");
  const platform::Value* info = value.find("userInfo");
  if (info && info->isDictionary()) c.userInfo = info->dictionaryValue();
  c.hasDefaultAction = flag(value, "hasDefaultAction");
  const platform::Value* level = value.find("interruptionLevel");
  if (level && level->isNumber()) c.interruptionLevel = level->int64Value();
  c.shouldAuthenticateDefaultAction = flag(value, "shouldAuthenticateDefaultAction");
  c.shouldBackgroundDefaultAction = flag(value, "shouldBackgroundDefaultAction");
  c.shouldPreventNotificationDismissalAfterDefaultAction =
      flag(value, "shouldPreventNotificationDismissalAfterDefaultAction");
  c.sound = optionalText(value, "sound");
  return c;
}

}  // namespace consentd
