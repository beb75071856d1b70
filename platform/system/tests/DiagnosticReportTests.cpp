#include "platform/system/DiagnosticReport.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/clock/Clock.h"
#include "platform/log/Log.h"
#include "platform/system/tests/TempDir.h"

using namespace platform::system;
using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 20s;  // generous: only ever reached when something is broken

ReportSignature signature(std::string subtype = "stopCompletedFailure") {
  return {"OrbitdDaemon", "Exception", std::move(subtype), "", "com.orvane.orbitd"};
}

ReportAnswer ask(DiagnosticReporter& reporter, const ReportSignature& s) {
  std::future<ReportAnswer> future = reporter.request(s);
  if (future.wait_for(kWait) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return future.get();
}

// Report files in a directory (the throttle directory excluded).
std::vector<std::filesystem::path> reports(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    if (entry.is_regular_file()) found.push_back(entry.path());
  }
  return found;
}

nlohmann::json readJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false);
}

class DiagnosticReportTest : public testing::Test {
 protected:
  DiagnosticReporter::Options options() const {
    DiagnosticReporter::Options o;
    o.directory = dir.path() / "reports";
    o.minimumIntervalSeconds = 60;
    return o;
  }

  TempDir dir;
  platform::clock::ScopedManualClock clock;
};

}  // namespace

TEST_F(DiagnosticReportTest, AcceptedReportIsOneCompleteJsonFile) {
  DiagnosticReporter reporter(options());
  ReportSignature s = signature();
  s.context = "ctx";
  ReportAnswer answer = ask(reporter, s);

  ASSERT_EQ(answer.status, ReportStatus::kAccepted) << answer.message;
  EXPECT_EQ(answer.reason(), 0);
  EXPECT_EQ(answer.sessionId.size(), 32u);
  EXPECT_EQ(answer.file.parent_path(), dir.path() / "reports");
  EXPECT_EQ(answer.file.filename(), "OrbitdDaemon_" + answer.sessionId + ".json");
  EXPECT_THAT(reports(dir.path() / "reports"), testing::ElementsAre(answer.file))
      << "no temporary file may be left behind";

  nlohmann::json report = readJson(answer.file);
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["domain"], "OrbitdDaemon");
  EXPECT_EQ(report["type"], "Exception");
  EXPECT_EQ(report["subtype"], "stopCompletedFailure");
  EXPECT_EQ(report["context"], "ctx");
  EXPECT_EQ(report["process"], "com.orvane.orbitd");
  EXPECT_EQ(report["pid"], static_cast<int>(::getpid()));
  EXPECT_EQ(report["sessionId"], answer.sessionId);
  EXPECT_EQ(report["time"], "2026-01-01T00:00:00Z");  // the manual clock's calendar time
}

