// The legacy now-playing screen: the flip-side button says whether it shows
// a playlist's tracks, and the back button is labelled. Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/log/Log.h"

namespace {

using namespace ax;

// Labels the two navigation bar buttons when the screen is created and again whenever
// accessibility information is loaded. Both paths send the _ax selectors, which pass the
// controller to the plain functions here. The flip-side wording depends on the shared player's
// current query: a predicate on the playlist's persistent ID selects the playlist text, and its
// absence the plain text. With no query the button keeps the label it has.
void labelFlipsideButton(const Value& screen) {
  Value player;
  AXPerformSafeBlock([&] { player = AXSafeClassFromString("MusicAVPlayer").send("sharedAVPlayer"); });
  const Value query = player.safeValueForKey("currentMediaQuery");
  if (query.isNil()) return;
  // A query of another class is logged as a fault, but the labelling below still goes ahead.
  if (!query.isKindOfClass("VYMediaQuery"))
    platform::log::handle("com.orvane.accessibility", "AXAssert")
        .fault("Unexpected class for current media query %{public}s", query.description().c_str());
  Value predicate;
  // The predicate starts out nil, so if this block does not assign it, the plain wording is
  // chosen.
  AXPerformSafeBlock([&] { predicate = query.send("predicateForProperty:", songpane::VYMediaPlaylistPropertyPersistentID); });
  screen.safeValueForKey("navigationItem")
      .safeValueForKey("rightBarButtonItem")
      .send("setAccessibilityLabel:", songpane::music(predicate.isNil() ? "button.flipside.text"
                                                                        : "button.flipside.text.with.playlist"));
}

// This label needs nothing from the player, so unlike the flip-side one it is sent even when there
// is no current query.
void annotateBackButton(const Value& screen) {
  screen.safeValueForKey("navigationItem")
      .safeValueForKey("leftBarButtonItem")
      .send("setAccessibilityLabel:", songpane::music("back.button"));
}

AX_PLUGIN_CLASSES(registerLegacyNowPlaying) {
  SafeCategoryBuilder("MusicLegacyNowPlayingViewControllerAccessibility", "MusicLegacyNowPlayingViewController")
      .validations([](ValidationManager& m) {
        m.validateClass("MusicAVPlayer");
        m.validateClassIsKindOfClass("MusicAVPlayer", "VYAVController");
        m.validateClassHasClassMethod("MusicAVPlayer", "sharedAVPlayer", {"object", nullptr});
        m.validateClassHasInstanceMethod("VYAVController", "currentMediaQuery", {"object", nullptr});
      })
      .method("initWithNibName:bundle:", "object(object, object)", [](Call& c) -> Value {
        const Value screen = c.super();
        // A nil result from the initializer goes straight back to the caller, before either label
        // is attempted.
        if (screen.isNil()) return screen;
        screen.send("_axLabelFlipsideButton");
        screen.send("_axAnnotateBackButton");
        return screen;
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        // super loads first, so the two labels set afterwards are the ones that remain.
        c.super();
        c.self().send("_axLabelFlipsideButton");
        c.self().send("_axAnnotateBackButton");
        return {};
      })
      .method("_axLabelFlipsideButton", "void()", [](Call& c) -> Value {
        labelFlipsideButton(c.self());
        return {};
      })
      .method("_axAnnotateBackButton", "void()", [](Call& c) -> Value {
        annotateBackButton(c.self());
        return {};
      });
}

}  // namespace
