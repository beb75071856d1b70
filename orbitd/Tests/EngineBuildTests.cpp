// The engine build through the real library binding against the simulated
// engine: registrations, the failure paths and the library checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "orbitd/Sources/Daemon/OrbitdEngineLibrary.h"
#include "orbitd/Sources/Daemon/OrbitdExceptionInfo.h"
#include "orbitd/Sources/Daemon/OrbitdResultWaiter.h"
#include "orbitd/Tests/EngineHarness.h"
#include "platform/log/Log.h"

using nlohmann::json;

namespace {

// Hardware type numbers handed to the harness. The first picks the tarnik engine family and the
// second quillo, as the extensionsFamily checks below confirm.
constexpr int32_t kTarnik2 = 1;
constexpr int32_t kQuilloSerial = 20;

// Order counts here: expectedCalls() is compared with the traced calls by equality, so a
// registration that is added, moved or repeated in the builder fails the tests until this list
// follows.
const std::vector<std::string> kCommonRegistrations = {
    "setNmeaHandler",
    "setPowerReport",
    "setPvtmReport",
    "setEmergencySessionSummaryReport",
    "setEmergencyPositionReport",
    "setNwAssistanceNeededReport",
    "setSuplSessionStatusReport",
    "setSuplLocationIdNeededReport",
    "setSuplWlanMeasurementNeededReport",
};
// Expected after all the common registrations, and on quillo hardware alone.
const std::vector<std::string> kQuilloRegistrations = {
    "setCoexFlags",
    "setEmergencyMeasurementReport",
    "setEmergencyMeasurementReportWithEstimate",
    "setFtAssistanceNeededReport",
    "setConfigEnableGnssConstellations",
};

// The full call sequence of a successful build. The factory and the version query come first,
// since nothing is registered on an engine whose interface version does not match. That makes 2 +
// 9 = 11 calls for tarnik and 2 + 9 + 5 = 16 for quillo.
std::vector<std::string> expectedCalls(bool quillo) {
  std::vector<std::string> calls = {"newGnssDevice", "interfaceVersion"};
  calls.insert(calls.end(), kCommonRegistrations.begin(), kCommonRegistrations.end());
  if (quillo) calls.insert(calls.end(), kQuilloRegistrations.begin(), kQuilloRegistrations.end());
  return calls;
}

// Scenario in which one engine operation misbehaves and the others keep their defaults. With no
// second argument the operation answers kUnavailable; failing("setPvtmReport", {{"calls", 0}})
// gives {"operations": {"setPvtmReport": {"calls": 0}}}, an operation that drops its completion.
json failing(const std::string& operation, const json& how = {{"result", "kUnavailable"}}) {
  return {{"operations", {{operation, how}}}};
}

}  // namespace

// The plain successful build, which the failure cases further down depart from.
TEST(EngineBuildTest, TarnikBuildRegistersEveryReportWithTheFamilysServices) {
  EngineHarness harness(kTarnik2);
  // Has to exist before build(), because the lines checked below are logged while the build runs.
  platform::log::Capture capture;
  ASSERT_EQ(harness.build(), gnss::kSuccess);

  OrbitdEngineBuilder& builder = harness.builder();
  EXPECT_TRUE(builder.deviceCtrAttempted());
  // An assertion rather than an expectation, so the test stops here if there is no engine to look
  // at.
  ASSERT_NE(builder.device(), nullptr);
  EXPECT_NE(builder.nvStore(), nullptr);
  EXPECT_NE(builder.deviceBuildTimeNs(), 0u);
  // The same measurement in seconds: 250000000 ns would have to read 0.25.
  EXPECT_DOUBLE_EQ(builder.spinUpTime(), builder.deviceBuildTimeNs() * 1e-9);
  EXPECT_EQ(harness.calls(), expectedCalls(false));
  // 255 is 0xff, the mask the "enable NMEA,success,ff" line prints in hex. If find() matches
  // nothing it returns a null value, whose "args" is null too, so the comparison fails instead of
  // throwing.
  EXPECT_EQ(harness.find("call", "setNmeaHandler")["args"]["sentenceMask"], 255);
  EXPECT_EQ(harness.find("call", "setPvtmReport")["args"]["pvt"], true);

  // What the engine reports having received from the daemon, so this checks the hand-over from the
  // engine's side.
  json services = harness.find("hal", "services")["args"];
  EXPECT_EQ(services["gpio"], true);
  EXPECT_EQ(services["comm"], true);
  EXPECT_EQ(services["logger"], true);
  EXPECT_EQ(services["nvStorage"], true);
  EXPECT_EQ(services["supl"], true);
  EXPECT_EQ(services["extensionsFamily"], "tarnik");

  EXPECT_TRUE(capture.contains("#gdm,Local device version,23.02,Dynlib device version,23.02"));
  EXPECT_TRUE(capture.contains("#gdm,configureDevice,enable NMEA,success,ff"));
  EXPECT_TRUE(capture.contains("#gdm,#nilr,#supl,configureDevice,setSuplWlanMeasurementNeededReport succeeded"));
  EXPECT_TRUE(capture.contains("#gdm,newGnssDevice callback,1"));
  EXPECT_EQ(harness.record().exceptions.size(), 0u);
  EXPECT_EQ(harness.record().destroyed, 0);
}

