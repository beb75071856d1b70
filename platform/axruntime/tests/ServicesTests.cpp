/*
 * Exercises the runtime's shared services: timers and the main queue, joining and formatting,
 * notifications, bundles with their string tables, load handlers and the information loader. Each
 * test opens its own ScopedRuntime and defines the classes it needs there with ClassBuilder,
 * mostly with lambdas that count calls in local variables. Where time matters, a ScopedManualClock
 * is made before the runtime; time then passes through clock->advance, and due blocks run when the
 * test calls runDue, so both steps are needed, in that order. Tests change LocaleSettings without
 * putting them back, and the next one counts on starting from the defaults again.
 */
#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Strings.h"
#include "platform/axruntime/Timer.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace {

using namespace ax;

TEST(Services, TimerReplacesAPendingBlockAndRunsOnTheVirtualClock) {
  platform::clock::ScopedManualClock clock;
  ScopedRuntime rt;
  auto timer = AXDispatchTimer::initWithTargetSerialQueue(MainQueue::shared());
  std::vector<std::string> fired;
  timer->afterDelay(1.0, [&] { fired.push_back("first"); });
  // Arming the timer again drops the block still pending, so from here the one due time is 2.0 s.
  timer->afterDelay(2.0, [&] { fired.push_back("second"); });
  // 1.5 s lies past the first delay and short of the second, so a surviving first block would show
  // up as a count of 1 from runDue.
  clock->advance(1'500'000'000);
  EXPECT_EQ(MainQueue::shared().runDue(), 0u) << "the first block was replaced";
  clock->advance(500'000'000);
  MainQueue::shared().runDue();
  EXPECT_EQ(fired, std::vector<std::string>{"second"});
  EXPECT_FALSE(timer->isPending());

  // A cancelled block must not run even when its time has passed; the list keeps the single entry
  // from before.
  timer->afterDelay(1.0, [&] { fired.push_back("cancelled"); });
  timer->cancel();
  clock->advance(2'000'000'000);
  MainQueue::shared().runDue();
  EXPECT_EQ(fired.size(), 1u);

  // Main-queue blocks run in order; delayed ones when due.
  AXPerformBlockOnMainThreadAfterDelay(0.25, [&] { fired.push_back("delayed"); });
  // Posted after the delayed block yet run before it, because that one is not due until 0.25 s
  // have passed. The clock has not moved since, so the wait reported below is still the full
  // 250,000,000 ns.
  AXPerformBlockAsynchronouslyOnMainThread([&] { fired.push_back("async"); });
  MainQueue::shared().runDue();
  EXPECT_EQ(fired.back(), "async");
  EXPECT_EQ(MainQueue::shared().nanosecondsToNext(), 250'000'000);
  clock->advance(250'000'000);
  MainQueue::shared().runDue();
  EXPECT_EQ(fired.back(), "delayed");
}

// A target whose tick counts its firings.
Value ticker(int& fired) {
  // The method holds a reference to the caller's counter, so "tick" must not be sent once that
  // counter has gone out of scope.
  ClassBuilder("Ticker").method("tick", "void()", [&fired](Call&) -> Value {
    ++fired;
    return {};
  });
  return make("Ticker");
}

TEST(Services, ARepeatingTimerDrainedLateFiresOnceAndCountsAgainFromThen) {
  platform::clock::ScopedManualClock clock;
  ScopedRuntime rt;
  int fired = 0;
  Value timer = Value(QNTimer::scheduled(1.0, ticker(fired), "tick", Value(), true));
  // The argument is a step in milliseconds from the present time, not a time on the clock.
  const auto at = [&](uint64_t ms) {
    clock->advance(ms * 1'000'000);
    MainQueue::shared().runDue();
  };
  at(1000);
  EXPECT_EQ(fired, 1);
  at(1100);  // a little late: the next firing stays on the grid, at 3.0 s
  EXPECT_EQ(fired, 2);
  // This reaches 3.0 s exactly. Had the timer counted from the late firing at 2.1 s, it would be
  // due at 3.1 s and stay silent here.
  at(900);
  EXPECT_EQ(fired, 3);
  at(3500);  // drained 3.5 intervals late, at 6.5 s: one firing, not three
  EXPECT_EQ(fired, 4);
  at(900);
  EXPECT_EQ(fired, 4) << "the next firing is an interval after the late one";
  at(100);
  EXPECT_EQ(fired, 5);
  timer.send("invalidate");
}

// An action slower than its timer's interval (it moves the clock on, as a
// real clock moves while it runs): one drain fires the timer once, however
// late it then is; a zero interval likewise.
TEST(Services, OneDrainFiresARepeatingTimerAtMostOnce) {
  // One ordinary interval of 1 ms, then zero and a negative one, which leave no gap at all between
  // firings.
  for (const double interval : {0.001, 0.0, -1.0}) {
    SCOPED_TRACE(interval);
    platform::clock::ScopedManualClock clock;
    ScopedRuntime rt;
    int fired = 0;
    ClassBuilder("Slow").method("tick:", "void(object)", [&](Call& c) -> Value {
      // Moves the clock by three of the 1 ms intervals, so the timer is due again by the time its
      // action returns.
      clock->advance(3'000'000);
      if (++fired > 10) c.arg(0).send("invalidate");  // ends a drain that would not end
      return {};
    });
    Value timer = Value(QNTimer::scheduled(interval, make("Slow"), "tick:", Value(), true));
    clock->advance(1'000'000);
    EXPECT_EQ(MainQueue::shared().runDue(), 1u);
    EXPECT_EQ(fired, 1);
    // The clock is not advanced here: the 3 ms spent inside the action have already made the next
    // firing due.
    MainQueue::shared().runDue();
    EXPECT_EQ(fired, 2);
    timer.send("invalidate");
  }
}

// Delays beyond the 64-bit nanosecond range wait for ever; no delay, a
// negative one or NaN runs at once.
TEST(Services, DelaysAreConvertedWithinRange) {
  // The limits in play are about 9.22e9 s for a signed 64-bit count of nanoseconds and 1.845e10 s
  // for an unsigned one. So 1.8e10 s fits the unsigned range alone, while 2e10 s fits neither;
  // both must count as waiting for ever.
  const struct {
    double seconds;
    bool runsAtOnce;
  } cases[] = {
      {1e300, false}, {2e10, false}, {std::numeric_limits<double>::infinity(), false}, {1.8e10, false},
      {0, true},      {-5, true},   {std::numeric_limits<double>::quiet_NaN(), true},  {-1e300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    platform::clock::ScopedManualClock clock;
    ScopedRuntime rt;
    int ran = 0;
    AXPerformBlockOnMainThreadAfterDelay(c.seconds, [&] { ++ran; });
    clock->advance(86'400'000'000'000);  // a day
    MainQueue::shared().runDue();
    EXPECT_EQ(ran, c.runsAtOnce ? 1 : 0);
    if (!c.runsAtOnce) {
      // A huge delay has to come out as a positive wait; one that wrapped round could turn
      // negative or fall due early.
      EXPECT_GT(MainQueue::shared().nanosecondsToNext(), 0);
    }
  }
  platform::clock::ScopedManualClock clock;
  ScopedRuntime rt;
  int fired = 0;
  // The same conversion for a repeating timer: it does not fire within the day, yet it stays valid
  // until invalidated.
  Value timer = Value(QNTimer::scheduled(1e300, ticker(fired), "tick", Value(), true));
  clock->advance(86'400'000'000'000);
  MainQueue::shared().runDue();
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(timer.send("isValid").boolValue());
  timer.send("invalidate");
}

TEST(Services, JoinerSkipsEmptyPartsAndAsksObjectsForTheirLabel) {
  ScopedRuntime rt;
  ClassBuilder("Labelled").method("accessibilityLabel", "object()", [](Call&) -> Value { return "from view"; });
  // Naming a class is enough to define it. Its objects have no label to give, so the joiner leaves
  // them out together with their separator.
  ClassBuilder("Silent");
  EXPECT_EQ(__VLAXStringForVariables({"a", Value(), "", "b"}).stringOr(), "a, b");
  // With nothing left to join the answer is nil, not an empty string.
  EXPECT_TRUE(__VLAXStringForVariables({Value(), ""}).isNil());
  EXPECT_EQ(__VLAXStringForVariables({make("Labelled"), make("Silent"), "c"}).stringOr(), "from view, c");

  auto time = AXAttributedString::make("10:30");
  time->setAttribute(kAXSpeechTokenTime, true);
  // One attributed part is enough to make the whole result attributed.
  Value joined = __VLAXStringForVariables({"Alarm", Value(time)});
  auto attributed = joined.as<AXAttributedString>();
  ASSERT_TRUE(attributed);
  EXPECT_EQ(attributed->string(), "Alarm, 10:30");
  ASSERT_EQ(attributed->runs().size(), 1u);
  // The part's run must move with its text: "Alarm, " takes 7 characters, so the 5 characters of
  // "10:30" start at 7.
  EXPECT_EQ(attributed->runs()[0].range, (QNRange{7, 5}));
}

TEST(Services, FormattersFollowTheLocale) {
  ScopedRuntime rt;
  EXPECT_EQ(AXFormatInteger(12345), "12,345");
  EXPECT_EQ(AXFormatFloatWithPercentage(0.5f, 0), "50%");
  EXPECT_EQ(AXSpellOutNumber(1200), "one thousand two hundred");
  EXPECT_EQ(AXSpellOutNumber(-3), "minus three");
  // Reading a number from text skips leading blanks, takes the longest numeric start and ignores
  // the rest. -42.7 is cut to -42, "1,234" ends at the comma and gives 1, and text without a
  // number gives 0.
  EXPECT_EQ(Value(" -42.7 units").send("integerValue").integerValue(), -42);
  EXPECT_EQ(Value("1,234").send("longLongValue").integerValue(), 1);
  EXPECT_FLOAT_EQ(Value("3.5e2").send("floatValue").floatValue(), 350.0f);
  EXPECT_EQ(Value("none").send("doubleValue").doubleValue(), 0.0);
  EXPECT_EQ(AXFormatFloatWithPercentage(9.5f, 0), "950%");
  // 3903 is 3600 + 5 * 60 + 3. A negative duration, as in the next check, counts as zero.
  EXPECT_EQ(VLAXTimeStringForDuration(3903), "1 hour, 5 minutes, 3 seconds");
  EXPECT_EQ(VLAXTimeStringForDuration(-4), "0 seconds");
  EXPECT_EQ(AXDurationStringForDuration(65), "1 minute, 5 seconds");
  LocaleSettings::shared().locale = "de_DE";
  EXPECT_EQ(AXFormatInteger(12345), "12.345");
  // The decimal sign stays a point under de_DE, unlike the grouping sign above. 1.25 is exact in
  // binary, so one decimal is a tie, which goes to the even digit: 1.2.
  EXPECT_EQ(localizedStringWithFormat("Page %@ of %d (%.1f)", {"2", 9, 1.25}), "Page 2 of 9 (1.2)");
  EXPECT_EQ(localizedStringWithFormat("%2$@ %1$@", {"a", "b"}), "b a");
}

TEST(Services, DatesFormatInTheGivenTimeZone) {
  ScopedRuntime rt;
  // Dates count seconds from 2001-01-01 00:00 UTC: 9131 days of 86,400 s and another 43,200 s make
  // noon.
  const Value noon = makeDate(788'961'600.0);  // 2026-01-01 12:00 UTC; ICU puts a narrow space before AM/PM
  EXPECT_EQ(AXDateStringForFormat(noon, "jjmm"), "12:00\u202FPM");
  EXPECT_EQ(AXDateStringForFormatWithTimeZone(noon, "jjmm", "Asia/Tokyo"), "9:00\u202FPM");
  // An unknown zone name is no error; the time is written as it was without a zone.
  EXPECT_EQ(AXDateStringForFormatWithTimeZone(noon, "jjmm", "Not/AZone"), "12:00\u202FPM");
  EXPECT_EQ(AXDateStringForFormat(noon, "EEEE, MMM d"), "Thursday, Jan 1");
  LocaleSettings::shared().timeZone = "America/New_York";
  // New York is five hours behind UTC in January, so noon reads as 7 in the morning.
  EXPECT_EQ(AXDateStringForFormat(noon, "jjmm"), "7:00\u202FAM");
  EXPECT_TRUE(AXDateStringForFormat("not a date", "jjmm").empty());
  // Sizes are counted in powers of 1000, not 1024.
  EXPECT_EQ(AXFormatByteSize(1'500'000), "1.5 MB");
  EXPECT_EQ(AXFormatByteSize(999), "999 bytes");
  EXPECT_EQ(VLAXStarRatingStringForRating(1), "1 star");
  EXPECT_EQ(VLAXStarRatingStringForRating(3.5), "3.5 stars");
}

TEST(Services, NotificationsReachLiveObserversByName) {
  ScopedRuntime rt;
  int calls = 0;
  Value seenObject;
  ClassBuilder("Observer").method("changed:", "void(object)", [&](Call& c) -> Value {
    ++calls;
    seenObject = c.arg(0).send("object");
    return {};
  });
  Value observer = make("Observer");
  Value sender = make("QNObject");
  auto& center = QNNotificationCenter::defaultCenter();
  // A nil object means the observer hears the name from any sender, whereas the block below is
  // bound to one sender.
  center.addObserver(observer, "changed:", "AXSomething", Value());
  Value blockToken = center.addObserverForName("AXSomething", sender, [&](const Value&) { ++calls; });
  center.postNotificationName("AXSomething", sender);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(seenObject.isEqual(sender));
  center.postNotificationName("AXSomething", make("QNObject"));
  EXPECT_EQ(calls, 3) << "the block observer watches one object";
  // Drops the handle to the observer without removing it from the center. Of the two posts that
  // follow, the first has a name nobody observes and the second reaches the block alone, taking
  // the count from 3 to 4.
  observer = Value();
  center.postNotificationName("AXOther", sender);
  center.postNotificationName("AXSomething", sender);
  EXPECT_EQ(calls, 4) << "a released observer receives nothing";
}

// Gives each test a small bundle on disk with an English, a French and an unparsable table. The
// process id and the test's name in the path keep test processes running at the same time apart.
class BundleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fDir = std::filesystem::temp_directory_path() /
           ("axbundle-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(fDir / "Tables.axbundle" / "en.lproj");
    std::filesystem::create_directories(fDir / "Tables.axbundle" / "fr.lproj");
    // Each stream is a temporary, closed at the end of its statement, so the file is complete
    // before a test opens it.
    std::ofstream(fDir / "Tables.axbundle" / "Info.json") << R"({"identifier": "com.orvane.Tables.axbundle"})";
    std::ofstream(fDir / "Tables.axbundle" / "en.lproj" / "Accessibility.json") << R"({"page.x.of.y": "Page %@ of %@"})";
    std::ofstream(fDir / "Tables.axbundle" / "fr.lproj" / "Accessibility.json") << R"({"page.x.of.y": "Page %@ sur %@"})";
    std::ofstream(fDir / "Tables.axbundle" / "en.lproj" / "Broken.json") << "{not json";
  }
  // Runs after a failed ASSERT as well, so the folder does not outlive the test.
  void TearDown() override { std::filesystem::remove_all(fDir); }
  std::filesystem::path fDir;
};

TEST_F(BundleFolder, StringTablesAnswerByLanguageAndKey) {
  ScopedRuntime rt;
  auto bundle = Bundle::bundleWithPath((fDir / "Tables.axbundle").string()).as<Bundle>();
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->bundleIdentifier(), "com.orvane.Tables.axbundle");
  EXPECT_EQ(bundle->localizedStringForKey("page.x.of.y", "", "Accessibility"), "Page %@ of %@");
  // A missing key is answered with the given fallback or, if that is empty, with the key itself. A
  // table that cannot be parsed behaves like one without the key.
  EXPECT_EQ(bundle->localizedStringForKey("missing.key", "", "Accessibility"), "missing.key");
  EXPECT_EQ(bundle->localizedStringForKey("missing.key", "fallback", "Accessibility"), "fallback");
  EXPECT_EQ(bundle->localizedStringForKey("page.x.of.y", "", "Broken"), "page.x.of.y");
  // The English table has been read by now, so a table kept from that lookup must not answer for
  // French.
  LocaleSettings::shared().languages = {"fr"};
  EXPECT_EQ(bundle->localizedStringForKey("page.x.of.y", "", "Accessibility"), "Page %@ sur %@");
  EXPECT_TRUE(Bundle::bundleWithPath((fDir / "Nothing.axbundle").string()).isNil());
  EXPECT_TRUE(Bundle::bundleWithIdentifier("com.orvane.Tables.axbundle").isNil()) << "not loaded";
  EXPECT_TRUE(loadAccessibilityBundle((fDir / "Tables.axbundle").string()).isNil()) << "a bundle without code";
}

TEST_F(BundleFolder, MalformedBundlesAreRefusedWithoutHarm) {
  ScopedRuntime rt;
  const struct {
    const char* name;
    const char* info;
  } cases[] = {
      {"NotJson", "{\"identifier\": "},
      {"NotAnObject", "[1, 2]"},
      {"WrongTypes", R"({"identifier": 7, "executable": ["x"], "AXGlueClasses": "AXGlue"})"},
      {"MissingExecutable", R"({"identifier": "com.orvane.Missing.axbundle", "executable": "Missing.so"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = fDir / (std::string(c.name) + ".axbundle");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Info.json") << c.info;
    EXPECT_TRUE(loadAccessibilityBundle(dir.string()).isNil());
  }
  // Info.json is a proper object here, so the bundle can be made, but fields of the wrong type
  // count as absent: the number 7 gives no identifier, and a bare string gives no glue classes.
  auto wrong = Bundle::bundleWithPath((fDir / "WrongTypes.axbundle").string()).as<Bundle>();
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->bundleIdentifier(), "");
  EXPECT_TRUE(wrong->glueClassNames().empty());
}

