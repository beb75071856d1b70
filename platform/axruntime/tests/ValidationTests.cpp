/*
 * Covers ValidationManager, which checks that host classes look as expected and installs safe
 * categories on them. A pass is a set of handlers given to performValidations: the pre-validation
 * handler names the target and decides whether checks run, then come the checks, the
 * post-validation handler and the installation. Each check leaves a record with its target, and
 * the tests read the outcome back from records, failures, passes and the captured log. The rule
 * behind most of them is that a failed or throwing check is reported but does not keep other
 * categories from being installed.
 */
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/ValidationManager.h"
#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace ax;

// Needs a live ScopedRuntime, as it defines the host classes in the current one. FancyListView
// adds nothing of its own, so whatever a check finds on it is inherited.
void defineHost() {
  Runtime::current().defineProtocol("Cellish").required.push_back("tableView:cellForRowAtIndexPath:");
  // Asking for "Cellish" a second time extends the same protocol, which is why the checks find
  // both its required and its optional method.
  Runtime::current().defineProtocol("Cellish").optional.push_back("reload");
  ClassBuilder("ListView")
      .protocol("Cellish")
      .variable("_items", "QNMutableArray")
      .variable("_count", types::kInt64)
      .property("title", "object")
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call&) -> Value { return "cell"; })
      .method("reload", "void()", [](Call&) -> Value { return {}; })
      .classMethod("sharedList", "object()", [](Call&) -> Value { return {}; });
  ClassBuilder("FancyListView", "ListView");
}

// One row of the table below; the expected answer is compared with both the returned value and the
// record.
struct Check {
  const char* name;
  std::function<bool(ValidationManager&)> run;
  bool expected;
};

// In the type lists the first entry is the return type and the rest are the arguments, with
// nullptr as an optional end mark. Blanks inside a selector are ignored. Without a list the method
// is looked up by name alone.
TEST(Validation, EveryCheckFormAnswersAndIsRecorded) {
  ScopedRuntime rt;
  defineHost();
  auto& m = ValidationManager::sharedInstance();
  const std::vector<Check> checks = {
      {"class", [](auto& m) { return m.validateClass("ListView"); }, true},
      {"missing class", [](auto& m) { return m.validateClass("Nowhere"); }, false},
      {"kind", [](auto& m) { return m.validateClassIsKindOfClass("FancyListView", "ListView"); }, true},
      {"wrong kind", [](auto& m) { return m.validateClassIsKindOfClass("ListView", "FancyListView"); }, false},
      {"protocol", [](auto& m) { return m.validateClassConformsToProtocol("FancyListView", "Cellish"); }, true},
      {"method with blanks",
       [](auto& m) { return m.validateClassHasInstanceMethod("ListView", "tableView: cellForRowAtIndexPath:", {"object", "object", "object", nullptr}); },
       true},
      {"inherited method", [](auto& m) { return m.validateClassHasInstanceMethod("FancyListView", "reload", {"void"}); }, true},
      {"wrong signature",
       [](auto& m) { return m.validateClassHasInstanceMethod("ListView", "tableView:cellForRowAtIndexPath:", {"void", "object", "object"}); },
       false},
      {"class method", [](auto& m) { return m.validateClassHasClassMethod("ListView", "sharedList", {"object"}); }, true},
      {"instance method is no class method", [](auto& m) { return m.validateClassHasClassMethod("ListView", "reload"); }, false},
      {"variable of class", [](auto& m) { return m.validateClassHasInstanceVariable("ListView", "_items", "QNMutableArray"); }, true},
      {"variable of a type", [](auto& m) { return m.validateClassHasInstanceVariable("ListView", "_count", "int64"); }, true},
      {"variable of wrong type", [](auto& m) { return m.validateClassHasInstanceVariable("ListView", "_items", "QNArray"); }, false},
      {"property", [](auto& m) { return m.validateClassHasProperty("ListView", "title", "object"); }, true},
      {"property accessors",
       [](auto& m) { return m.validateClassHasProperty("ListView", "title", "title", "setTitle:", "object"); }, true},
      {"wrong getter", [](auto& m) { return m.validateClassHasProperty("ListView", "title", "isTitle", "", "object"); }, false},
      {"required", [](auto& m) { return m.validateProtocolHasRequiredInstanceMethod("Cellish", "tableView: cellForRowAtIndexPath:"); }, true},
      {"optional", [](auto& m) { return m.validateProtocolHasOptionalInstanceMethod("Cellish", "reload"); }, true},
      {"optional is not required", [](auto& m) { return m.validateProtocolHasRequiredInstanceMethod("Cellish", "reload"); }, false},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.name);
    EXPECT_EQ(check.run(m), check.expected);
    ASSERT_FALSE(m.records().empty());
    // The newest record must belong to the check just run, so a check that answered without
    // recording would be caught here, unless the one before had the same result.
    EXPECT_EQ(m.records().back().passed, check.expected);
  }
}

