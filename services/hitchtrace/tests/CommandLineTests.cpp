#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "services/hitchtrace/Sources/Usage.h"
#include "services/hitchtrace/tests/ToolRunner.h"

namespace hitchtrace::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kTag = "\033[1;31mERROR:\033[0m ";

std::string usageText() {
  std::string text;
  for (const char* line : usageStrings()) text += line;
  return text;
}

class CommandLine : public TempRoot {
 protected:
  json config() { return json::parse(readFile(at("/var/db/hitchtraced/config.json"))); }
  void writeConfig(const json& value) {
    writeFile(at("/var/db/hitchtraced/config.json"), value.dump());
  }
};

TEST_F(CommandLine, UsageErrorsPrintTheUsageAndExit64) {
  struct Case {
    std::vector<std::string> args;
    std::string before;  // message written ahead of the usage text
  } cases[] = {
      {{}, ""},
      {{"bogus"}, ""},
      {{"set"}, ""},
      {{"set", "buffer-size"}, ""},
      {{"reset", "buffer-size", "extra"}, ""},
      {{"enable", "now"}, ""},
      {{"stat"}, ""},
      {{"stat", "a", "b"}, ""},
      {{"stat", "-x", "a"}, "hitchtrace CLI: invalid option -- 'x'\n"},
      {{"augment"}, ""},
      {{"augment", "-s"}, kTag + "Please specify a hitchtrace file\n"},
      {{"augment", "f"},
       kTag + "No data requested to augment (-s for symbols and/or -l for signposts/logs and/or "
              "-a for tessel plists)\n"},
      {{"test-symbolicate", "11111111-2222-3333-4444-555555555555", "1", "0x10", "1"}, ""},
      {{"test-symbolicate", "not-a-uuid", "1", "0x10", "1", "0"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + " ...");
    ToolResult result = run(c.args);
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.err, c.before + usageText());
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(CommandLine, RootOnlySubcommandsRefuseOtherUsersBeforeReadingOptions) {
  if (!canRunAsUser()) GTEST_SKIP() << "no setpriv";
  for (const char* command : {"save", "post-process", "symbolicate", "reboot"}) {
    SCOPED_TRACE(command);
    ToolResult result = run({command, "-Z", "--bogus"}, /*asUser=*/true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kTag + "must be root to run `hitchtrace " + command + "`.\n");
  }
  ToolResult info = run({"info"}, /*asUser=*/true);
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("\tbuffer-size:                 128 MB\n"), std::string::npos);
}

TEST_F(CommandLine, SetAndResetReportTheChangeAndTheNewConfiguration) {
  REQUIRE_ROOT();
  const std::string y = "\033[1;93m", g = "\033[1;32m", o = "\033[0m";
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string configLine;
  } cases[] = {
      {{"set", "buffer-size", "0x40"},
       "hitchtrace " + y + "buffer-size" + o + " " + g + "has been set" + o + " to " + y + "0x40" + o,
       "\tbuffer-size:                 64 MB\n"},
      {{"set", "buffer-size", "reset"},
       "hitchtrace " + y + "buffer-size" + o + " " + g + "has been reset" + o +
           " to default configuration",
       "\tbuffer-size:                 128 MB\n"},
      {{"set", "oncore-sampling-period", "off"},
       "hitchtrace " + y + "oncore-sampling-period" + o + " " + g + "has been disabled" + o,
       "\toncore-sampling-period:      disabled\n"},
      {{"reset", "oncore-sampling-period"},
       "hitchtrace " + y + "oncore-sampling-period" + o + " " + g + "has been reset" + o +
           " to default configuration",
       "\toncore-sampling-period:      10000000 ns\n"},
      {{"set", "full-system-sampling-period", "0"},
       "hitchtrace " + y + "full-system-sampling-period" + o + " " + g + "has been set" + o +
           " to " + y + "0" + o,
       "\tfull-system-sampling-period: disabled\n"},
      {{"set", "full-system-sampling-period", "20000000"},
       "hitchtrace " + y + "full-system-sampling-period" + o + " " + g + "has been set" + o +
           " to " + y + "20000000" + o,
       "\tfull-system-sampling-period: 20000000 ns\n"},
      {{"set", "kerntrace-filter-descriptor", "C0x25"},
       "hitchtrace " + y + "kerntrace-filter-descriptor" + o + " " + g + "has been set" + o +
           " to " + y + "C0x25" + o,
       "\tkerntrace-filter-descriptor: C0x25\n"},
      {{"set", "kerntrace-filter-descriptor", "add:S0x0102"},
       "to " + y + "S0x0102,C0x25" + o, "\tkerntrace-filter-descriptor: S0x0102,C0x25\n"},
      {{"set", "kerntrace-filter-descriptor", "remove:C0x25"},
       "to " + y + "S0x0102" + o, "\tkerntrace-filter-descriptor: S0x0102\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
    ToolResult result = run(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(c.configLine), std::string::npos) << result.out;
  }
  EXPECT_EQ(config()["filter"], "S0x0102");

  ToolResult all = run({"reset"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out.substr(0, all.out.find("hitchtrace configuration:")),
            "hitchtrace \033[1;32mhas been reset\033[0m to default configuration\n\n\n");
  EXPECT_EQ(config()["bufferSizeMB"], 128);
  EXPECT_EQ(config()["fullSystemSamplingPeriodNs"], 100000000);
}

TEST_F(CommandLine, BadSettingValuesAreRefusedAndNothingIsApplied) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"set", "buffer-size", "0"}, 64, kTag + "Bad buffer-size: 0\n"},
      {{"set", "buffer-size", "-5"}, 64, kTag + "Bad buffer-size: -5\n"},
      {{"set", "buffer-size", "12MB"}, 64, kTag + "Bad buffer-size: 12MB\n"},
      {{"set", "buffer-size", "99999999999999999999"}, 64,
       kTag + "Bad buffer-size: 99999999999999999999\n"},
      {{"set", "oncore-sampling-period", "fast"}, 64, kTag + "Bad oncore-sampling-period: fast\n"},
      {{"set", "full-system-sampling-period", "-1"}, 64,
       kTag + "Bad full-system-sampling-period: -1\n"},
      {{"set", "oncore-sampling-period", "5"}, 22,
       kTag + "oncore-sampling-period can only be >= 1000000\n"},
      {{"set", "full-system-sampling-period", "9999999"}, 22,
       kTag + "full-system-sampling-period can only be >= 10000000\n"},
      {{"set", "kerntrace-filter-descriptor", "C0x25,bogus"}, 22,
       kTag + "bad kerntrace-filter-descriptor 'C0x25,bogus' (see syslogs for details)\n"},
      {{"set", "kerntrace-filter-descriptor", "add:"}, 22,
       kTag + "bad kerntrace-filter-descriptor '' (see syslogs for details)\n"},
      {{"set", "kerntrace-filter-descriptor", "remove:ALL"}, 22,
       kTag + "Unable to remove kerntrace-filter-descriptor 'ALL' (results in nothing enabled)\n"},
      {{"set", "frobnicate", "1"}, 255, kTag + "Bad set command 'frobnicate'\n"},
      {{"reset", "frobnicate"}, 255, kTag + "Bad reset command 'frobnicate'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
    ToolResult result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fs::exists(at("/var/db/hitchtraced/config.json")));
  }
}