// Checks the longer call list and the sentence mask with and without the setting. Without it
// quillo registers 566 (0x236); the text "0x1" has to be read as hex and replace the whole mask,
// giving 1, not be combined with the default.
TEST(EngineBuildTest, QuilloBuildAddsItsRegistrationsAndHonoursTheNmeaOverride) {
  struct Case {
    const char* overrideMask;
    uint64_t expectedMask;
  };
  for (const Case& c : std::vector<Case>{{nullptr, 566}, {"0x1", 1}}) {
    SCOPED_TRACE(c.overrideMask ? c.overrideMask : "no override");
    EngineHarness harness(kQuilloSerial);
    // Goes in before build(), because the mask is passed to the engine during the build. The null
    // case leaves the setting absent, which is not the same as setting an empty text.
    if (c.overrideMask) harness.settings().set("NmeaMaskOverride", platform::Value(std::string(c.overrideMask)));
    ASSERT_EQ(harness.build(), gnss::kSuccess);
    EXPECT_EQ(harness.calls(), expectedCalls(true));
    EXPECT_EQ(harness.find("call", "setNmeaHandler")["args"]["sentenceMask"], c.expectedMask);
    EXPECT_EQ(harness.find("hal", "services")["args"]["extensionsFamily"], "quillo");
    // Compared with the preference and not with a constant, so the test holds when the default
    // flags change.
    EXPECT_EQ(harness.find("call", "setCoexFlags")["args"]["coexFlags"],
              harness.settings().preferences().libquilloCoexFlagsBitfield());
  }
}

TEST(EngineBuildTest, ForcedLibraryIsOpenedButTheHardwareFamilyDecides) {
  EngineHarness harness(kTarnik2);
  // The family's own path holds a library that would refuse to serve.
  std::filesystem::remove(harness.root() / "usr/lib/libtarnik2.so");
  // The simulator is put at quillo's path, so the file name points to one family and the hardware
  // to the other. With tarnik's own file gone, the build can succeed only through the forced path,
  // and the calls, the mask of 255 and the reported family must still be tarnik's.
  const std::filesystem::path forced = harness.root() / "usr/lib/libquillo.so";
  harness.placeLibrary(forced, EngineHarness::simulatorPath());
  harness.settings().set("ForceGnssDeviceLibraryName", platform::Value(forced.string()));
  platform::log::Capture capture;
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  EXPECT_TRUE(capture.contains("#gdm,createDevice,forcing gnssDevLibName"));
  EXPECT_EQ(harness.calls(), expectedCalls(false));
  EXPECT_EQ(harness.find("call", "setNmeaHandler")["args"]["sentenceMask"], 255);
  EXPECT_EQ(harness.find("hal", "services")["args"]["extensionsFamily"], "tarnik");
}

// A hardware type with no engine library ends in a status, unlike a library that should be there
// and cannot be opened, which ends the process.
TEST(EngineBuildTest, HardwareWithoutLibraryIsAbortedWithoutLoading) {
  EngineHarness harness(3);
  platform::log::Capture capture;
  EXPECT_EQ(harness.build(), gnss::kAborted);
  // Set even though nothing was constructed: it tells that a build was tried, not that it got as
  // far as the factory.
  EXPECT_TRUE(harness.builder().deviceCtrAttempted());
  EXPECT_EQ(harness.builder().dynlibHandle(), nullptr);
  EXPECT_EQ(harness.builder().device(), nullptr);
  EXPECT_TRUE(capture.contains("#gdm,createDevice,unsupported platform"));
  EXPECT_TRUE(harness.record().exceptions.empty());
  // With no engine loaded nobody writes the trace file, and trace() gives an empty list for a file
  // that does not exist.
  EXPECT_TRUE(harness.trace().empty());
}

