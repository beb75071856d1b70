#pragma once

#include <functional>
#include <memory>
#include <string>

#include "extensions/gifpicker/Platform/Findsend.h"

// Stand-in of the toolkit's application object: responders, the window, the
// application delegate and the application main. Main thread.
namespace findsend {

class VLResponder {
 public:
  virtual ~VLResponder();
};

class VLWindow {
 public:
  ViewControllerPtr rootViewController;
  bool keyAndVisible = false;
};

class VLApplicationDelegate {
 public:
  virtual ~VLApplicationDelegate();
  virtual bool applicationDidFinishLaunching() { return true; }
  std::shared_ptr<VLWindow> window;
};

// Classes the application main may make, by name (the interface file's
// job on the device): the delegate class and the window's first controller.
void VLRegisterApplicationDelegateClass(const std::string& name,
                                        std::function<std::shared_ptr<VLApplicationDelegate>()> factory);
void VLRegisterInitialViewController(std::function<ViewControllerPtr()> factory);

// Starts the application: makes the delegate of the named class (the
// principal class name, none here, is accepted and not used), a window
// showing the initial view controller, and runs the main run loop for ever.
// Returns 1 at once when the delegate class is unknown. The program's
// arguments come last.
int VLStartApplication(const char* delegateClassName, const char* principalClassName, int argc, char** argv);

}  // namespace findsend
