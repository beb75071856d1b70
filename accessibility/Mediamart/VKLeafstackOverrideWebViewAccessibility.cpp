// In the books app before release 2.2, a web view of the books app's own web
// controller is always a scroll ancestor.
#include <cctype>

#include "accessibility/common/Registration.h"
#include "platform/axruntime/MainBundle.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

const ProcessValue sOlderBooksApp;  // nil until decided, then YES or NO

// Compares version strings as numbers where both have digits ("2.10" is
// after "2.2"), characters otherwise: negative, zero or positive.
int compareNumerically(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ei = i;
      size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      // Without leading zeros, the longer run is the larger number.
      std::string x = a.substr(i, ei - i);
      std::string y = b.substr(j, ej - j);
      x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
      y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int d = x.compare(y); d != 0) return d < 0 ? -1 : 1;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      ++i;
      ++j;
    }
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool isOlderBooksApp() {
  Value decided = sOlderBooksApp.get();
  if (decided.isNil()) {
    const Value version = mainBundleObjectForInfoDictionaryKey(kZBBundleShortVersionStringKey);
    decided = mainBundleIdentifier().stringOr() == "com.orvane.Leafstack" && version.isString() &&
              compareNumerically(*version.string(), "2.2") < 0;
    sOlderBooksApp.set(decided);
  }
  return decided.boolValue();
}

AX_PLUGIN_CLASSES(registerLeafstackOverrideWebView) {
  SafeCategoryBuilder("VKLeafstackOverrideWebViewAccessibility", "VKWebView")
      .method("_accessibilityIsScrollAncestor", "bool()", [](Call& c) -> Value {
        if (!isOlderBooksApp()) return c.super();
        if (!__VLAccessibilitySafeClass("DQWebViewController", c.self().safeValueForKey("delegate")).isNil())
          return true;
        return c.self().send("_accessibilityVKWebViewIsScrollAncestor");
      });
}

}  // namespace