// Each way a build can fail, with the status, the log line, the exception
// and the calls the engine saw.
TEST(EngineBuildTest, FailedBuildsTakeTheirPathsAndLeaveNoUsableEngine) {
  struct Case {
    const char* name;
    int32_t hardware;
    json scenario;
    gnss::Result status;
    const char* line;
    int exceptionPayload;  // -2: no exception
    // Compared only when an exception is expected; the cases with -2 leave it empty.
    const char* reportSubtype;
    // Whether the destroyDevice hook ran. It stays false for the two tolerated failures and also
    // for the factory that returned no object, where there is nothing to destroy.
    bool destroyed;
    // The last call the engine saw, which proves the build stopped at the failing step. No
    // "~Device" follows it, because the harness's hook counts the request without deleting
    // anything.
    std::string lastCall;
  };
  // Factory failures raise CtorFail with a payload that varies with the result (6 for kTimeout, 2
  // for kAborted), while failed registrations raise CtorCfgFail with 1. A dropped factory callback
  // counts as kAborted, but a dropped PVTM registration comes out as kUnavailable. The last two
  // cases are tolerated: the failure is logged, yet the build succeeds and the engine is kept.
  const std::vector<Case> cases = {
      {"factory reports kTimeout", kTarnik2, {{"factory", {{"result", "kTimeout"}}}}, gnss::kTimeout,
       "#gdm,Device ctor failed,kTimeout,destroying", 6, "CtorFail", true, "newGnssDevice"},
      {"factory drops its result callback", kTarnik2, {{"factory", {{"calls", 0}}}}, gnss::kAborted,
       "#gdm,Device ctor failed,kAborted,destroying", 2, "CtorFail", true, "newGnssDevice"},
      {"factory returns no object", kTarnik2, {{"factory", {{"returnNull", true}}}}, gnss::kDropped,
       "#gdm,gnss::Device null after ctor", -2, "", false, "newGnssDevice"},
      {"engine interface 2301", kTarnik2, {{"deviceVersion", 2301}}, gnss::kAborted,
       "#gdm,Destroying due to version mismatch,Device,2301,Expected,2302", -2, "", true, "interfaceVersion"},
      {"NMEA registration fails", kTarnik2, failing("setNmeaHandler"), gnss::kUnavailable,
       "#gdm,configureDevice,enable NMEA,failure,7", 1, "CtorCfgFail", true, "setNmeaHandler"},
      {"PVTM registration dropped", kTarnik2, failing("setPvtmReport", {{"calls", 0}}), gnss::kUnavailable,
       "#gdm,configureDevice,could not enable PVTM", 1, "CtorCfgFail", true, "setPvtmReport"},
      {"SUPL status registration fails", kTarnik2, failing("setSuplSessionStatusReport"), gnss::kUnavailable,
       "#gdm,#nilr,#supl,configureDevice,setSuplSessionStatusReport failed", 1, "CtorCfgFail", true,
       "setSuplSessionStatusReport"},
      {"coexistence flags fail", kQuilloSerial, failing("setCoexFlags"), gnss::kUnavailable,
       "#gdm,configureDevice,#coex,failed,0x", 1, "CtorCfgFail", true, "setCoexFlags"},
      {"WLAN registration fails", kTarnik2, failing("setSuplWlanMeasurementNeededReport"), gnss::kSuccess,
       "#gdm,#nilr,#supl,configureDevice,setSuplWlanMeasurementNeededReport failed", -2, "", false,
       "setSuplWlanMeasurementNeededReport"},
      {"constellations fail", kQuilloSerial, failing("setConfigEnableGnssConstellations"), gnss::kSuccess,
       "", -2, "", false,
       "setConfigEnableGnssConstellations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness harness(c.hardware, c.scenario);
    platform::log::Capture capture;
    EXPECT_EQ(harness.build(), c.status);
    EXPECT_TRUE(harness.builder().deviceCtrAttempted());
    std::string line = c.line;
    // An empty line marks the constellation case, whose text holds a preference value that can be
    // read only once the harness exists. A bitfield of 0x1f would give
    // "...Constellations,0x1f,failed".
    if (line.empty()) {
      char text[96];
      std::snprintf(text, sizeof text, "#gdm,configureDevice,setConfigEnableGnssConstellations,0x%x,failed",
                    harness.settings().preferences().enableConstellationsBitfield());
      line = text;
    }
    EXPECT_TRUE(capture.contains(line)) << line;
    EngineHarness::Record record = harness.record();
    if (c.exceptionPayload == -2) {
      EXPECT_TRUE(record.exceptions.empty());
    } else {
      // Must stop the case on a wrong count, since the lines below index the first element.
      ASSERT_EQ(record.exceptions.size(), 1u);
      EXPECT_EQ(record.exceptions[0].type, OrbitdExceptionInfo::kExceptionStart);
      EXPECT_EQ(record.exceptions[0].payload, c.exceptionPayload);
      EXPECT_EQ(record.exceptions[0].reportSubtype, c.reportSubtype);
    }
    EXPECT_EQ(record.destroyed, c.destroyed ? 1 : 0);
    // The builder exposes an engine exactly when the build succeeded, tolerated failures included.
    EXPECT_EQ(harness.builder().device() != nullptr, c.status == gnss::kSuccess);
    std::vector<std::string> calls = harness.calls();
    // back() on an empty vector is undefined, so an empty trace ends the test here.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), c.lastCall);
  }
}

// A scenario the engine cannot run as written fails the build, with a line
// on standard error that names the file and what is wrong in it, instead of
// running on defaults (where a typo would pass unseen).
TEST(EngineBuildTest, ScenarioThatCannotBeRunFailsTheBuildNamingFileAndKey) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    std::string error;    // after "gnsssim: scenario <file>: "
  };
  // Each error is the start of the expected message, found by substring search. Lists of allowed
  // names are cut short on purpose: "(one of trace," still matches when further keys are added
  // after the first.
  const std::vector<Case> cases = {
      {"missing file", nullptr, "cannot be read"},
      {"malformed", "{\"factory\": ", "is not JSON"},
      {"not an object", "[1, 2]", "is not a JSON object"},
      {"unknown factory result", R"({"factory": {"result": "kBogus"}})",
       "key factory.result: unknown result \"kBogus\" (one of kDropped, kSuccess"},
      {"result number out of range", R"({"operations": {"start": {"result": 12}}})",
       "key operations.start.result: unknown result 12"},
      {"unknown completion result", R"({"operations": {"stop": {"completedResult": "kDone"}}})",
       "key operations.stop.completedResult: unknown result \"kDone\""},
      {"rate that is a word", R"({"epochs": {"rateHz": "fast"}})", "key epochs.rateHz: \"fast\" is not a number above 0"},
      {"negative rate", R"({"epochs": {"rateHz": -5}})", "key epochs.rateHz: -5 is not a number above 0"},
      {"delay that is a word", R"({"operations": {"start": {"delayMs": "x"}}})",
       "key operations.start.delayMs: \"x\" is not a whole number from 0"},
      {"misspelt section", R"({"factroy": {"result": "kSuccess"}})", "key factroy: unknown key (one of trace,"},
      {"key in the wrong place", R"({"epoch": {"rateHz": 2}})", "key epoch: unknown key"},
      {"misspelt key in a section", R"({"epochs": {"rateHZ": 2}})", "key epochs.rateHZ: unknown key (one of rateHz,"},
      {"section that is no object", R"({"power": 3})", "key power: 3 is not an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness harness(kTarnik2);
    // The file the harness constructor has already written and pointed GNSSSIM_SCENARIO at.
    // Removing it first gives the "missing file" case, and the other cases then write their raw
    // text in its place.
    const std::filesystem::path file = harness.root() / "scenario.json";
    std::filesystem::remove(file);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // engine reads it. It bypasses setScenario(), which takes parsed JSON and could not write
    // malformed text; no trace path is added either, so this test relies on standard error alone.
    if (c.content != nullptr) std::ofstream(file) << c.content;
    // Capture encloses the build alone and is ended before the first check, so a failing
    // expectation cannot leave it running.
    testing::internal::CaptureStderr();
    const gnss::Result status = harness.build();
    const std::string err = testing::internal::GetCapturedStderr();
    // Any status but success will do; the message is what tells the cases apart.
    EXPECT_NE(status, gnss::kSuccess);
    EXPECT_EQ(harness.builder().device(), nullptr);
    EXPECT_NE(err.find("gnsssim: scenario " + file.string() + ": " + c.error), std::string::npos) << err;
  }
}

