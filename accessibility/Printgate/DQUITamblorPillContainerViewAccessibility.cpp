// The face scan's ring of pills as one element: the scan it belongs to, the
// directions still to fill, progress in eighths with a haptic tap, and a
// repeating 4.0 s nudge toward the next direction that asks the user to
// re-centre after three reminders. Main thread; the nudge timer is a QNTimer
// on the main run loop that holds the ring until it is stopped.
#include "accessibility/Printgate/Printgate.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/SystemUI.h"
#include "platform/viewloom/Viewloom.h"

#include <cmath>

namespace {

using namespace ax;
using printgate::localized;
using printgate::localizedFormat;

// These constants serve through their addresses as keys for the state attached to a ring. Their
// values are all zero and mean nothing, but each must remain a separate object.
const char kControllerShell = 0;
const char kUnfilledDirections = 0;
const char kSpokenDirections = 0;
const char kFeedbackGenerator = 0;
const char kNudgeTimer = 0;
const char kNudgeDirection = 0;
const char kNudgeCount = 0;

constexpr double kNudgeSeconds = 4.0;
// Half the width of one section, as eight sections of pi/4 make the circle. Added to an angle
// before the section lookup, it centres each section on its direction instead of starting it
// there.
constexpr double kEighthTurn = 0.39269908169872414;  // pi/8
constexpr double kFullTurn = 6.283185307179586;      // 2 pi

// One compass point of the ring: its angle in radians, the text that names it and the text that
// tells the user to look there.
struct Direction {
  double angle;
  const char* labelKey;
  const char* lookKey;
};

// Entry i lies at i times pi/4, counter-clockwise from the right, so a section number doubles as
// an index: section 2 is pi/2, "up". The order also decides which unfilled direction is named and
// nudged first.
constexpr Direction kDirections[8] = {
    {0, "tamblor.direction.right", "tamblor.direction.look.right"},
    {0.7853981633974483, "tamblor.direction.up.right", "tamblor.direction.look.up.right"},
    {1.5707963267948966, "tamblor.direction.up", "tamblor.direction.look.up"},
    {2.356194490192345, "tamblor.direction.up.left", "tamblor.direction.look.up.left"},
    {3.141592653589793, "tamblor.direction.left", "tamblor.direction.look.left"},
    {3.9269908169872414, "tamblor.direction.down.left", "tamblor.direction.look.down.left"},
    {4.71238898038469, "tamblor.direction.down", "tamblor.direction.look.down"},
    {5.497787143782138, "tamblor.direction.down.right", "tamblor.direction.look.down.right"},
};

// Exact comparison of doubles works because directions are passed around as copies of the table's
// own angles. An angle computed in another way may miss its entry and give null, as does a value
// that isn't a number.
const Direction* directionFor(const Value& direction) {
  if (!direction.isNumber()) return nullptr;
  for (const Direction& d : kDirections)
    if (d.angle == direction.doubleValue()) return &d;
  return nullptr;
}

Value lookText(const Value& direction) {
  const Direction* d = directionFor(direction);
  return d ? localized(d->lookKey) : Value();
}

bool contains(const Value& array, const Value& item) {
  for (const Value& v : arrayItems(array))
    if (v.isEqual(item)) return true;
  return false;
}

int32_t ringState(const Value& ring) { return ring.safeIntForKey("state"); }

// The stored timer stays associated after it is invalidated; startNudgeTimer replaces it. With no
// timer stored, the message goes to nil.
void stopNudgeTimer(const Value& ring) {
  __VLAccessibilityGetAssociatedObject(ring, &kNudgeTimer).send("invalidate");
}

void startNudgeTimer(const Value& ring) {
  // Stopping the old timer first keeps a single one running. Otherwise each progress step would
  // add another timer and the nudges would multiply.
  stopNudgeTimer(ring);
  const Value timer = AXSafeClassFromString("QNTimer").send(
      "scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:", kNudgeSeconds, ring,
      Value::selector("_axProvideNudge"), Value(), true);
  __VLAccessibilitySetAssociatedObject(ring, &kNudgeTimer, timer);
}

// Forgetting the direction along with the count makes the next nudge start at the plain wording.
void clearNudge(const Value& ring) {
  __VLAccessibilitySetAssociatedObject(ring, &kNudgeDirection, Value());
  __VLAccessibilitySetAssociatedInteger(ring, &kNudgeCount, 0);
}

// A view is in a window when its topmost ancestor is one.
bool inWindow(const Value& view) {
  const Value window = view.send("window");
  return !window.isNil() && window.isKindOfClass("VLWindow");
}

AX_PLUGIN_CLASSES(registerPillContainerView) {
  SafeCategoryBuilder("DQUITamblorPillContainerViewAccessibility", "DQUITamblorPillContainerView")
      .validations([](ValidationManager& m) {
        const char* ring = "DQUITamblorPillContainerView";
        m.validateClass("DQUITamblorPillView");
        m.validateClass("DQUITamblorEnrollController");
        m.validateClassHasInstanceVariable(ring, "_pillViews", "QNMutableArray");
        m.validateClassHasInstanceVariable(ring, "_numberOfVisiblePillViews", "int64");
        m.validateClassHasInstanceVariable("DQUITamblorEnrollViewController", "_state", "int32");
        m.validateClassHasInstanceVariable("DQUITamblorEnrollViewController", "_substate", "int32");
        m.validateClassHasInstanceMethod(ring, "state", {"int32", nullptr});
        m.validateClassHasInstanceMethod("DQUITamblorPillView", "state", {"uint64", nullptr});
        m.validateClassHasInstanceMethod(ring, "_indexForPillAtAngle:", {"int64", "double", nullptr});
        m.validateClassHasInstanceMethod(ring, "fillPillsAroundAngle:", {"bool", "double", nullptr});
        m.validateClassHasInstanceMethod(ring, "animateToState:completion:", {"void", "int32", "block", nullptr});
        m.validateClassHasInstanceMethod("VLView", "didMoveToWindow", {"void", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        // The ring is an element only from state 5 to 8: 5 and 7 are the two scans in progress, 6
        // and 8 their completed states.
        const int32_t state = ringState(c.self());
        return state >= 5 && state <= 8;
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        switch (ringState(c.self())) {
          case 5:
          case 6: return localized("tamblor.scan.first");
          case 7:
          case 8: return localized("tamblor.scan.second");
          default: return c.super();
        }
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        // Completion is decided by the ring's state alone, before the list of directions is
        // consulted. Otherwise the value is the look text for the first unfilled direction, or nil
        // when none is left.
        const int32_t state = ringState(c.self());
        if (state == 6 || state == 8) return localized("tamblor.scan.completed");
        const std::vector<Value> unfilled = arrayItems(c.self().send("_accessibilityUnfilledDirections"));
        return unfilled.empty() ? Value() : lookText(unfilled.front());
      })
      .method("_accessibilityScrollStatus", "object()", [](Call& c) -> Value {
        const std::vector<Value> unfilled = arrayItems(c.self().send("_accessibilityUnfilledDirections"));
        // With nothing left to fill, the inherited status is returned unchanged.
        if (unfilled.empty()) return c.super();
        std::vector<Value> parts{localized("tamblor.direction.incomplete")};
        for (const Value& d : unfilled)
          if (const Direction* direction = directionFor(d)) parts.push_back(localized(direction->labelKey));
        // The inherited status comes last, after the introduction and the names of the missing
        // directions in table order.
        parts.push_back(c.super());
        return __VLAXStringForVariables(parts);
      })
      .method("fillPillsAroundAngle:", "bool(double)", [](Call& c) -> Value {
        // The host fills the pills first. Only a true result leads to speech, so a pass over pills
        // that were already filled stays silent.
        const Value result = c.super();
        if (result.boolValue() && vl::VLAccessibilityIsReadwellRunning())
          c.self().send("_axSpeakProgressAroundAngle:", c.arg(0));
        return result;
      })
      .method("animateToState:completion:", "void(int32, block)", [](Call& c) -> Value {
        // The ring changes state before the timer and lists are adjusted. Starting a scan starts
        // the nudges, completing one ends them.
        c.super();
        if (!vl::VLAccessibilityIsReadwellRunning()) return {};
        const Value ring = c.self();
        switch (c.arg(0).integerValue()) {
          case 5:
          case 7: startNudgeTimer(ring); break;
          case 6:
            stopNudgeTimer(ring);
            // The second scan must count from one eighth again. The spoken list becomes empty,
            // while the unfilled list becomes nil, which makes the next reader rebuild it from the
            // pills.
            __VLAccessibilitySetAssociatedObject(ring, &kSpokenDirections, makeMutableArray());
            __VLAccessibilitySetAssociatedObject(ring, &kUnfilledDirections, Value());
            clearNudge(ring);
            break;
          case 8: stopNudgeTimer(ring); break;
          default: break;
        }
        return {};
      })
      .method("didMoveToWindow", "void()", [](Call& c) -> Value {
        c.super();
        // A ring that has left its window must not go on speaking, and a running timer would keep
        // it alive. Entering a window changes nothing here: the timer starts with a state change
        // or with progress.
        if (!inWindow(c.self())) {
          stopNudgeTimer(c.self());
          __VLAccessibilitySetAssociatedObject(c.self(), &kNudgeTimer, Value());
        }
        return {};
      })
      .method("_accessibilitySetTamblorEnrollViewController:", "void(object)", [](Call& c) -> Value {
        // An object of another class becomes nil here, and the early return then leaves any
        // controller stored before in place.
        const Value controller = __VLAccessibilitySafeClass("DQUITamblorEnrollViewController", c.arg(0));
        if (controller.isNil()) return {};
        // The shell refers to the controller weakly. The controller reaches this ring through its
        // enrolment view, so a strong reference back would keep both alive.
        Value shell = make("AXTamblorWeakObjectShell");
        shell.send("setWeakObjectReference:", controller);
        __VLAccessibilitySetAssociatedObject(c.self(), &kControllerShell, shell);
        return {};
      })
      .method("_axTamblorEnrollControllerShell", "object()",
              [](Call& c) -> Value { return __VLAccessibilityGetAssociatedObject(c.self(), &kControllerShell); })
      .method("_axAnglesToCheck", "object()", [](Call&) -> Value {
        std::vector<Value> angles;
        for (const Direction& d : kDirections) angles.emplace_back(d.angle);
        return makeArray(std::move(angles));
      })
      // The section (0 to 7) of the ring that the angle falls in; -1 when the
      // host's lookup fails.
      .method("_axSectionForAngle:", "int64(double)", [](Call& c) -> Value {
        int64_t section = -1;
        const Value ring = c.self();
        const double angle = c.arg(0).doubleValue();
        // A host lookup that fails inside the block leaves section at -1, which
        // _axDirectionForSection: turns into nil.
        AXPerformSafeBlock([&] {
          const int64_t index = ring.send("_indexForPillAtAngle:", angle).integerValue();
          const float visible = static_cast<float>(ring.safeIntegerForKey("_numberOfVisiblePillViews"));
          // Pills per section, rounded up: 16 visible pills give 2, so pill 15 falls in section 7.
          // No visible pills give 0, and the next line then answers section 0 instead of dividing
          // by zero.
          const auto per = static_cast<int64_t>(std::ceil(visible * 0.125f));
          section = per == 0 ? 0 : index / per;
        });
        return section;
      })
      .method("_axDirectionForSection:", "object(int64)", [](Call& c) -> Value {
        const int64_t section = c.arg(0).integerValue();
        // Rejects the -1 of a failed lookup and anything past the table, so the index below stays
        // within its eight entries.
        if (section < 0 || section >= 8) return {};
        return kDirections[section].angle;
      })
      .method("_accessibilityUnfilledDirections", "object()", [](Call& c) -> Value {
        const Value ring = c.self();
        Value unfilled = __VLAccessibilityGetAssociatedObject(ring, &kUnfilledDirections);
        // The list is built from the pills once and then kept up to date by
        // _axSpeakProgressAroundAngle:, which removes directions from this same array. An empty
        // list is not nil, so it is not rebuilt either.
        if (!unfilled.isNil()) return unfilled;
        unfilled = makeMutableArray();
        const Value pillClass = AXSafeClassFromString("DQUITamblorPillView");
        for (const Direction& d : kDirections) {
          // Each direction has its own safe block, so a failed lookup drops that direction and the
          // others are still examined. The return inside leaves only the block.
          AXPerformSafeBlock([&] {
            const int64_t index = ring.send("_indexForPillAtAngle:", d.angle).integerValue();
            const std::vector<Value> pills =
                arrayItems(__VLAccessibilityCastAsClass("QNMutableArray", ring.safeValueForKey("_pillViews")));
            if (index < 0 || index >= static_cast<int64_t>(pills.size())) return;
            // A direction counts as unfilled by the one pill found at its exact angle, when that
            // pill is in state 2; its neighbours are not looked at.
            const Value& pill = pills[static_cast<size_t>(index)];
            if (!pillClass.isNil() && pill.isKindOfClass("DQUITamblorPillView") &&
                pill.safeUnsignedIntegerForKey("state") == 2)
              unfilled.send("addObject:", d.angle);
          });
        }
        __VLAccessibilitySetAssociatedObject(ring, &kUnfilledDirections, unfilled);
        return unfilled;
      })
      .method("_axSpeakProgressAroundAngle:", "void(double)", [](Call& c) -> Value {
        const Value ring = c.self();
        // An angle of -0.5 becomes about -0.107 after the half-section shift and 6.176 after the
        // full turn. With 16 pills that is pill 15, so section 7, down right.
        double angle = c.arg(0).doubleValue() + kEighthTurn;
        if (angle < 0) angle += kFullTurn;
        const Value direction = ring.send("_axDirectionForSection:", ring.send("_axSectionForAngle:", angle));
        if (direction.isNil()) return {};
        Value spoken = __VLAccessibilityGetAssociatedObject(ring, &kSpokenDirections);
        // Each direction is reported once per scan. This check comes before any change, so a
        // repeat gives no speech, no tap and no timer restart.
        if (contains(spoken, direction)) return {};
        // The removal changes the cached array in place, so the value, the scroll status and the
        // nudges move on to the next direction.
        ring.send("_accessibilityUnfilledDirections").send("removeObject:", direction);
        // Nothing is stored before the first progress. The new array must be attached to the ring,
        // or the next call would begin at one eighth again.
        if (spoken.isNil()) {
          spoken = makeMutableArray();
          __VLAccessibilitySetAssociatedObject(ring, &kSpokenDirections, spoken);
        }
        spoken.send("addObject:", direction);
        // Progress counts directions spoken, not pills filled: three directions make 0.375.
        const double progress = static_cast<double>(arrayItems(spoken).size()) * 0.125;
        vl::VLAccessibilitySpeak(
            localizedFormat("tamblor.progress.percent", AXFormatFloatWithPercentage(static_cast<float>(progress), 0)));
        // The generator is created at the first progress and then reused for the ring's lifetime.
        Value generator = __VLAccessibilityGetAssociatedObject(ring, &kFeedbackGenerator);
        if (generator.isNil()) {
          generator = make("VLImpactFeedbackGenerator", "initWithStyle:", {int64_t{0}});
          __VLAccessibilitySetAssociatedObject(ring, &kFeedbackGenerator, generator);
        }
        generator.send("impactOccurred");
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification,
                                            vl::kAXAnnouncementTypeProgressMadeSound);
        startNudgeTimer(ring);  // no nudge follows progress in less than 4.0 s
        return {};
      })
      .method("_axProvideNudge", "void()", [](Call& c) -> Value {
        const Value ring = c.self();
        const Value controller =
            __VLAccessibilityGetAssociatedObject(ring, &kControllerShell).safeValueForKey("weakObjectReference");
        const int32_t state = controller.safeIntForKey("_state");
        // A nudge needs a live controller, a scan in progress and sub-state 0. Otherwise this tick
        // is skipped while the timer keeps repeating, so nudges resume without a restart.
        if (controller.isNil() || (state != 5 && state != 7) || controller.safeIntForKey("_substate") != 0) return {};
        const std::vector<Value> unfilled = arrayItems(ring.send("_accessibilityUnfilledDirections"));
        // The timer ends itself once every direction is filled, as no further tick could have
        // anything to say.
        if (unfilled.empty()) {
          stopNudgeTimer(ring);
          clearNudge(ring);
          return {};
        }
        const Value direction = unfilled.front();
        // A new target starts a new count, so reminders about one direction never bring the
        // re-centre wording early for the next.
        if (!direction.isEqual(__VLAccessibilityGetAssociatedObject(ring, &kNudgeDirection))) {
          __VLAccessibilitySetAssociatedObject(ring, &kNudgeDirection, direction);
          __VLAccessibilitySetAssociatedInteger(ring, &kNudgeCount, 0);
        }
        const int64_t count = __VLAccessibilityGetAssociatedInteger(ring, &kNudgeCount);
        const Value look = lookText(direction);
        // The count is read before it is raised: nudges one to three see 0, 1 and 2 and speak the
        // plain look text, the fourth sees 3 and asks to re-centre, as do later ones.
        vl::VLAccessibilitySpeakIfNotSpeaking(count >= 3 ? localizedFormat("tamblor.direction.recenter", look) : look);
        __VLAccessibilitySetAssociatedInteger(ring, &kNudgeCount, count + 1);
        return {};
      });
}

}  // namespace
