// Toolkit pieces of the application plug-ins: bitmaps and their photo
// description, custom-action sort priorities, the phone idiom and the
// status bar orientation.
#include "platform/viewloom/Apps.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace vl {

using ax::Call;
using ax::ClassBuilder;

namespace {

[[maybe_unused]] const bool kRegistered = (ax::Runtime::addClassProvider(&registerAppClasses), true);

}  // namespace

bool AXDeviceIsPhoneIdiom() {
  const Value device = ax::AXSafeClassFromString("VLDevice").send("currentDevice");
  return device.send("userInterfaceIdiom").integerValue() == 0;
}

Value VLAXPhotoDescriptionString(const Value& bitmap, int64_t) {
  if (!bitmap.isKindOfClass("VJImage")) return {};
  const Value description = bitmap.send("analysisDescription");
  return ax::plainText(description).empty() ? Value() : description;
}

void registerAppClasses(ax::Runtime& runtime) {
  // The toolkit first: this may run before its own registration.
  registerClasses(runtime);
  if (runtime.findClass("VJImage")) return;
  ax::Runtime* previous = ax::Runtime::install(&runtime);

  ClassBuilder("VJImage").property("width", "uint64").property("height", "uint64").property("analysisDescription", "object");
  ClassBuilder("VLImage").property("VJImage", "VJImage");
  ClassBuilder("VLAccessibilityCustomAction").property("sortPriority", "int64");
  ClassBuilder("VLApplication")
      .variable("_statusBarOrientation", "int64")
      .method("statusBarOrientation", "int64()", [](Call& c) -> Value {
        const int64_t orientation = c.selfObject()->variable("_statusBarOrientation").integerValue();
        return orientation ? orientation : int64_t{1};
      })
      .method("setStatusBarOrientation:", "void(int64)", [](Call& c) -> Value {
        c.selfObject()->setVariable("_statusBarOrientation", c.arg(0).integerValue());
        return {};
      });

  ax::Runtime::install(previous);
}

}  // namespace vl