TEST(EngineBuildTest, FactoryResultCalledTwiceIsIgnoredAfterTheFirst) {
  EngineHarness harness(kTarnik2, {{"factory", {{"calls", 2}}}});
  platform::log::Capture capture;
  EXPECT_EQ(harness.build(), gnss::kSuccess);
  // The callback line is logged for both calls, so the count is 2; the second call is told apart
  // by the "ignored" line and changes nothing in the result.
  EXPECT_EQ(capture.count("#gdm,newGnssDevice callback,1"), 2u);
  EXPECT_TRUE(capture.contains("#gdm,newGnssDevice,completion called again,ignored"));
}

// The factory is offered the store in a holder it is expected to empty. If it does not, the
// builder gives the store up and the build still succeeds, so nvStore() has to be checked for
// null.
TEST(EngineBuildTest, StoreLeftInItsHolderIsNotKept) {
  EngineHarness harness(kTarnik2, {{"factory", {{"leave", {"nvStorage"}}}}});
  platform::log::Capture capture;
  EXPECT_EQ(harness.build(), gnss::kSuccess);
  EXPECT_EQ(harness.builder().nvStore(), nullptr);
  EXPECT_TRUE(capture.contains("#gdm,createDevice,engine left the NV store,not kept"));
  EXPECT_EQ(harness.find("hal", "services")["args"]["nvStorage"], false);
}

