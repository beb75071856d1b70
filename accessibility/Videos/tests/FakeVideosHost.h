#pragma once

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Object.h"
#include "platform/axruntime/Safe.h"
#include "platform/viewloom/Viewloom.h"

// A small video app: the host classes that the video-app categories name,
// with the members of their host interface and just enough behaviour to
// drive them (the player's overlay, the detail page's insets, the lists'
// rows). Shared by the tests of the videos and the TV plug-ins. Declare it
// before loading the bundle.
namespace videostest {

using namespace ax;

inline void declareVideosHost() {
  ClassBuilder("VideosContentRatingView", "VLView").property("text", "object");
  ClassBuilder("VideosContentRatingWrapperView", "VLView").variable("_ratingText", "QNString");

  ClassBuilder("VideosDetailHeaderView", "VLView")
      .variable("_playButton", "VLButton")
      .method("playButton", "object()", [](Call& c) -> Value {
        if (c.selfObject()->variable("_playButton").isNil()) {
          Value button = vl::makeView("VLButton", makeRect(0, 0, 44, 44));
          c.selfObject()->setVariable("_playButton", button);
          c.self().send("addSubview:", button);
        }
        return c.selfObject()->variable("_playButton");
      });

  // The detail page: its scroll view, artwork and header; updating the
  // insets applies _nextInset and, as the app does, resets the offset.
  ClassBuilder("VideosDetailViewController", "VLViewController")
      .variable("_artworkView", "VLImageView")
      .variable("_headerContainmentView", "VLView")
      .variable("_childContentScrollView", "VLScrollView")
      .variable("_shouldFloatHeader", types::kBool)
      .variable("_nextInset", types::kInsets)
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        const Value view = c.selfObject()->variable("_view");
        Value scroll = vl::makeView("VLCollectionView", makeRect(0, 0, 320, 480));
        Value header = vl::makeView("VLView", makeRect(0, 0, 320, 200));
        Value artwork = vl::makeView("VLImageView", makeRect(10, 10, 100, 150));
        vl::addSubview(view, scroll);
        vl::addSubview(scroll, header);
        vl::addSubview(header, artwork);
        c.selfObject()->setVariable("_childContentScrollView", scroll);
        c.selfObject()->setVariable("_headerContainmentView", header);
        c.selfObject()->setVariable("_artworkView", artwork);
        return {};
      })
      .method("artworkView", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_artworkView"); })
      .method("_updateContentInsets", "void()", [](Call& c) -> Value {
        const Value scroll = c.selfObject()->variable("_childContentScrollView");
        const VLEdgeInsets inset = c.selfObject()->variable("_nextInset").insetsValue();
        scroll.send("setContentInset:", inset);
        scroll.send("setContentOffset:", ZRPoint{0, -inset.top});
        return {};
      })
      .method("shouldFloatHeader", "bool()", [](Call& c) -> Value { return c.selfObject()->variable("_shouldFloatHeader"); })
      .method("childContentScrollView", "object()",
              [](Call& c) -> Value { return c.selfObject()->variable("_childContentScrollView"); })
      .method("headerContainmentView", "object()",
              [](Call& c) -> Value { return c.selfObject()->variable("_headerContainmentView"); });

  // The player: the overlay hides when asked and allowed, shows on a tap
  // while hidden; the idle timer asks to hide it.
  ClassBuilder("VideosPlaybackOverlayView", "VLView");
  ClassBuilder("VideosPlaybackViewController", "VLViewController")
      .variable("_overlayView", "VideosPlaybackOverlayView")
      .variable("_overlayViewVisible", types::kBool)
      .variable("_hostAllowsHide", types::kBool)
      .variable("_idleHandled", types::kInt64)
      .variable("_cancelledWith", types::kSelector)
      .variable("_cancelFails", types::kBool)
      .method("_canHideOverlayView", "bool()", [](Call& c) -> Value { return c.selfObject()->variable("_hostAllowsHide"); })
      .method("_hideOverlayViewWithCompletionBlock:", "void(block)", [](Call& c) -> Value {
        if (c.self().send("_canHideOverlayView").boolValue()) c.selfObject()->setVariable("_overlayViewVisible", false);
        invokeBlock(c.arg(0));
        return {};
      })
      .method("_showOverlayViewQuickHide:", "void(bool)", [](Call& c) -> Value {
        c.selfObject()->setVariable("_overlayViewVisible", true);
        return {};
      })
      .method("_handleSingleTap:", "void(object)", [](Call& c) -> Value {
        if (c.selfObject()->variable("_overlayViewVisible").boolValue())
          c.self().send("_hideOverlayViewWithCompletionBlock:", Value());
        else
          c.self().send("_showOverlayViewQuickHide:", false);
        return {};
      })
      .method("_overlayIdleTimerFired:", "void(object)", [](Call& c) -> Value {
        c.selfObject()->setVariable("_idleHandled", c.selfObject()->variable("_idleHandled").integerValue() + 1);
        c.self().send("_hideOverlayViewWithCompletionBlock:", Value());
        return {};
      })
      .method("_cancelOverlayIdleTimer:", "void(selector)", [](Call& c) -> Value {
        if (c.selfObject()->variable("_cancelFails").boolValue()) throw Exception("timer already gone");
        c.selfObject()->setVariable("_cancelledWith", c.arg(0));
        return {};
      });

  ClassBuilder("VideosExtrasConstrainedArtworkContainerView", "VLView");
  ClassBuilder("VideosExtrasLockupElementViewController", "VLViewController")
      .variable("_artworkContainerView", "VideosExtrasConstrainedArtworkContainerView")
      .variable("_titleLabel", "VLLabel");

  ClassBuilder("VideosItemOfferButton", "VLButton")
      .property("image", "object")
      .property("title", "object")
      .property("progressType", types::kInt64)
      .property("progress", types::kDouble);

  // Library cells and lists.
  ClassBuilder("VideosCollectionViewController", "VLViewController");
  ClassBuilder("VideosArtworkView", "VLImageView").property("placeholderTitle", "object");
  ClassBuilder("VideosPosterCollectionViewCell", "VLCollectionViewCell")
      .property("titleLabel", "VLLabel")
      .property("subtitleLabel", "VLLabel")
      .property("editingButton", "VLButton")
      .property("showCloudIcon", types::kBool)
      .property("artworkView", "VideosArtworkView")
      .property("badgeCount", types::kUInt64);
  ClassBuilder("VideosRentalCollectionViewCell", "VideosPosterCollectionViewCell").property("titleLabel", "VLLabel");
  ClassBuilder("VideosTVEpisodeTableViewCell", "VLTableViewCell").variable("_playedState", types::kInt64);

  // Titles by number; the number 99 makes the formatter raise.
  auto numbered = [](const char* word) {
    return [word](Call& c) -> Value {
      if (c.arg(0).unsignedValue() == 99) throw Exception("no title for that number");
      return std::string(word) + " " + std::to_string(c.arg(0).unsignedValue());
    };
  };
  ClassBuilder("VideosFormatters")
      .classMethod("localizedChapterTitle:", "object(uint64)", numbered("Chapter"))
      .classMethod("localizedEpisodeTitle:", "object(uint64)", numbered("Episode"));

  ClassBuilder("VYMediaChapter").property("playbackTime", types::kDouble);
  ClassBuilder("VYMediaItem")
      .property("chapters", "QNArray")
      .method("chapterOfType:atIndex:", "object(int64, uint64)", [](Call& c) -> Value {
        return c.self().send("chapters").send("objectAtIndex:", c.arg(1));
      });
  // A library entity: a dictionary of properties and its duration.
  ClassBuilder("VYMediaEntity")
      .property("properties", "QNDictionary")
      .property("playbackDuration", types::kDouble)
      .method("objectForKeyedSubscript:", "object(object)",
              [](Call& c) -> Value { return c.self().send("properties").send("objectForKey:", c.arg(0)); });

  // Rows carry the list's own text.
  ClassBuilder("VideosChaptersTableViewController", "VLTableViewController")
      .property("item", "object")
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        Value cell = make("VLTableViewCell");
        cell.send("textLabel").send("setText:", "Row " + std::to_string(c.arg(1).send("row").integerValue()));
        return cell;
      });
  ClassBuilder("VideosTVEpisodesTableViewController", "VLTableViewController")
      .method("configureCell:atIndexPath:withEntity:invalidationContext:", "void(object, object, object, object)", [](Call& c) -> Value {
        c.arg(0).send("textLabel").send("setText:", c.arg(2).send("properties").send("objectForKey:", "title"));
        return {};
      });

  ClassBuilder("RWLookupItem").property("artistName", "object");
  ClassBuilder("VideosRelatedStoreItemsCollectionViewController", "VLViewController")
      .property("relatedItems", "object")
      .method("collectionView:cellForItemAtIndexPath:", "object(object, object)",
              [](Call&) -> Value { return vl::makeView("VideosPosterCollectionViewCell", makeRect(0, 0, 100, 150)); })
      .method("_createCollectionView", "object()",
              [](Call&) -> Value { return vl::makeView("VLCollectionView", makeRect(0, 0, 320, 200)); });
}

inline Value indexPath(int64_t row) {
  return AXSafeClassFromString("QNIndexPath").send("indexPathForRow:inSection:", row, 0);
}

inline Value label(std::string_view text) {
  Value l = vl::makeView("VLLabel", makeRect(0, 0, 100, 20));
  l.send("setText:", text);
  return l;
}

}  // namespace videostest
