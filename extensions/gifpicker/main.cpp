// The image-search host app: the application main with AppDelegate.
#include "extensions/gifpicker/AppDelegate.h"
#include "extensions/gifpicker/FindsendController.h"
#include "platform/dispatch/Queue.h"

int main(int argc, char** argv) {
  findsend::VLRegisterApplicationDelegateClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });
  // The interface file's part: the window shows the image search.
  findsend::VLRegisterInitialViewController([] {
    return std::make_shared<FindsendAppViewController>(findsend::MainScheduler::platformMain(),
                                                       "com.orvane.ovessa.farscope.gifpickerhost");
  });
  return findsend::VLApplicationMain(argc, argv, nullptr, "AppDelegate");
}