// The trace covers both builds, so two factory calls and one "~Device" mean that the first engine
// was deleted and the second is still alive. The unchanged handle shows that the library was not
// loaded into a new one.
TEST(EngineBuildTest, RebuildDeletesTheEarlierEngineAndReusesTheLibrary) {
  EngineHarness harness(kTarnik2);
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  void* handle = harness.builder().dynlibHandle();
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  EXPECT_EQ(harness.builder().dynlibHandle(), handle);
  std::vector<std::string> calls = harness.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "~Device"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "newGnssDevice"), 2);
}

TEST(ResultWaiterTest, FirstResultWinsAndADroppedCompletionAborts) {
  {
    OrbitdResultWaiter waiter("op");
    gnss::Device::Completion completion = waiter.completion();
    // Both results arrive before wait() is called, so the waiter has to store the first and let
    // the later success pass without overwriting it.
    completion(gnss::kTimeout);
    completion(gnss::kSuccess);
    EXPECT_EQ(waiter.wait(), gnss::kTimeout);
  }
  {
    OrbitdResultWaiter waiter("op");
    platform::log::Capture capture;
    // The completion moves into a thread that ends without calling it. Once join() returns and the
    // statement ends, the copies made here are gone, and that loss must release wait() with
    // kAborted instead of leaving it blocked.
    std::thread([completion = waiter.completion()] { (void)completion; }).join();
    EXPECT_EQ(waiter.wait(), gnss::kAborted);
    EXPECT_TRUE(capture.contains("#gdm,op,completion dropped uncalled"));
  }
}

// A known type gives the leading name, and the other fields are appended when they hold something.
// A payload of -1 and empty texts add nothing, so type 42, which has no name of its own, gives
// just "ExceptionUnknown".
TEST(ExceptionInfoTest, NamesFollowTheNamingRule) {
  struct Case {
    OrbitdExceptionInfo info;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{
           {{6, 6, "", "PvtmWatchDogTimeout"}, "PvtmWatchdog_6_abc_PvtmWatchDogTimeout"},
           {{2, 7, "", "stopCompletedFailure"}, "ExceptionStop_7_abc_stopCompletedFailure"},
           {{5, -1, "link down", ""}, "ExceptionCommError_link down"},
           {{42, -1, "", ""}, "ExceptionUnknown"},
       }) {
    EXPECT_EQ(exceptionName(c.info), c.name);
  }
}

// A library that cannot serve ends the process with the binding's line.
class EngineLibraryDeathTest : public ::testing::Test {
 protected:
  // In this style the child process starts the test binary afresh and runs the test from its
  // beginning, instead of forking in the middle of a process that may have threads. The harness is
  // therefore built a second time in the child.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  TemporaryFolderScope fScratch;  // the dying child's harness root goes inside it
};

// Concerns the version of the library itself, checked by the binding. An engine object reporting
// 2301 through deviceVersion is a milder case: that build returns kAborted and the process goes
// on.
TEST_F(EngineLibraryDeathTest, LibraryOfAnotherInterfaceVersionIsRefused) {
  EngineHarness harness(kTarnik2, {{"libraryVersion", 2301}});
  EXPECT_DEATH(harness.build(), "gnss::Device version mismatch");
}

TEST_F(EngineLibraryDeathTest, LibraryWithoutFactoryIsRefused) {
  EngineHarness harness(kTarnik2);
  // Overwrites the simulator that the constructor placed there. This file can be opened but lacks
  // the factory symbol, so the failure moves from dlopen to dlsym.
  harness.placeLibrary(harness.root() / "usr/lib/libtarnik2.so",
                       EngineHarness::libraryDirectory() / "liborbitd_test_versioned_engine.so");
  EXPECT_DEATH(harness.build(), "dlsym failed");
}

TEST_F(EngineLibraryDeathTest, MissingLibraryIsRefused) {
  EngineHarness harness(kTarnik2);
  // The constructor has just copied the simulator to this path, so it has to be removed
  // afterwards.
  std::filesystem::remove(harness.root() / "usr/lib/libtarnik2.so");
  EXPECT_DEATH(harness.build(), "dlopen failed");
}
