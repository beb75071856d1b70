#pragma once

#include <memory>

#include "extensions/gifpicker/Platform/Application.h"

// The host app's delegate: holds the window, nothing else. Main thread.
class AppDelegate final : public findsend::VLResponder, public findsend::VLApplicationDelegate {};

// The app's plain view controller; no behaviour of its own.
class ViewController final : public findsend::VLViewController {
 public:
  ViewController() : VLViewController("ViewController") {}
  void viewDidLoad() override { VLViewController::viewDidLoad(); }
};