TEST_F(CommandLine, ProfileFixedConfigurationRefusesSettingsButNotEnablement) {
  REQUIRE_ROOT();
  writeConfig({{"enabled", false}, {"bufferSizeMB", 32}, {"filter", "C0x1"},
               {"oncoreSamplingPeriodNs", 0}, {"fullSystemSamplingPeriodNs", 0}, {"origin", 3}});
  for (std::vector<std::string> args : {std::vector<std::string>{"set", "buffer-size", "5"},
                                        std::vector<std::string>{"reset", "buffer-size"}}) {
    ToolResult result = run(args);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, kTag + "unable to set configuration due to profile installed");
  }
  ToolResult enable = run({"enable"});
  EXPECT_EQ(enable.status, 0);
  EXPECT_EQ(enable.out, "hitchtrace has been enabled\n");
  EXPECT_EQ(config()["enabled"], true);
  EXPECT_EQ(config()["bufferSizeMB"], 32);
  EXPECT_EQ(config()["origin"], 3);
}

TEST_F(CommandLine, UnreadableConfigurationIsReported) {
  writeFile(at("/var/db/hitchtraced/config.json"), "{not json");
  const std::string message = kTag + "unable to access current configuration\n";
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"info"}, 1}, {{"enable"}, 255}, {{"disable"}, 255},
               {{"set", "buffer-size", "5"}, 255}, {{"reset", "buffer-size"}, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ToolResult result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, message);
  }
}

TEST_F(CommandLine, DaemonRefusesChangesFromOtherUsers) {
  if (!canRunAsUser()) GTEST_SKIP() << "no setpriv";
  const std::string y = "\033[1;93m", o = "\033[0m", unable = "\033[1;31munable\033[0m";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"enable"}, 255,
       kTag + "hitchtrace could not be enabled (see syslogs from hitchtraced for details)\n"},
      {{"disable"}, 255,
       kTag + "hitchtrace could not be disabled (see syslogs from hitchtraced for details)\n"},
      {{"reset"}, 1,
       kTag + "hitchtrace has not been reset to default configuration (see syslogs from "
              "hitchtraced for details)\n"},
      {{"set", "buffer-size", "5"}, 1,
       kTag + unable + " to set hitchtrace " + y + "buffer-size" + o + " to " + y + "5" + o +
           " (see syslogs from hitchtraced for details)\n"},
      {{"reset", "buffer-size"}, 1,
       kTag + unable + " to reset hitchtrace " + y + "buffer-size" + o +
           " (see syslogs from hitchtraced for details)\n"},
      {{"set", "oncore-sampling-period", "disabled"}, 1,
       kTag + unable + " to disable hitchtrace " + y + "oncore-sampling-period" + o +
           " (see syslogs from hitchtraced for details)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    ToolResult result = run(c.args, /*asUser=*/true);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_FALSE(fs::exists(at("/var/db/hitchtraced/config.json")));
}

TEST_F(CommandLine, EnablementStartsAndStopsTheBackgroundTrace) {
  REQUIRE_ROOT();
  EXPECT_EQ(run({"disable"}).out, "hitchtrace has been disabled\n");
  EXPECT_EQ(readFile(at("/var/run/kerntrace/kerntrace.state")), "");
  ToolResult enable = run({"enable"});
  EXPECT_EQ(enable.status, 0);
  EXPECT_EQ(readFile(at("/var/run/kerntrace/kerntrace.state")), "2\n");
  ToolResult disable = run({"disable"});
  EXPECT_EQ(disable.status, 0);
  EXPECT_EQ(readFile(at("/var/run/kerntrace/kerntrace.state")), "0\n");
  ToolResult info = run({"info"});
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.out.substr(0, 27), "\nhitchtrace configuration:\n");
  EXPECT_NE(info.out.find("\tenabled:                     no\n"), std::string::npos);
  EXPECT_NE(info.out.find("\tkerntrace state:             off\n"), std::string::npos);
}

}  // namespace
}  // namespace hitchtrace::testing
