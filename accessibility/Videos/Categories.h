#pragma once

#include <string>
#include <vector>

namespace videos {

// The video-app categories that both plug-ins install, in installation order.
inline std::vector<std::string> sharedCategories() {
  return {"VideosContentRatingViewAccessibility",
          "VideosDetailHeaderViewAccessibility",
          "VideosDetailViewControllerAccessibility",
          "VideosPlaybackViewControllerAccessibility",
          "VideosPosterCollectionViewCellAccessibility",
          "VideosVLViewAccessibility",
          "VideosTVEpisodeTableViewCellAccessibility",
          "VideosChaptersTableViewControllerAccessibility",
          "VideosTVEpisodesTableViewControllerAccessibility",
          "VideosRelatedStoreItemsCollectionViewControllerAccessibility",
          "VideosVLCollectionViewAccessibility",
          "VideosVLTableViewCellAccessibility",
          "VideosRentalCollectionViewCellAccessibility",
          "VideosExtrasLockupElementViewControllerAccessibility",
          "VideosVLTableViewAccessibility",
          "VideosItemOfferButtonAccessibility"};
}

}  // namespace videos
