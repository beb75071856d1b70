// A film's credits: the director and starring labels are headers, set when
// the view is made. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerCreditsView) {
  SafeCategoryBuilder("OvessaMoviesMovieCreditsViewAccessibility", "OvessaMoviesMovieCreditsView")
      .validations([](ValidationManager& m) {
        // The names of these two instance variables must follow the keys read in the initializer
        // below.
        m.validateClassHasInstanceVariable("OvessaMoviesMovieCreditsView", "_directorLabel", "VLLabel");
        m.validateClassHasInstanceVariable("OvessaMoviesMovieCreditsView", "_starringLabel", "VLLabel");
        m.validateClassHasInstanceMethod("OvessaMoviesMovieCreditsView", "initWithFrame: movieDetailSnippet:",
                                         {"object", "struct ZRRect", "object", nullptr});
      })
      .method("initWithFrame:movieDetailSnippet:", "object(struct ZRRect, object)", [](Call& c) -> Value {
        // Super has to run first, because it makes the view and its labels; the view it returns is
        // the one to work on and to hand back.
        const Value view = c.super();
        // This sets the label's whole trait value to header. It is done once per view, so a label
        // the host put in later would not be marked.
        view.safeValueForKey("_directorLabel").send("setAccessibilityTraits:", vl::VLAccessibilityTraitHeader);
        view.safeValueForKey("_starringLabel").send("setAccessibilityTraits:", vl::VLAccessibilityTraitHeader);
        return view;
      });
}

}  // namespace
