#pragma once

#include <memory>
#include <optional>
#include <string>

#include "extensions/streamsheet/Platform/Capturio.h"
#include "extensions/streamsheet/Platform/Toolkit.h"

// The share-sheet activity that runs one broadcast extension, the marker
// item that lets it perform, and the item source of the host app. Immutable
// after construction, except the item source's properties (set before the
// sheet is built).

// The share sheet's activity that runs an app extension.
class VLApplicationExtensionActivity : public streamsheet::VLActivity {
 public:
  explicit VLApplicationExtensionActivity(streamsheet::ExtensionPtr extension) : fExtension(std::move(extension)) {}
  const streamsheet::ExtensionPtr& applicationExtension() const { return fExtension; }

 private:
  streamsheet::ExtensionPtr fExtension;
};

class GXStreamingActivity final : public VLApplicationExtensionActivity {
 public:
  using VLApplicationExtensionActivity::VLApplicationExtensionActivity;
  std::string activityType() const override;
  std::string activityTitle() const override;
  std::shared_ptr<streamsheet::VLImage> activityImage() const override;
  int64_t activityCategory() const override { return 1; }  // share
  bool canPerformWithActivityItems(const std::vector<streamsheet::ObjectPtr>& items) const override;
};

// A marker in an activity-item list; no state.
class GXStreamingActivityKey final : public streamsheet::QNObject {};

class GXUIActivityItem final : public streamsheet::QNObject {
 public:
  std::optional<std::string> appName;
  std::optional<std::string> overrideShareMessage;
  std::optional<std::string> shareText;
  std::shared_ptr<streamsheet::VLImage> appIcon;
  std::optional<std::string> videoURL;
  std::optional<std::string> itemURL;
  // Placeholder and item for any activity type: the video URL.
  std::optional<std::string> activityViewControllerPlaceholderItem() const { return videoURL; }
  std::optional<std::string> itemForActivityType(const std::string&) const { return videoURL; }
};
