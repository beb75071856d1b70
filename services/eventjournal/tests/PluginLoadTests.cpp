// The bundle that the expert center loads exports its principal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "services/eventjournal/Tandemor/TDXTypes.h"

TEST(EventjournalBundle, LoadsAndMakesItsPrincipal) {
  // RTLD_NOW resolves undefined functions at load time, so a bundle with a missing one fails here
  // and not at a later call.
  void* bundle = dlopen(EVENTJOURNAL_BUNDLE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(bundle, nullptr) << dlerror();
  using Create = tandemor::TDXFeedbackLogger* (*)();
  auto create = reinterpret_cast<Create>(dlsym(bundle, "EventjournalCreatePrincipal"));
  ASSERT_NE(create, nullptr);
  std::unique_ptr<tandemor::TDXFeedbackLogger> principal(create());
  ASSERT_TRUE(principal);
  tandemor::TDXFeedback feedback;
  feedback.predictedItemsShown = {"a"};
  principal->logForExpert("AppPredictionExpert", feedback, 0, 2);
  // The principal's destructor is code inside the bundle, so it must run before dlclose() can
  // unmap it.
  principal.reset();
  dlclose(bundle);
}
