// "QNLocale currentLocale": the locale of LocaleSettings as an object with its
// localeIdentifier. Main thread.
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Object.h"
#include "platform/axruntime/Runtime.h"

namespace ax {

namespace {

void registerCurrentLocale(Runtime& rt) {
  Runtime* previous = Runtime::install(&rt);
  ClassBuilder("QNLocale")
      .property("localeIdentifier", "object", {}, true)
      .classMethod("currentLocale", "object()", [](Call& c) -> Value {
        Value locale(c.self().classObject()->allocate());
        locale.object()->setVariable("_localeIdentifier", LocaleSettings::shared().locale);
        return locale;
      });
  Runtime::install(previous);
}

[[maybe_unused]] const bool kRegistered = (Runtime::addClassProvider(&registerCurrentLocale), true);

}  // namespace

}  // namespace ax
