// glyphd: the font daemon, service "com.orvane.glyphd".
#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/Platform/BackgroundActivity.h"
#include "platform/root/Root.h"

int main() {
  // The schedule of the daemon's background activities.
  glyphd::activities::Scheduler::shared().setLaunchConfiguration(glyphd::activities::Scheduler::launchConfigurationFromFile(
      platform::rootPath("/etc/lumaro/launch/com.orvane.glyphd.activities.json").string()));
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