TEST(Validation, FailedChecksAreRecordedAndEveryOtherOverrideStillInstalls) {
  ScopedRuntime rt;
  defineHost();
  platform::log::Capture capture;
  SafeCategoryBuilder("ListViewAccessibility", "ListView")
      .validations([](ValidationManager& m) {
        // These checks run when the category is installed, not when it is built, and their
        // failures carry the category's name as declarer.
        m.validateClassHasInstanceVariable("ListView", "_missing", "QNArray");
        m.validateClassHasInstanceMethod("ListView", "reload", {"void"});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; });
  SafeCategoryBuilder("GhostAccessibility", "GhostView").method("reload", "void()", [](Call&) -> Value { return {}; });

  auto& m = ValidationManager::sharedInstance();
  // The handlers are not passed in the order they run: the second, pre-validation, comes before
  // the first.
  m.performValidations(
      [](ValidationManager& m) {
        m.validateClass("GhostView");
        // Returns true although the check before it fails; the failure is still recorded.
        return true;
      },
      [](ValidationManager& m) {
        m.setValidationTargetName("List AX");
        m.setOverrideProcessName("List");
        m.setDebugBuild(false);
        return AXPerformValidationChecks();
      },
      {},
      [](ValidationManager& m) {
        // The category whose target class does not exist goes first, to show that it does not stop
        // the one after it.
        m.installSafeCategory("GhostAccessibility", true);
        m.installSafeCategory("ListViewAccessibility", true);
        return true;
      });

  EXPECT_TRUE(make("ListView").send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(m.isInstalled("ListViewAccessibility"));
  EXPECT_FALSE(m.isInstalled("GhostAccessibility"));
  const auto failures = m.failures();
  // In the order they happen: the check in the validation handler, the missing target class on
  // installing GhostAccessibility, then _missing from the checks of ListViewAccessibility.
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].check, "class GhostView exists");
  EXPECT_EQ(failures[1].check, "target class GhostView of GhostAccessibility exists");
  EXPECT_EQ(failures[2].declarer, "ListViewAccessibility");
  EXPECT_EQ(failures[2].target, "List AX");
  EXPECT_TRUE(capture.contains("List AX: validation failed: ListView has instance variable _missing"));
  ASSERT_EQ(m.passes().size(), 1u);
  EXPECT_EQ(m.passes()[0].overrideProcessName, "List");
  EXPECT_EQ(m.passes()[0].installed, std::vector<std::string>{"ListViewAccessibility"});
}

TEST(Validation, ChecksAreSkippedWhenPreValidationSaysNoButInstallationRuns) {
  ScopedRuntime rt;
  defineHost();
  bool validationRan = false;
  SafeCategoryBuilder("ListViewAccessibility", "ListView")
      .validations([](ValidationManager& m) { m.validateClass("Nowhere"); })
      .method("reload", "void()", [](Call&) -> Value { return {}; });
  auto& m = ValidationManager::sharedInstance();
  // The assignment both marks that the handler ran and serves as its answer.
  m.performValidations([&](ValidationManager&) { return validationRan = true; },
                       [](ValidationManager&) { return false; }, {},
                       [](ValidationManager& m) { return m.installSafeCategory("ListViewAccessibility", true); });
  EXPECT_FALSE(validationRan);
  // The category's own check for "Nowhere" was skipped too; it would have left a failed record.
  // The pass itself is still counted.
  EXPECT_TRUE(m.records().empty());
  EXPECT_TRUE(m.isInstalled("ListViewAccessibility"));
  EXPECT_EQ(m.performValidationsCount(), 1u);
}

