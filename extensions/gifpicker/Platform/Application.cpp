/*
 * Starts the application from factories registered beforehand. Registration stores a delegate
 * factory under a class name and one factory for the first controller, both guarded by gMutex.
 * VLStartApplication copies them out, queues the launch sequence on the main queue and then enters
 * the run loop, so registration has to come before that call.
 */
#include "extensions/gifpicker/Platform/Application.h"

#include <map>
#include <mutex>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"

namespace findsend {

VLResponder::~VLResponder() = default;
VLApplicationDelegate::~VLApplicationDelegate() = default;

namespace {
std::mutex gMutex;
// Built on first use and never freed, so registering from another file's static initialiser works
// whatever the initialisation order.
std::map<std::string, std::function<std::shared_ptr<VLApplicationDelegate>()>>& delegateClasses() {
  static auto* classes = new std::map<std::string, std::function<std::shared_ptr<VLApplicationDelegate>()>>;
  return *classes;
}
std::function<ViewControllerPtr()>& initialController() {
  static auto* factory = new std::function<ViewControllerPtr()>;
  return *factory;
}
}  // namespace

// A second registration under the same name replaces the first.
void VLRegisterApplicationDelegateClass(const std::string& name,
                                        std::function<std::shared_ptr<VLApplicationDelegate>()> factory) {
  std::lock_guard lock(gMutex);
  delegateClasses()[name] = std::move(factory);
}

void VLRegisterInitialViewController(std::function<ViewControllerPtr()> factory) {
  std::lock_guard lock(gMutex);
  initialController() = std::move(factory);
}

int VLStartApplication(const char* delegateClassName, const char*, int, char**) {
  std::function<std::shared_ptr<VLApplicationDelegate>()> makeDelegate;
  std::function<ViewControllerPtr()> makeController;
  {
    std::lock_guard lock(gMutex);
    // A null name is looked up as an empty one, because a std::string can't be built from a null
    // pointer.
    auto it = delegateClasses().find(delegateClassName ? delegateClassName : "");
    if (it == delegateClasses().end()) return 1;
    makeDelegate = it->second;
    makeController = initialController();
  }
  static std::shared_ptr<VLApplicationDelegate> delegate;  // the application keeps its delegate
  // The factories run here, after gMutex is released, so one that registers something itself
  // doesn't deadlock.
  platform::dispatch::Queue::main().async([makeDelegate, makeController] {
    delegate = makeDelegate();
    delegate->window = std::make_shared<VLWindow>();
    if (makeController) {
      auto controller = makeController();
      controller->awakeFromNib();
      delegate->window->rootViewController = controller;
      controller->viewDidLoad();
    }
    delegate->applicationDidFinishLaunching();
    delegate->window->keyAndVisible = true;
    // Read again from the window, since the delegate may have changed the root controller while
    // launching.
    if (auto controller = delegate->window->rootViewController) {
      controller->viewWillAppear(false);
      controller->viewDidAppear(false);
    }
  });
  platform::dispatch::runloop::runForever();
  return 0;
}

}  // namespace findsend
