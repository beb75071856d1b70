#pragma once

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/ValidationManager.h"
#include "platform/clock/Clock.h"
#include "platform/viewloom/Viewloom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <string_view>

// Test support for plug-ins: each test gets a fresh strict runtime with the
// toolkit, a manual clock for the main queue, and the build's bundles
// directory; it declares its fake host classes with ax::ClassBuilder (from
// the plug-in's host-interface table), loads the plug-in through the
// runtime's loader and compares element trees (ElementTree.h).
namespace ax::testkit {

class PluginTest : public ::testing::Test {
 protected:
  PluginTest();
  ~PluginTest() override;

  // Loads "<name>.axbundle" from the build's bundles directory and fails the
  // test when it does not load.
  Value loadBundle(std::string_view name);

  // Moves the manual clock and runs the main-queue blocks that are due.
  void advance(double seconds);
  void runMainQueue() { MainQueue::shared().runDue(); }

  ValidationManager& manager() { return ValidationManager::sharedInstance(); }
  vl::AccessibilityEvents& events() { return vl::AccessibilityEvents::shared(); }

  // An instance of a (fake host) class, initialized, with instance variables set.
  static Value hostObject(std::string_view className,
                          std::initializer_list<std::pair<const char*, Value>> variables = {});

  // The folder of a test's source file, given as __FILE__: an absolute path,
  // also when the compiler recorded the file relative to the build folder.
  static std::filesystem::path sourceFolder(std::string_view file);

  // A localized string of a loaded bundle's table, for expectations.
  std::string text(std::string_view bundleIdentifier, std::string_view key,
                   std::string_view table = "Accessibility");

  platform::clock::ScopedManualClock fClock;
  ScopedRuntime fRuntime;
};

}  // namespace ax::testkit
