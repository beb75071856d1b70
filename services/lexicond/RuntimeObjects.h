#pragma once

#include "services/lexicond/Platform/FrameworkABI.h"

// Platform runtime objects for callers of the exported library. Any thread.

// A new autorelease pool of the platform's base framework, or nullptr when
// the framework or its class is unavailable. Release it with
// ReleaseRuntimeObject on the thread that made it.
LXRuntimeObject* NewAutoReleasePool();

// Releases a runtime object that the caller owns; nullptr does nothing.
void ReleaseRuntimeObject(LXRuntimeObject* object);

// An autorelease pool for a scope; nothing when pools are unavailable.
class ScopedAutoreleasePool {
 public:
  ScopedAutoreleasePool() : fPool(NewAutoReleasePool()) {}
  ~ScopedAutoreleasePool() { ReleaseRuntimeObject(fPool); }
  ScopedAutoreleasePool(const ScopedAutoreleasePool&) = delete;
  ScopedAutoreleasePool& operator=(const ScopedAutoreleasePool&) = delete;

 private:
  LXRuntimeObject* fPool;
};