TEST_F(DiagnosticReportTest, SameSignatureIsRateLimitedForTheInterval) {
  clock->setCalendarSeconds(788918400.0006);  // the stamp must keep sub-millisecond times
  DiagnosticReporter reporter(options());
  ASSERT_TRUE(ask(reporter, signature()).accepted());

  ReportAnswer again = ask(reporter, signature());
  EXPECT_EQ(again.status, ReportStatus::kRateLimited);
  EXPECT_EQ(again.reason(), 1);
  EXPECT_TRUE(again.file.empty());

  // Another subtype is another signature.
  EXPECT_TRUE(ask(reporter, signature("PvtmWatchDogTimeout")).accepted());

  clock->advance(59'000'000'000);
  EXPECT_EQ(ask(reporter, signature()).status, ReportStatus::kRateLimited);
  clock->advance(2'000'000'000);
  EXPECT_TRUE(ask(reporter, signature()).accepted());

  EXPECT_EQ(reports(dir.path() / "reports").size(), 3u);
}

TEST_F(DiagnosticReportTest, RateLimitHoldsForANewReporterOnTheSameDirectory) {
  {
    DiagnosticReporter first(options());
    ASSERT_TRUE(ask(first, signature()).accepted());
  }
  // As a restarted daemon would: the last report is remembered in the directory.
  DiagnosticReporter second(options());
  EXPECT_EQ(ask(second, signature()).status, ReportStatus::kRateLimited);

  // A calendar clock set back before the last report does not hold reports off for ever.
  clock->setCalendarSeconds(clock->calendarSeconds() - 3600);
  EXPECT_TRUE(ask(second, signature()).accepted());
}

TEST_F(DiagnosticReportTest, RequestWithoutDomainOrTypeIsRefusedAtOnce) {
  DiagnosticReporter reporter(options());
  std::atomic<int> answers{0};
  ReportSignature noDomain = signature();
  noDomain.domain.clear();
  ReportSignature noType = signature();
  noType.type.clear();
  EXPECT_FALSE(reporter.request(noDomain, [&](const ReportAnswer&) { ++answers; }));
  EXPECT_FALSE(reporter.request(noType, [&](const ReportAnswer&) { ++answers; }));

  std::future<ReportAnswer> future = reporter.request(noType);
  ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(future.get().status, ReportStatus::kFailed);
  EXPECT_EQ(answers.load(), 0);
}

TEST_F(DiagnosticReportTest, UnwritableDirectoryFailsAndDoesNotCountForTheRateLimit) {
  DiagnosticReporter::Options o = options();
  std::ofstream(dir.path() / "blocker") << "a file where the directory should be";
  o.directory = dir.path() / "blocker" / "reports";
  DiagnosticReporter broken(o);
  platform::log::Capture capture;
  ReportAnswer answer = ask(broken, signature());
  EXPECT_EQ(answer.status, ReportStatus::kFailed);
  EXPECT_EQ(answer.reason(), 2);
  EXPECT_FALSE(answer.message.empty());
  EXPECT_TRUE(capture.contains("diagnostic report,failed,"));

  DiagnosticReporter working(options());
  EXPECT_TRUE(ask(working, signature()).accepted());
}

TEST_F(DiagnosticReportTest, HostileDomainStaysInsideTheReportsDirectory) {
  DiagnosticReporter reporter(options());
  ReportSignature s = signature();
  s.domain = "../../escape/\n.x";
  ReportAnswer answer = ask(reporter, s);
  ASSERT_TRUE(answer.accepted()) << answer.message;
  EXPECT_EQ(answer.file.parent_path(), dir.path() / "reports");
  EXPECT_EQ(readJson(answer.file)["domain"], s.domain);  // kept unchanged inside
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape"));
}

TEST_F(DiagnosticReportTest, DefaultDirectoryIsUnderTheSystemRoot) {
  ASSERT_EQ(::setenv("LUMARO_ROOT", dir.path().c_str(), 1), 0);
  DiagnosticReporter::Options o;
  DiagnosticReporter reporter(o);
  ReportSignature s = signature();
  s.process.clear();  // this process's name is filled in
  ReportAnswer answer = ask(reporter, s);
  ::unsetenv("LUMARO_ROOT");
  ASSERT_TRUE(answer.accepted()) << answer.message;
  EXPECT_EQ(answer.file.parent_path(), dir.path() / "var/log/lumaro/reports");
  EXPECT_EQ(readJson(answer.file)["process"], program_invocation_short_name);
}

TEST_F(DiagnosticReportTest, AnswersRunOnceEachOnTheReporterThreadAndDrainOnDestruction) {
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  std::vector<ReportStatus> statuses;
  {
    DiagnosticReporter reporter(options());
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(reporter.request(signature(), [&](const ReportAnswer& answer) {
        std::lock_guard<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
        statuses.push_back(answer.status);
      }));
    }
  }  // the destructor carries out what is queued
  ASSERT_EQ(statuses.size(), 5u);
  EXPECT_EQ(statuses[0], ReportStatus::kAccepted);
  for (size_t i = 1; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], ReportStatus::kRateLimited);
  for (auto id : threads) {
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(id, threads[0]);
  }
}