TEST(Validation, ThrowingHandlersAndChecksFailThePassButLeaveTheManagerOutsideIt) {
  ScopedRuntime rt;
  defineHost();
  ClassBuilder("OtherView").method("reload", "void()", [](Call&) -> Value { return {}; });
  SafeCategoryBuilder("ListViewAccessibility", "ListView")
      .validations([](ValidationManager&) { throw 3; })
      .method("title", "object()", [](Call&) -> Value { return "ax"; });
  SafeCategoryBuilder("OtherViewAccessibility", "OtherView")
      .method("reload", "void()", [](Call&) -> Value { return {}; });
  auto& m = ValidationManager::sharedInstance();
  // Builds a pre-validation handler that names the target and lets the checks run. It keeps the
  // bare pointer, so the text must outlive the pass.
  const auto named = [](const char* target) {
    return [target](ValidationManager& m) {
      m.setValidationTargetName(target);
      return true;
    };
  };
  // The name also becomes the target name of the pass, which tells the failures apart at the end.
  struct Case {
    const char* name;
    ValidationManager::Handler validation, post;
  };
  // An empty handler is allowed and simply left out; each row has just one handler that throws.
  const std::vector<Case> cases = {
      {"validation throws a number", [](ValidationManager&) -> bool { throw 7; }, {}},
      {"post-validation throws a standard exception", {}, [](ValidationManager&) -> bool { throw std::logic_error("post"); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    bool answer = true;
    // The exception must stay inside performValidations and turn into a false answer, with the
    // installation handler run all the same.
    EXPECT_NO_THROW(answer = m.performValidations(k.validation, named(k.name), k.post, [](ValidationManager& m) {
      m.installSafeCategory("ListViewAccessibility", true);
      m.installSafeCategory("OtherViewAccessibility", true);
      return true;
    }));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(m.isInstalled("OtherViewAccessibility")) << "the rest of the installation list ran";
  }
  EXPECT_EQ(make("ListView").send("title").stringOr(), "ax") << "a category whose checks throw is still installed";

  // A check sent after the passes lands in a pass of its own.
  const size_t passes = m.passes().size();
  // Without a pass around it, the check opens a new one with an empty target, so the name set by
  // the last pass does not stick to it.
  m.validateClass("ListView");
  ASSERT_EQ(m.passes().size(), passes + 1);
  EXPECT_EQ(m.records().back().target, "");

  std::vector<std::string> failed;
  // Three entries, not four: both rounds ask for ListViewAccessibility, but its throwing checks
  // show up under the first target alone, as it was already installed in the second round. The
  // brackets hold the exception's message where there is one.
  for (const auto& f : m.failures()) failed.push_back(f.target + ": " + f.check);
  EXPECT_EQ(failed, (std::vector<std::string>{
                        "validation throws a number: validation handler ran to its end (a failure of unknown kind)",
                        "validation throws a number: checks of ListViewAccessibility ran to their end (a failure of unknown kind)",
                        "post-validation throws a standard exception: post-validation handler ran to its end (post)",
                    }));
}

// A pass started from a handler of another one (a load-monitor pass run
// while the outer pass validates) is summed up on its own.
TEST(Validation, ANestedPassCountsOnlyItsOwnChecks) {
  ScopedRuntime rt;
  defineHost();
  platform::log::Capture capture;
  auto& m = ValidationManager::sharedInstance();
  const auto named = [](const char* target) {
    return [target](ValidationManager& m) {
      m.setValidationTargetName(target);
      return true;
    };
  };
  const bool outer = m.performValidations(
      [&](ValidationManager& m) {
        m.validateClass("ListView");
        // Starts between the two checks of the outer pass, so the outer target and counts must be
        // taken up again afterwards. Its own answer is dropped here.
        m.performValidations(
            [](ValidationManager& m) {
              m.validateClass("Nowhere");
              m.validateClass("ListView");
              return true;
            },
            named("Inner"), {});
        m.validateClass("FancyListView");
        return true;
      },
      named("Outer"), {});
  EXPECT_TRUE(outer) << "the inner pass's failure is not the outer pass's";
  EXPECT_TRUE(capture.contains("Inner: 2 checks, 1 failed, 0 categories installed"));
  EXPECT_TRUE(capture.contains("Outer: 2 checks, 0 failed, 0 categories installed"));
  // The order is outer, inner, inner, outer. The last record shows that checks after the inner
  // pass go to "Outer" again.
  ASSERT_EQ(m.records().size(), 4u);
  EXPECT_EQ(m.records()[1].target, "Inner");
  EXPECT_EQ(m.records()[3].target, "Outer");
}

TEST(Validation, DelayedInstallationRunsAsItsOwnPassOnTheMainQueue) {
  platform::clock::ScopedManualClock clock;
  ScopedRuntime rt;
  defineHost();
  SafeCategoryBuilder("ListViewAccessibility", "ListView")
      .method("title", "object()", [](Call&) -> Value { return "late"; });
  auto& m = ValidationManager::sharedInstance();
  // Nothing is installed by the call itself: the handler waits on the main queue for 0.5 s, and
  // the two names are those of the later pass.
  m.installSafeCategories([](ValidationManager& m) { return m.installSafeCategory("ListViewAccessibility", true); },
                          0.5, "List Late", "List");
  // No time has passed yet, so this drain must leave the installation waiting.
  MainQueue::shared().runDue();
  EXPECT_FALSE(m.isInstalled("ListViewAccessibility"));
  clock->advance(500'000'000);
  MainQueue::shared().runDue();
  // The category's method takes the place of the getter that the host's title property provides.
  EXPECT_EQ(make("ListView").send("title").stringOr(), "late");
  // One pass in all: scheduling did not open one of its own.
  ASSERT_EQ(m.passes().size(), 1u);
  EXPECT_EQ(m.passes()[0].target, "List Late");
}

}  // namespace
