// Chapter list rows: the row's text, the chapter title (numbered from 1) and
// the chapter's start time, composed when the host hands the row out.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The chapter type of the media item's chapters that the list shows.
constexpr int64_t kChapterTypeTitle = 1;

AX_PLUGIN_CLASSES(registerChaptersTableViewController) {
  SafeCategoryBuilder("VideosChaptersTableViewControllerAccessibility", "VideosChaptersTableViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VideosChaptersTableViewController", "tableView: cellForRowAtIndexPath:",
                                         {"object", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("VideosChaptersTableViewController", "item", {"object", nullptr});
        m.validateClassHasClassMethod("VideosFormatters", "localizedChapterTitle:", {"object", "uint64", nullptr});
      })
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        Value cell = c.super();
        const uint64_t row = c.arg(1).safeUnsignedIntegerForKey("row");
        const Value item = __VLAccessibilityCastAsClass("VYMediaItem", c.self().safeValueForKey("item"));
        Value chapter;
        // A host that has no chapter at the row raises; the row then reads 0 seconds.
        AXPerformSafeBlock([&] {
          chapter = __VLAccessibilityCastAsClass("VYMediaChapter",
                                                 item.send("chapterOfType:atIndex:", kChapterTypeTitle, row));
        });
        Value title;
        AXPerformSafeBlock(
            [&] { title = AXSafeClassFromString("VideosFormatters").send("localizedChapterTitle:", row + 1); });
        const std::string time = AXDurationStringForDuration(chapter.safeDoubleForKey("playbackTime"));
        cell.send("setAccessibilityLabel:",
                  __VLAXStringForVariables({cell.safeValueForKey("textLabel").send("accessibilityLabel"), title, time}));
        return cell;
      });
}

}  // namespace
