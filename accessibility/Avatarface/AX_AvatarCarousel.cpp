// AX_AvatarCarousel: one adjustable element in place of the avatar
// carousel. Index 0 is the "add" position, index n the n-th record of the
// avatar controller's loadRecords. The index starts at the item closest to
// the centre and then follows only the element's own moves. Holds its
// messages controller weakly. Main thread.
#include "accessibility/Avatarface/Avatarface.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Only the address of this constant matters: it names the stored integer, so reads and writes must
// go through this same variable.
const char kCurrentIndexKey = 0;

// Scroll directions of accessibilityScroll:.
constexpr int64_t kScrollRight = 1;
constexpr int64_t kScrollLeft = 2;

// The property is weak, so this is nil once the controller has gone. Callers read it again each
// time instead of keeping the result.
Value controllerOf(const Value& carousel) { return carousel.send("messagesController"); }

int64_t currentIndex(const Value& carousel) { return __VLAccessibilityGetAssociatedInteger(carousel, &kCurrentIndexKey); }

void setCurrentIndex(const Value& carousel, int64_t index) {
  __VLAccessibilitySetAssociatedInteger(carousel, &kCurrentIndexKey, index);
}

// Moves by one position and answers whether it moved. The index is written only after the host
// call has returned, so an exception leaves both the index and the answer as they were. With three
// records, a forward move from 3 gives target 4, which is over the record count, and the answer is
// false.
bool scrollCarousel(const Value& carousel, bool forward) {
  const int64_t target = currentIndex(carousel) + (forward ? 1 : -1);
  // Stepping back from the add position gives -1, which ends here before any host call, so the
  // carousel does not wrap.
  if (target < 0) return false;
  const Value avatars = carousel.send("_axContainerAvatarController");
  bool moved = false;
  AXPerformSafeBlock([&] {
    // The add position has no record to display, so it is reached by scrolling. This branch also
    // does not depend on loadRecords.
    if (target == 0) {
      avatars.send("scrollToViewAtIndex:animated:", uint64_t{0}, true);
      setCurrentIndex(carousel, 0);
      moved = true;
      return;
    }
    const std::vector<Value> records = arrayItems(avatars.send("loadRecords"));
    // The target is at least 1 here, so the cast cannot wrap. A target equal to the count is the
    // last record and is allowed.
    if (static_cast<uint64_t>(target) > records.size()) return;
    // Positions run one ahead of the vector: target 1 shows records[0].
    avatars.send("displayAvatarForRecord:animated:", records[static_cast<size_t>(target - 1)], false);
    setCurrentIndex(carousel, target);
    moved = true;
  });
  return moved;
}

// Joins the avatar's description and the visible banner text, such as "Owl, Move closer".
Value carouselValue(const Value& carousel) {
  // Tested before the controller is read, so the add position still has a value after the weakly
  // held controller has gone.
  if (currentIndex(carousel) < 1) return avatarface::localized("reefdot.add");
  const Value controller = controllerOf(carousel);
  // While expanded, the choice is made in the grid, so its selected record is described instead of
  // the one the carousel displays.
  const Value record = carousel.send("_axMessagesControllerIsExpanded").boolValue()
                           ? controller.safeValueForKey("_puppetCollectionViewController").safeValueForKey("selectedRecord")
                           : carousel.send("_axContainerAvatarController").safeValueForKey("displayedRecord");
  const Value banner = controller.safeVLViewForKey("_userInfoView");
  // A banner can be faded out and still hold its text, so alpha decides whether the text counts. A
  // nil text adds nothing to the value.
  const Value bannerText = banner.safeZRFloatForKey("alpha") > 0.0 ? banner.safeStringForKey("text") : Value();
  return __VLAXStringForVariables({avatarface::avatarDescription(record), bannerText});
}

