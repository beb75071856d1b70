// glyphd: the font daemon, service "com.orvane.glyphd".
#include "fonts/glyphd/GlyphcastDaemon.h"

int main() {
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