TEST(Services, BinaryMonitorRunsHandlersWhenTheBinaryLoads) {
  ScopedRuntime rt;
  int runs = 0;
  auto& monitor = AXBinaryMonitor::shared();
  monitor.addHandlerForBundleName([&] { ++runs; }, "SleepModule");
  EXPECT_EQ(runs, 0);
  monitor.noteBinaryLoaded("SleepModule");
  // A second note of the same load must not run the handler again.
  monitor.noteBinaryLoaded("SleepModule");
  EXPECT_EQ(runs, 1);
  // Bundle names and framework names share one record of loads: a name noted before is found here
  // too.
  monitor.addHandlerForFramework([&] { ++runs; }, "SleepModule");
  EXPECT_EQ(runs, 2) << "a binary already loaded runs the handler at once";
}

TEST(Services, InformationLoaderReloadsLiveObjects) {
  platform::clock::ScopedManualClock clock;
  ScopedRuntime rt;
  int loads = 0;
  ClassBuilder("Loading").method("_accessibilityLoadAccessibilityInformation", "void()", [&](Call&) -> Value {
    ++loads;
    return {};
  });
  Value a = make("Loading"), b = make("Loading");
  { Value gone = make("Loading"); }
  VLAccessibilityInformationLoader::shared().setNeedsLoadAccessibilityInformation();
  // Requests made before the queue is drained merge into one. Two live objects then load once
  // each, giving 2 rather than 4, and the object already released gets nothing.
  VLAccessibilityInformationLoader::shared().setNeedsLoadAccessibilityInformation();
  EXPECT_EQ(loads, 0);
  MainQueue::shared().runDue();
  EXPECT_EQ(loads, 2);
}

TEST(Services, EnqueueAddsAtTheTail) {
  ScopedRuntime rt;
  Value queue = makeMutableArray({"a"});
  queue.send("ax_enqueueObject:", "b");
  queue.send("ax_enqueueObject:", "c");
  EXPECT_EQ(arrayItems(queue), (std::vector<Value>{"a", "b", "c"}));
  // Enqueuing nil is an error, not a request to be ignored.
  EXPECT_THROW(queue.send("ax_enqueueObject:", Value()), Exception);
}

}  // namespace
