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
  ClassBuilder("VideosContentRatingWrapperView", "VLView").ivar("_ratingText", "QNString");

  ClassBuilder("VideosDetailHeaderView", "VLView")
      .ivar("_playButton", "VLButton")
      .method("playButton", "object()", [](Call& c) -> Value {
        if (c.selfObject()->ivar("_playButton").isNil()) {
          Value button = vl::makeView("VLButton", makeRect(0, 0, 44, 44));
          c.selfObject()->setIvar("_playButton", button);
          c.self().send("addSubview:", button);
        }
        return c.selfObject()->ivar("_playButton");
      });

  // The detail page: its scroll view, artwork and header; updating the
  // insets applies _nextInset and, as the app does, resets the offset.
  ClassBuilder("VideosDetailViewController", "VLViewController")
      .ivar("_artworkView", "VLImageView")
      .ivar("_headerContainmentView", "VLView")
      .ivar("_childContentScrollView", "VLScrollView")
      .ivar("_shouldFloatHeader", enc::kBool)
      .ivar("_nextInset", enc::kInsets)
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        const Value view = c.selfObject()->ivar("_view");
        Value scroll = vl::makeView("VLCollectionView", makeRect(0, 0, 320, 480));
        Value header = vl::makeView("VLView", makeRect(0, 0, 320, 200));
        Value artwork = vl::makeView("VLImageView", makeRect(10, 10, 100, 150));
        vl::addSubview(view, scroll);
        vl::addSubview(scroll, header);
        vl::addSubview(header, artwork);
        c.selfObject()->setIvar("_childContentScrollView", scroll);
        c.selfObject()->setIvar("_headerContainmentView", header);
        c.selfObject()->setIvar("_artworkView", artwork);
        return {};
      })
      .method("artworkView", "object()", [](Call& c) -> Value { return c.selfObject()->ivar("_artworkView"); })
      .method("_updateContentInsets", "void()", [](Call& c) -> Value {
        const Value scroll = c.selfObject()->ivar("_childContentScrollView");
        const VLEdgeInsets inset = c.selfObject()->ivar("_nextInset").insetsValue();
        scroll.send("setContentInset:", inset);
        scroll.send("setContentOffset:", ZRPoint{0, -inset.top});
        return {};
      })
      .method("shouldFloatHeader", "bool()", [](Call& c) -> Value { return c.selfObject()->ivar("_shouldFloatHeader"); })
      .method("childContentScrollView", "object()",
              [](Call& c) -> Value { return c.selfObject()->ivar("_childContentScrollView"); })
      .method("headerContainmentView", "object()",
              [](Call& c) -> Value { return c.selfObject()->ivar("_headerContainmentView"); });

  // The player: the overlay hides when asked and allowed, shows on a tap
  // while hidden; the idle timer asks to hide it.
  ClassBuilder("VideosPlaybackOverlayView", "VLView");
  ClassBuilder("VideosPlaybackViewController", "VLViewController")
      .ivar("_overlayView", "VideosPlaybackOverlayView")
      .ivar("_overlayViewVisible", enc::kBool)
      .ivar("_hostAllowsHide", enc::kBool)
      .ivar("_idleHandled", enc::kInt64)
      .ivar("_cancelledWith", enc::kSelector)
      .ivar("_cancelFails", enc::kBool)
      .method("_canHideOverlayView", "bool()", [](Call& c) -> Value { return c.selfObject()->ivar("_hostAllowsHide"); })
      .method("_hideOverlayViewWithCompletionBlock:", "void(block)", [](Call& c) -> Value {
        if (c.self().send("_canHideOverlayView").boolValue()) c.selfObject()->setIvar("_overlayViewVisible", false);
        invokeBlock(c.arg(0));
        return {};
      })
      .method("_showOverlayViewQuickHide:", "void(bool)", [](Call& c) -> Value {
        c.selfObject()->setIvar("_overlayViewVisible", true);
        return {};
      })
      .method("_handleSingleTap:", "void(object)", [](Call& c) -> Value {
        if (c.selfObject()->ivar("_overlayViewVisible").boolValue())
          c.self().send("_hideOverlayViewWithCompletionBlock:", Value());
        else
          c.self().send("_showOverlayViewQuickHide:", false);
        return {};
      })
      .method("_overlayIdleTimerFired:", "void(object)", [](Call& c) -> Value {
        c.selfObject()->setIvar("_idleHandled", c.selfObject()->ivar("_idleHandled").integerValue() + 1);
        c.self().send("_hideOverlayViewWithCompletionBlock:", Value());
        return {};
      })
      .method("_cancelOverlayIdleTimer:", "void(selector)", [](Call& c) -> Value {
        if (c.selfObject()->ivar("_cancelFails").boolValue()) throw Exception("timer already gone");
        c.selfObject()->setIvar("_cancelledWith", c.arg(0));
        return {};
      });

  ClassBuilder("VideosExtrasConstrainedArtworkContainerView", "VLView");
  ClassBuilder("VideosExtrasLockupElementViewController", "VLViewController")
      .ivar("_artworkContainerView", "VideosExtrasConstrainedArtworkContainerView")
      .ivar("_titleLabel", "VLLabel");

  ClassBuilder("VideosItemOfferButton", "VLButton")
      .property("image", "object")
      .property("title", "object")
      .property("progressType", enc::kInt64)
      .property("progress", enc::kDouble);

  // Library cells and lists.
  ClassBuilder("VideosCollectionViewController", "VLViewController");
  ClassBuilder("VideosArtworkView", "VLImageView").property("placeholderTitle", "object");
  ClassBuilder("VideosPosterCollectionViewCell", "VLCollectionViewCell")
      .property("titleLabel", "VLLabel")
      .property("subtitleLabel", "VLLabel")
      .property("editingButton", "VLButton")
      .property("showCloudIcon", enc::kBool)
      .property("artworkView", "VideosArtworkView")
      .property("badgeCount", enc::kUInt64);
  ClassBuilder("VideosRentalCollectionViewCell", "VideosPosterCollectionViewCell").property("titleLabel", "VLLabel");
  ClassBuilder("VideosTVEpisodeTableViewCell", "VLTableViewCell").ivar("_playedState", enc::kInt64);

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

  ClassBuilder("VYMediaChapter").property("playbackTime", enc::kDouble);
  ClassBuilder("VYMediaItem")
      .property("chapters", "QNArray")
      .method("chapterOfType:atIndex:", "object(int64, uint64)", [](Call& c) -> Value {
        return c.self().send("chapters").send("objectAtIndex:", c.arg(1));
      });
  // A library entity: a dictionary of properties and its duration.
  ClassBuilder("VYMediaEntity")
      .property("properties", "QNDictionary")
      .property("playbackDuration", enc::kDouble)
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
