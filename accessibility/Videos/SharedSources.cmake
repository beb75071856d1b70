# The video-app categories, one source for the videos plug-in and the TV
# plug-in (which builds all but the content-rating wrapper category).
set(VIDEOS_SHARED_DIR ${CMAKE_SOURCE_DIR}/accessibility/Videos)
set(VIDEOS_SHARED_SOURCES
  ${VIDEOS_SHARED_DIR}/Localized.cpp
  ${VIDEOS_SHARED_DIR}/DetailPage.cpp
  ${VIDEOS_SHARED_DIR}/VideosContentRatingViewAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosDetailHeaderViewAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosDetailViewControllerAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosPlaybackViewControllerAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosPosterCollectionViewCellAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosVLViewAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosTVEpisodeTableViewCellAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosChaptersTableViewControllerAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosTVEpisodesTableViewControllerAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosRelatedStoreItemsCollectionViewControllerAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosVLCollectionViewAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosVLTableViewCellAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosRentalCollectionViewCellAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosExtrasLockupElementViewControllerAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosVLTableViewAccessibility.cpp
  ${VIDEOS_SHARED_DIR}/VideosItemOfferButtonAccessibility.cpp)
