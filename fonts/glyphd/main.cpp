// glyphd: the font daemon, service "com.orvane.glyphd".
#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/Platform/BackgroundActivity.h"
#include "platform/ipc/Listener.h"
#include "platform/root/Root.h"
#include "platform/system/DaemonUsage.h"

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "glyphd",
    "The font daemon: serves \"com.orvane.glyphd\" (font access, assets, profile fonts).\n",
    ""};
}  // namespace

int main(int argc, char** argv) {
  const int status = platform::system::checkDaemonStart(argc, argv, kUsage, platform::ipc::Listener::runtimeDirectory());
  if (status >= 0) return status;
  // The schedule of the daemon's background activities: the launch
  // configuration's, else once a day.
  platform::Dictionary schedule = glyphd::activities::Scheduler::launchConfigurationFromFile(
      platform::rootPath("/etc/lumaro/launch/com.orvane.glyphd.activities.json").string());
  for (const char* name : {glyphd::kCheckAssetUpdateActivity, glyphd::kSubscriptionSupportActivity})
    if (!schedule.contains(name)) schedule.set(name, platform::Value(platform::Dictionary{{"Interval", platform::Value(86400)}}));
  glyphd::activities::Scheduler::shared().setLaunchConfiguration(std::move(schedule));
  auto daemon = glyphd::GlyphcastDaemon::sharedDaemon();
  if (!daemon->setupForZyphlinkService()) return 1;
  daemon->setupForScheduledFontDeletion();
  daemon->setupForDistributedNotifications();
  daemon->setupForAssetNotifications();
  daemon->setupForMonitoringFontAssets();
  daemon->setupForProfileFonts();
  daemon->setup();
  daemon->run();
}
