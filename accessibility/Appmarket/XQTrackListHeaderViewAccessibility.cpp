// The album header of a track list: its children are one track element
// (artist, album and release date) and the offer button, built once and
// kept until the runtime clears them.

#include "accessibility/common/Registration.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Device.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

std::vector<Value> children(const Value& header) { return arrayItems(header.send("_accessibilityChildren")); }

bool contains(const ZRRect& r, const ZRPoint& p) {
  return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

AX_PLUGIN_CLASSES(registerTrackListHeaderView) {
  SafeCategoryBuilder("XQTrackListHeaderViewAccessibility", "XQTrackListHeaderView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value {
                std::string label;
                for (const char* key : {"_artistLabel", "_albumLabel", "_releaseDateLabel"}) {
                  const std::string part = plainText(c.self().safeValueForKey(key).send("accessibilityLabel"));
                  if (!part.empty()) label += localizedStringWithFormat("%@, ", {Value(part)});
                }
                return label;
              })
      .method("accessibilityLanguage", "object()",
              [](Call&) -> Value {
                return AXSafeClassFromString("VLApplication")
                    .send("sharedApplication")
                    .safeValueForKey("_accessibilityContentLanguage");
              })
      .method("_accessibilityChildren", "object()",
              [](Call& c) -> Value {
                const Value& self = c.self();
                Value cached = _accessibilityValueForKey(self, kVLAccessibilityStorageKeyChildren);
                if (!cached.isNil()) return cached;
                cached = makeMutableArray();
                _accessibilitySetRetainedValue(self, cached, kVLAccessibilityStorageKeyChildren);
                Value track = make("XQTrackAccessibilityElement", "initWithAccessibilityContainer:", {self});
                track.send("setAccessibilityLabel:", self.send("accessibilityLabel"));
                track.send("setAccessibilityLanguage:", self.send("accessibilityLanguage"));
                track.send("setAccessibilityFrame:", self.send("accessibilityFrame"));
                cached.send("addObject:", track);
                const Value offer = self.safeValueForKey("_offerButton");
                if (!offer.isNil()) cached.send("addObject:", offer);
                return cached;
              })
      .method("accessibilityElementCount", "int64()",
              [](Call& c) -> Value { return static_cast<int64_t>(children(c.self()).size()); })
      .method("accessibilityElementAtIndex:", "object(int64)",
              [](Call& c) -> Value {
                const std::vector<Value> items = children(c.self());
                const int64_t index = c.arg(0).integerValue();
                return index >= 0 && static_cast<uint64_t>(index) < items.size() ? items[index] : Value();
              })
      .method("indexOfAccessibilityElement:", "int64(object)",
              [](Call& c) -> Value {
                const std::vector<Value> items = children(c.self());
                for (size_t i = 0; i < items.size(); ++i)
                  if (items[i].object() == c.arg(0).object() && !c.arg(0).isNil()) return static_cast<int64_t>(i);
                return vl::kNotFoundIndex;
              })
      // The point is not used: the event's window location is, or (0, 0)
      // for an event without a low-level event.
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)",
              [](Call& c) -> Value {
                const ZRPoint location = vl::VJEventGetLocationInWindow(c.arg(1).safeValueForKey("_vjEvent"));
                const std::vector<Value> items = children(c.self());
                for (auto it = items.rbegin(); it != items.rend(); ++it)
                  if (contains(it->send("accessibilityFrame").rectValue(), location)) return *it;
                return {};
              })
      .method("dealloc", "void()", [](Call& c) -> Value {
        if (!_accessibilityValueForKey(c.self(), kVLAccessibilityStorageKeyChildren).isNil())
          c.self().send("_accessibilityResetContainerElements");
        return c.super();
      });
}

}  // namespace
