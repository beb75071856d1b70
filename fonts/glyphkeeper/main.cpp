// glyphkeeper: the font installation service "com.orvane.Glyphcast.glyphkeeper".
#include "fonts/glyphkeeper/GlyphkeeperServiceDelegate.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/ipc/Listener.h"
#include "platform/system/DaemonUsage.h"

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "glyphkeeper",
    "The font installation service: serves \"com.orvane.Glyphcast.glyphkeeper\".\n",
    ""};
}  // namespace

int main(int argc, char** argv) {
  // A negative status means go on starting; zero or more ends the process with that exit code.
  const int status = platform::system::checkDaemonStart(argc, argv, kUsage, platform::ipc::Listener::runtimeDirectory());
  if (status >= 0) return status;
  // Static storage lets the captureless accept handler name the delegate. The store comes first
  // because the delegate is built on it.
  static platform::prefs::Store prefs(glyphkeeper::kGlyphkeeperPreferencesDomain);
  static glyphkeeper::GlyphkeeperServiceDelegate delegate(prefs);
  auto listener = platform::ipc::Listener::forService(platform::fonts::kGlyphkeeperServiceName);
  if (!listener) return 1;
  listener->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.Glyphcast.glyphkeeper.listener"));
  listener->setAcceptHandler([](const std::shared_ptr<platform::ipc::Connection>& connection) {
    return delegate.shouldAcceptNewConnection(connection);
  });
  {
    // Repairs what a process ended mid-request left behind, before any
    // client is served.
    glyphkeeper::GlyphkeeperClient self;
    // The repair acts as an in-process client that has no signing identity, only full access.
    self.fullAccess = true;
    glyphkeeper::Glyphkeeper(prefs, self).reconcileAtStart();
  }
  // Resumed last: the handler must be set, and the repair done, before a connection can reach the
  // same store and folders.
  listener->resume();
  platform::dispatch::runloop::runForever();
  return 0;
}
