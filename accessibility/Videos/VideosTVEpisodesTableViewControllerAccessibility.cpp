// Episode list rows: the row's text, the episode title and the duration,
// composed when the host configures the row.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The media library's property key for the episode number.
constexpr const char* VYMediaItemPropertyEpisodeNumber = "VYMediaItemPropertyEpisodeNumber";

AX_PLUGIN_CLASSES(registerTVEpisodesTableViewController) {
  SafeCategoryBuilder("VideosTVEpisodesTableViewControllerAccessibility", "VideosTVEpisodesTableViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VideosTVEpisodesTableViewController",
                                         "configureCell: atIndexPath: withEntity: invalidationContext:",
                                         {"void", "object", "object", "object", "object", nullptr});
        m.validateClass("VideosFormatters");
        m.validateClassHasClassMethod("VideosFormatters", "localizedEpisodeTitle:", {"object", "uint64", nullptr});
      })
      .method("configureCell:atIndexPath:withEntity:invalidationContext:", "void(object, object, object, object)", [](Call& c) -> Value {
        c.super();
        const Value& cell = c.arg(0);
        const Value& entity = c.arg(2);
        const uint64_t number = entity.send("objectForKeyedSubscript:", VYMediaItemPropertyEpisodeNumber).unsignedValue();
        Value title;
        AXPerformSafeBlock(
            [&] { title = AXSafeClassFromString("VideosFormatters").send("localizedEpisodeTitle:", number); });
        const std::string duration = AXDurationStringForDuration(entity.safeDoubleForKey("playbackDuration"));
        cell.send("setAccessibilityLabel:",
                  __VLAXStringForVariables(
                      {cell.safeValueForKey("textLabel").send("accessibilityLabel"), title, duration}));
        return {};
      });
}

}  // namespace
