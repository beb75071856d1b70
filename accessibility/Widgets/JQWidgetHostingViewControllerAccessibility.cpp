// When a widget's remote view is in place (life-cycle state 4), the layout is
// announced as changed. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr int64_t kRemoteViewInPlace = 4;

AX_PLUGIN_CLASSES(registerHostingViewController) {
  SafeCategoryBuilder("JQWidgetHostingViewControllerAccessibility", "JQWidgetHostingViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("JQWidgetHostingViewController",
                                         "_requestInsertionOfRemoteViewAfterViewWillAppearForSequence:completionHandler:",
                                         {"void", "object", "block", nullptr});
        m.validateClassHasInstanceMethod("JQWidgetLifeCycleSequence", "currentState", {"int64", nullptr});
      })
      .method("_requestInsertionOfRemoteViewAfterViewWillAppearForSequence:completionHandler:", "void(object, block)",
              [](Call& c) -> Value {
                const Value handler = c.arg(1);
                const Value wrapped = makeBlock([handler](const Args& args) -> Value {
                  const Value first = args.size() > 0 ? args[0] : Value();
                  const Value second = args.size() > 1 ? args[1] : Value();
                  if (!handler.isNil()) invokeBlock(handler, {first, second});
                  if (second.safeIntegerForKey("currentState") == kRemoteViewInPlace)
                    vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
                  return {};
                });
                c.superWith(c.arg(0), wrapped);
                return {};
              });
}

}  // namespace
