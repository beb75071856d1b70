// The image-search host app: the application main with AppDelegate.
#include "extensions/gifpicker/AppDelegate.h"
#include "extensions/gifpicker/FindsendController.h"
#include "platform/dispatch/Queue.h"
#include "platform/root/Root.h"
#include "platform/system/DaemonUsage.h"

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "gifpickerhost",
    "The image-search host app: shows the image search in its window.\n",
    ""};
}  // namespace

int main(int argc, char** argv) {
  // The app listens nowhere, but keeps its preferences under the root: the
  // runtime folder tells a device from a forgotten LUMARO_ROOT, as for the
  // daemons.
  const int status =
      platform::system::checkDaemonStart(argc, argv, kUsage, platform::rootPath("/var/run/lumaro/ipc"));
  if (status >= 0) return status;
  findsend::VLRegisterApplicationDelegateClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });
  // The interface file's part: the window shows the image search.
  findsend::VLRegisterInitialViewController([] {
    return std::make_shared<FindsendAppViewController>(findsend::MainScheduler::platformMain(),
                                                       "com.orvane.ovessa.farscope.gifpickerhost");
  });
  return findsend::VLStartApplication("AppDelegate", nullptr, argc, argv);
}
