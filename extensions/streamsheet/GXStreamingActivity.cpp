/*
 * Answers the share sheet's questions about one broadcast extension by asking that extension
 * afresh on each call, and lets the activity perform when the items include a
 * GXStreamingActivityKey.
 */
#include "extensions/streamsheet/GXStreamingActivity.h"

std::string GXStreamingActivity::activityType() const { return applicationExtension()->identifier(); }

std::string GXStreamingActivity::activityTitle() const {
  // Holds the returned dictionary by value, because name points into it.
  auto info = applicationExtension()->infoDictionary();
  const auto* name = info.find(streamsheet::kZBBundleDisplayNameKey);
  return name ? name->stringValue() : std::string();
}

std::shared_ptr<streamsheet::VLImage> GXStreamingActivity::activityImage() const {
  auto icons = applicationExtension()->icons();
  return icons.empty() ? nullptr : icons.front();
}

bool GXStreamingActivity::canPerformWithActivityItems(const std::vector<streamsheet::ObjectPtr>& items) const {
  for (const auto& item : items)
    if (std::dynamic_pointer_cast<GXStreamingActivityKey>(item)) return true;
  return false;
}