AX_PLUGIN_CLASSES(registerAvatarCarousel) {
  ClassBuilder("AX_AvatarCarousel", "VLAccessibilityElement")
      .weakProperty("messagesController", "MessagesViewController")
      .method("initWithMessagesController:accessibilityContainer:", "object(object, object)",
              [](Call& c) -> Value {
                const Value self = c.self().send("initWithAccessibilityContainer:", c.arg(1));
                // Must come before the index lookup below, which reaches the avatar controller
                // through messagesController.
                self.send("setMessagesController:", c.arg(0));
                // If the host throws while finding the centre item, the element is still returned.
                AXPerformSafeBlock([&] {
                  const Value centre = self.send("_axContainerAvatarController").send("indexPathForItemClosestToCenter");
                  // The row is used as the index without a shift, because row 0 is the add
                  // position: row 2 gives index 2, the second record.
                  setCurrentIndex(self, centre.send("row").integerValue());
                });
                return self;
              })
      .method("_axCurrentIndex", "int64()", [](Call& c) -> Value { return currentIndex(c.self()); })
      .method("_setAXCurrentIndex:", "void(int64)",
              [](Call& c) -> Value {
                setCurrentIndex(c.self(), c.arg(0).integerValue());
                return {};
              })
      .method("_axContainerAvatarController", "object()",
              [](Call& c) -> Value {
                // Looked up on each call, so a replaced avatar controller is picked up without any
                // update here.
                return controllerOf(c.self()).safeValueForKeyPath("_avatarListController.multiAvatarController");
              })
      .method("_axMessagesControllerIsExpanded", "bool()",
              [](Call& c) -> Value {
                return controllerOf(c.self()).safeUnsignedIntegerForKey("presentationStyle") ==
                       avatarface::kExpandedPresentationStyle;
              })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value {
                const uint64_t state = controllerOf(c.self()).safeUnsignedIntegerForKey("_VLState");
                // In states 1 and 4 the carousel is not offered as an element; any other state
                // leaves it reachable.
                return state != 1 && state != 4;
              })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return avatarface::localized("reefdot.carousel"); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value { return carouselValue(c.self()); })
      .method("accessibilityHint", "object()",
              [](Call& c) -> Value {
                // Session states other than 0 and 4 give no hint.
                switch (controllerOf(c.self()).safeUnsignedIntegerForKey("_arSessionState")) {
                  case 0: return avatarface::localized("emoji.puppet.hint");
                  case 4: return avatarface::localized("face.tracking.paused.hint");
                  default: return {};
                }
              })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value {
                // The inherited traits are kept and the adjustable bit is added to them, except
                // while expanded, when the grid does the choosing.
                uint64_t traits = c.super().unsignedValue();
                if (!c.self().send("_axMessagesControllerIsExpanded").boolValue())
                  traits |= vl::VLAccessibilityTraitAdjustable;
                return traits;
              })
      .method("_accessibilityScrollCarousel:", "bool(bool)",
              [](Call& c) -> Value { return scrollCarousel(c.self(), c.arg(0).boolValue()); })
      .method("accessibilityIncrement", "void()",
              [](Call& c) -> Value {
                // The answer is dropped because the increment action returns nothing; at the last
                // record this does nothing.
                c.self().send("_accessibilityScrollCarousel:", true);
                return {};
              })
      .method("accessibilityDecrement", "void()",
              [](Call& c) -> Value {
                c.self().send("_accessibilityScrollCarousel:", false);
                return {};
              })
      .method("accessibilityScroll:", "bool(int64)",
              [](Call& c) -> Value {
                const int64_t direction = c.arg(0).integerValue();
                // A left scroll goes forward, as an increment does: from index 1 it leads to 2.
                // Directions other than left and right go to the superclass.
                if (direction == kScrollLeft) return c.self().send("_accessibilityScrollCarousel:", true);
                if (direction == kScrollRight) return c.self().send("_accessibilityScrollCarousel:", false);
                return c.super();
              })
      .method("accessibilityFrameInContainerSpace", "struct ZRRect()",
              [](Call& c) -> Value { return c.self().send("accessibilityContainer").safeZRRectForKey("frame"); })
      .method("_accessibilitySupportsActivateAction", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
