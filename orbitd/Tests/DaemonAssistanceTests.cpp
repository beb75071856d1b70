// The fix path, time transfer, assistance, emergency and SUPL requests: the
// real daemon in a temporary root with the simulated engine, driven by
// orbitctl; a real xz tool for the assistance file and a real TLS server on
// loopback for SUPL.

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include <gtest/gtest.h>

#include "orbitd/Tests/DaemonHarness.h"
#include "orbitd/Tests/TlsTestServer.h"

using nlohmann::json;
using namespace daemon_test;

namespace {

// Each test starts a daemon for one hardware number, waits for its socket, sends it JSON requests
// and then checks the outcome from up to three sides: the client's output lines, the engine's call
// trace and the daemon's log. Tests that need only the finished output go through runRequests,
// which returns the client's lines once it has ended. Tests that must look while a client is still
// held start it with an output file and poll that file. Preferences and the engine scenario are
// constructor arguments of the harness, so a different setup needs a new daemon, and the
// per-family loops build one in each pass.
constexpr int32_t kTarnik = 1;
constexpr int32_t kQuillo = 20;

// Quillo serial hardware holds its receiver in reset by default and builds
// on demand; these tests build at BUILD_DEVICE.
json buildAtOnce() { return json{{"BigPowerSwitch", false}}; }

// The arguments of every traced engine call of that name, in order.
std::vector<json> callsNamed(const DaemonHarness& daemon, const std::string& name) {
  std::vector<json> calls;
  // value() throws on JSON that is not an object, so is_object() has to be tested first. A traced
  // call without arguments still adds an empty object, which keeps the size of the result equal to
  // the number of calls.
  for (const json& entry : daemon.trace())
    if (entry.is_object() && entry.value("kind", "") == "call" && entry.value("name", "") == name)
      calls.push_back(entry.value("args", json::object()));
  return calls;
}

// Packs up to three bytes into the low 24 bits of a word and emits them as four 6-bit characters.
// The single byte 0x01 gives the chunk 0x010000, whose upper groups are 0 and 16, hence "AQ" and
// then "==" as padding. Empty input gives an empty string.
std::string base64(const std::vector<uint8_t>& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t chunk = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    // The third character carries bits of the second byte and the fourth only bits of the third,
    // so each is replaced by padding exactly when its byte is absent.
    out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty vector rather than an error, so a missing file
  // shows up in the caller's comparison.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How many responses carry each result. Engine results arrive later than
// the daemon's own refusals, so responses of one type come in any order.
std::map<std::string, int> resultCounts(const std::vector<json>& lines, const std::string& type) {
  // A response with no result_code is counted under the empty string. Tests that compare the whole
  // map therefore also fail on an unexpected result, not just on a wrong count of the expected
  // ones.
  std::map<std::string, int> counts;
  for (const json& response : responsesIn(lines))
    if (response.value("request_type", "") == type) ++counts[response.value("result_code", "")];
  return counts;
}

// Runs one client with the requests, waiting for `count` messages.
std::vector<json> runRequests(DaemonHarness& daemon, std::vector<std::string> args) {
  std::vector<json> lines;
  // The common options go in front, so callers can begin their own list with further options such
  // as --count or --wait-indication, followed by the requests.
  args.insert(args.begin(), {"--no-greeting", "--timeout", "30"});
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function returning
  // void. The lines come back even when the client fails.
  EXPECT_EQ(daemon.runClient(args, lines), 0);
  return lines;
}

}  // namespace

TEST(DaemonFixPathTest, FixFailingTheSanityCheckIsDroppedOnlyOffTheTarnikFamily) {
  for (const int32_t hardware : {kTarnik, kQuillo}) {
    SCOPED_TRACE(hardware);
    // A latitude of 95 degrees lies beyond the pole, so the fixes of this scenario are out of
    // range whichever family runs it.
    DaemonHarness daemon(hardware, json::object(), json{{"epochs", {{"rateHz", 10}, {"latitude", 95.0}}}});
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    std::filesystem::path out;
    daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"START"})"}, out);
    ASSERT_TRUE(DaemonHarness::waitFor(
        [&] { return indicationsIn(DaemonHarness::readLines(out), "PVTM").size() >= 3; }));
    // The file is read again after the wait, so there may be more than the three indications
    // waited for; the loop checks however many there are.
    const auto pvtm = indicationsIn(DaemonHarness::readLines(out), "PVTM");
    const bool tarnik = hardware == kTarnik;
    for (const json& indication : pvtm) {
      // The indication itself arrives on both families and only its fix may be missing. This must
      // stay an ASSERT ahead of the next access: indication is const, and operator[] on a const
      // json is undefined for a missing key.
      ASSERT_EQ(indication.contains("fix"), tarnik) << indication.dump();
      if (tarnik) {
        EXPECT_DOUBLE_EQ(indication["fix"]["position"].value("latitude", 0.0), 95.0);
      }
    }
    // logPosition gives npos for text that is not in the log, so this demands the drop message on
    // Quillo and its absence on Tarnik.
    EXPECT_EQ(daemon.logPosition("#gdm,pvtmCallback,dropping fix as it failed sanity check,0,1,1,1") !=
                  std::string::npos,
              !tarnik);
    daemon.releaseClients();
    daemon.waitDaemonExit();
  }
}

TEST(DaemonFixPathTest, ReceiverClockGoingBackLogsTheReset) {
  // At 20 epochs per second, epoch 40 comes about 2 s into the session, after the clock has had
  // time to settle into an estimate; it then steps back by 2.5 s.
  DaemonHarness daemon(kTarnik, json::object(),
                       json{{"epochs", {{"rateHz", 20}}},
                            {"receiverClock", {{"mode", "jumpBack"}, {"jumpAtEpoch", 40}, {"jumpNs", 2500000000}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"START"})"}, out);
  ASSERT_TRUE(daemon.waitForLog("#rxClockConv,reset detected,lastNs,"));
  // The next report starts a new estimate from its arrival.
  EXPECT_TRUE(DaemonHarness::waitFor([&] { return countOf(daemon.log(), "#rxClockConv,method,receipt,") >= 2; }));
  daemon.releaseClients();
  daemon.waitDaemonExit();
}

TEST(DaemonFixPathTest, TimeTransferGivesThePulseCentreBetweenItsTickReadings) {
  DaemonHarness daemon(kTarnik);
  daemon.addControlDriver();
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  const auto lines = runRequests(daemon, {"--wait-indication", "TIME_TRANSFER_DATA", R"({"type":"BUILD_DEVICE"})",
                                          R"({"type":"SET_TIME_TRANSFER_PULSE"})"});
  const auto transfers = indicationsIn(lines, "TIME_TRANSFER_DATA");
  ASSERT_EQ(transfers.size(), 1u);
  const json& data = transfers[0]["time_transfer_data_extend"];
  const uint64_t before = uint64Of(data["time_mark_before_abs_tick"]);
  const uint64_t after = uint64Of(data["time_mark_after_abs_tick"]);
  const uint64_t centre = uint64Of(data["time_mark_center_abs_time_ns"]);
  // The strict bounds further down hold only for two distinct, increasing readings, so the test
  // stops here if it has none.
  ASSERT_GT(before, 0u);
  ASSERT_LT(before, after);
  // Absolute ticks are 125/3 ns.
  const uint64_t beforeNs = before * 125 / 3;
  const uint64_t afterNs = after * 125 / 3;
  // Exact equality fixes the rounding too: each reading is cut to whole nanoseconds first, then
  // the mean is. Ticks 25 and 28 become 1041 and 1166 ns with centre 1103, while averaging the
  // ticks before converting would give 1104.
  EXPECT_EQ(centre, (beforeNs + afterNs) / 2);
  // Even readings a single tick apart differ by at least 41 ns after conversion, so the halved sum
  // lies strictly between them.
  EXPECT_GT(centre, beforeNs);
  EXPECT_LT(centre, afterNs);
  EXPECT_TRUE(data.contains("current_cont_minus_abs_ns"));
  EXPECT_TRUE(data["data"].value("is_gps_week_valid", false)) << data.dump();
  // The mark fed the receiver clock model.
  EXPECT_TRUE(daemon.waitForLog("#rxClockConv,method,timemark,rxClockToMct,"));
}

TEST(DaemonAssistanceTest, DeletionFlagsAndConstellationMaskPerFamily) {
  struct Case {
    int32_t hardware;
    uint64_t ueReset;  // what DELETE_GNSS_DATA 0x3 reaches the engine as
  };
  // Quillo gets a different value for 0x3 as a whole, not a translation of each bit: the second
  // request, with flag 2 alone, must arrive as 0x2 on both families.
  for (const Case& c : {Case{kTarnik, 0x3}, Case{kQuillo, 0x400}}) {
    SCOPED_TRACE(c.hardware);
    // Preference bitfield 0x6 (GLONASS and BeiDou).
    DaemonHarness daemon(c.hardware, json{{"BigPowerSwitch", false},
                                          {"EnableGps", false},
                                          {"EnableGlonass", true},
                                          {"EnableBeidou", true},
                                          {"EnableGalileo", false},
                                          {"EnableQzss", false},
                                          {"EnableSbas", false}});
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    runRequests(daemon, {R"({"type":"BUILD_DEVICE"})",
                         R"({"type":"DELETE_GNSS_DATA","delete_gnss_data":{"delete_flags":"3"}})",
                         R"({"type":"DELETE_GNSS_DATA","delete_gnss_data":{"delete_flags":"2"}})",
                         R"({"type":"SET_CONFIG_ENABLE_GNSS_CONSTELLATIONS",)"
                         R"("set_config_enable_gnss_constellations":{"enable_flags":1,"disable_flags":2}})"});
    const auto deletions = callsNamed(daemon, "deleteGnssData");
    // Both deletions are indexed below in the order they were sent, so the count has to be certain
    // first.
    ASSERT_EQ(deletions.size(), 2u);
    EXPECT_EQ(deletions[0].value("deletionFlags", 0ull), c.ueReset);
    EXPECT_EQ(deletions[1].value("deletionFlags", 0ull), 0x2u);
    const auto constellations = callsNamed(daemon, "setConfigEnableGnssConstellations");
    ASSERT_FALSE(constellations.empty());
    // The forced flags are applied on top of the preferences: 0x6 with 0x1 enabled is 0x7, and
    // with 0x2 disabled it is 0x5. The last call is the one examined, so earlier calls with other
    // masks do not matter.
    EXPECT_EQ(constellations.back().value("constellations", 0u), 0x5u);
    EXPECT_NE(daemon.logPosition("#gdm,setConfigEnableGnssConstellations,default,0x6,forceEnable,0x1,forceDisable,0x2,"
                                 "net,0x5"),
              std::string::npos);
  }
}

TEST(DaemonAssistanceTest, AssistanceTimeIsCarriedForwardOnTarnikWithinItsAgeLimit) {
  const uint64_t gpsNs = 1'400'000'000'000'000'000ull;
  // The stamp is taken when the request text is built, before the client starts. The age the
  // daemon sees is therefore ageNs plus the client's start-up and the time on the way.
  auto request = [&](uint64_t ageNs) {
    return json{{"type", "INJECT_ASSISTANCE_TIME"},
                {"inject_assistance_time",
                 {{"gps_nanoseconds", std::to_string(gpsNs)},
                  {"uncertainty_nanoseconds", "1000"},
                  {"continuous_time_ns", std::to_string(continuousNowNs() - ageNs)}}}}
        .dump();
  };
  {
    DaemonHarness daemon(kTarnik);
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    // Taken before either request is built, so it is later than the stamps they carry, which are
    // set 3 s and 6 s back. A time passed on with its old stamp would fall below it.
    const uint64_t sent = continuousNowNs();
    const auto lines = runRequests(daemon, {R"({"type":"BUILD_DEVICE"})", request(3'000'000'000ull),
                                            request(6'000'000'000ull)});
    EXPECT_EQ(resultCounts(lines, "INJECT_ASSISTANCE_TIME"), (std::map<std::string, int>{{"kAborted", 1}, {"kSuccess", 1}}));
    const auto calls = callsNamed(daemon, "injectAssistanceTime");
    // The refused request must not reach the engine, so the one call has to belong to the 3 s
    // request.
    ASSERT_EQ(calls.size(), 1u);
    // Advanced by the request's age (3 s and its time on the way), stamped now.
    const int64_t advance = static_cast<int64_t>(calls[0].value("gpsTimeNs", 0ull) - gpsNs);
    EXPECT_GE(advance, 3'000'000'000ll);
    // Starting from an age of 3 s leaves almost 2 s for a slow client before this bound is
    // reached.
    EXPECT_LT(advance, 4'999'999'999ll);
    EXPECT_GE(calls[0].value("continuousTimeNs", 0ull), sent);
    EXPECT_NE(daemon.logPosition("#gdm,injectAssistanceTime,Warning,Failed prop sanity check,propagation_ms,"),
              std::string::npos);
  }
  {
    DaemonHarness daemon(kQuillo, buildAtOnce());
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    // The age that Tarnik refuses is accepted here, and the GPS time reaches the engine without
    // being advanced.
    const auto lines = runRequests(daemon, {R"({"type":"BUILD_DEVICE"})", request(6'000'000'000ull)});
    EXPECT_EQ(resultsIn(lines).at("INJECT_ASSISTANCE_TIME"), "kSuccess");
    const auto calls = callsNamed(daemon, "injectAssistanceTime");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value("gpsTimeNs", 0ull), gpsNs);
  }
}

TEST(DaemonAssistanceTest, QuilloReferencePositionUncertaintyIsInflatedAndBadUncertaintiesRefused) {
  // The uncertainties are passed as json rather than double so that a request can carry the string
  // "NaN", for which JSON has no number.
  auto request = [](const json& semiMajor, const json& semiMinor) {
    return json{{"type", "INJECT_ASSISTANCE_POSITION"},
                {"inject_assistance_position",
                 {{"position",
                   {{"latitude", 37.5},
                    {"longitude", -122.0},
                    {"alt_wgs84", 20.0},
                    {"vertical_uncertainty", 50.0},
                    {"semi_major_horizontal_uncertainty", semiMajor},
                    {"semi_minor_horizontal_uncertainty", semiMinor},
                    {"semi_major_azimuth_horizontal_uncertainty", 10.0},
                    {"reliability", "REL_kHigh"}}},
                  {"altitude_valid", true},
                  {"continuous_time_ns", "1000"}}}}
        .dump();
  };
  struct Case {
    int32_t hardware;
    double semiMajor, semiMinor, vertical;  // what the engine receives for 30 / 40 / 50 m
  };
  // On Quillo the horizontal pair is scaled together until its root sum of squares is 10 km: 30
  // and 40 m combine to 50 m, so the factor is 200 and gives 6000 and 8000 m. The vertical value
  // is not scaled by that factor, since 50 m becomes 200 m and not 10000 m.
  for (const Case& c : {Case{kQuillo, 6000, 8000, 200}, Case{kTarnik, 30, 40, 50}}) {
    SCOPED_TRACE(c.hardware);
    DaemonHarness daemon(c.hardware, buildAtOnce());
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    const auto lines = runRequests(daemon, {R"({"type":"BUILD_DEVICE"})", request(30.0, 40.0), request(0.0, 0.0),
                                            request("NaN", 40.0), request(8000.0, 6000.0)});
    const bool quillo = c.hardware == kQuillo;
    // The two refusals on Quillo are the zero pair, which no factor can bring to 10 km, and the
    // NaN.
    EXPECT_EQ(resultCounts(lines, "INJECT_ASSISTANCE_POSITION"),
              quillo ? (std::map<std::string, int>{{"kInvalidArgument", 2}, {"kSuccess", 2}})
                     : (std::map<std::string, int>{{"kSuccess", 4}}));
    const auto calls = callsNamed(daemon, "injectAssistancePosition");
    ASSERT_EQ(calls.size(), quillo ? 2u : 4u);
    // Only the inflation refuses what it cannot scale: elsewhere the values
    // pass as given (a NaN shows as null in the trace).
    if (quillo) {
      for (const json& call : calls) EXPECT_TRUE(call["semiMajorUncertainty"].is_number()) << call.dump();
    }
    // The trace is in call order and the 30 / 40 m request was sent first, so it is the first call
    // on both families.
    EXPECT_DOUBLE_EQ(calls[0].value("semiMajorUncertainty", 0.0), c.semiMajor);
    EXPECT_DOUBLE_EQ(calls[0].value("semiMinorUncertainty", 0.0), c.semiMinor);
    EXPECT_DOUBLE_EQ(calls[0].value("verticalUncertainty", 0.0), c.vertical);
    EXPECT_EQ(calls[0].value("reliability", 0), 75);
    // Already 10 km wide: factor 1, only the vertical floor.
    EXPECT_DOUBLE_EQ(calls.back().value("semiMajorUncertainty", 0.0), 8000.0);
    // The last call is the 8000 / 6000 m request on both families, though it is the second call on
    // Quillo and the fourth on Tarnik.
    EXPECT_DOUBLE_EQ(calls.back().value("verticalUncertainty", 0.0), quillo ? 200.0 : 50.0);
    EXPECT_EQ(daemon.logPosition("#gdm,injectAssistancePosition,inflating ref pos unc by factor,200.00") !=
                  std::string::npos,
              quillo);
  }
}

TEST(DaemonAssistanceTest, LzmaAssistanceFileIsDecodedAndKeptOnDiskWhereTheFamilyKeepsIt) {
  struct Case {
    int32_t hardware;
    bool keepsCopy;
    int fileKind;
  };
  for (const Case& c : {Case{kTarnik, true, 3}, Case{kQuillo, false, 4}}) {
    SCOPED_TRACE(c.hardware);
    DaemonHarness daemon(c.hardware, buildAtOnce());
    // 40000 bytes of content, compressed by the real tool in the legacy
    // LZMA format.
    std::vector<uint8_t> raw(40000);
    // The content is the same in every run, so the copy on disk can be compared byte for byte. The
    // product's low byte repeats after 256 bytes; the shifted term stretches the pattern to 8192.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>((i * 7919u) ^ (i >> 5));
    const auto rawPath = daemon.root() / "ee.bin";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before xz reads it.
    std::ofstream(rawPath, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), raw.size());
    const std::string command = "xz --format=lzma -c '" + rawPath.string() + "' > '" + rawPath.string() + ".lzma'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> compressed = readBytes(rawPath.string() + ".lzma");
    std::vector<uint8_t> corrupt = compressed;
    // The legacy LZMA header takes the first 13 bytes. Damage starting at byte 20 leaves it
    // intact, so decoding begins normally and fails on the compressed data.
    for (size_t i = 20; i < corrupt.size(); i += 3) corrupt[i] ^= 0x5a;
    auto request = [](const std::vector<uint8_t>& bytes) {
      return json{{"type", "INJECT_ASSISTANCE_FILE"},
                  {"inject_assistance_file",
                   {{"predictions_file", base64(bytes)}, {"compression_type", "CompressionType_LZMA"}}}}
          .dump();
    };
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    // The six messages are four responses, for the build and the three files, and the two decoded
    // indications that the intact files produce.
    const auto lines = runRequests(daemon, {"--count", "6", R"({"type":"BUILD_DEVICE"})", request(compressed),
                                            request(compressed), request(corrupt)});
    EXPECT_EQ(resultCounts(lines, "INJECT_ASSISTANCE_FILE"),
              (std::map<std::string, int>{{"kInvalidArgument", 1}, {"kSuccess", 2}}));
    const auto decoded = indicationsIn(lines, "DECODED_EXTENDED_EPHEMERIS");
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_TRUE(decoded[0]["decoded_extended_ephemeris"].value("m_is_data_integrity_valid", false));
    const auto calls = callsNamed(daemon, "injectAssistanceFile");
    ASSERT_EQ(calls.size(), 2u);  // the corrupt file reached no engine
    // The size is that of the raw content, so what reached the engine is the decompressed file and
    // not the transferred bytes.
    EXPECT_EQ(calls[0].value("size", 0u), raw.size());
    EXPECT_EQ(calls[0].value("fileKind", 0), c.fileKind);
    EXPECT_NE(daemon.logPosition("#gdm,#ee,Failed to decompress assistance file,lzma,"), std::string::npos);
    EXPECT_NE(daemon.logPosition("#gdm,#ee,decodedEphemeris,integrityValid,1,"), std::string::npos);

    const auto copy = daemon.root() / "var/db/orbitd/lto2.dat";
    ASSERT_EQ(std::filesystem::exists(copy), c.keepsCopy);
    if (c.keepsCopy) {
      EXPECT_EQ(readBytes(copy), raw);
      // The first injection finds no copy and writes one; the second brings identical content,
      // finds 40000 bytes already there and leaves the copy as it is.
      EXPECT_NE(daemon.logPosition("#gdm,INJECT_ASSISTANCE_FILE,writeRequired,1,existingSize,0,"), std::string::npos);
      EXPECT_NE(daemon.logPosition("#gdm,INJECT_ASSISTANCE_FILE,writeRequired,0,existingSize,40000,"),
                std::string::npos);
      // No temporary file may remain next to the finished copy.
      EXPECT_FALSE(std::filesystem::exists(copy.string() + ".tmp"));
    }
  }
}

TEST(DaemonEmergencyTest, ControlPlanePositionSessionWithReportsAndAnAgedResponseTime) {
  struct Case {
    uint32_t responseTime;
    double ageSeconds;
    uint32_t engineGets;  // for an age measured as given
  };
  // The three cases are an age that is deducted (20 - 3.4 rounded = 17), an age above 10 s that
  // leaves the response time at 20, and an age longer than the response time, where 2 - 4 is
  // negative and the engine gets 1 instead.
  for (const Case& c : {Case{20, 3.4, 17}, Case{20, 12, 20}, Case{2, 4, 1}}) {
    SCOPED_TRACE(c.ageSeconds);
    DaemonHarness daemon(kTarnik);
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    // The client is given this moment as the request's time, which makes the request look old
    // without the test having to wait.
    const uint64_t sentAt = continuousNowNs() - static_cast<uint64_t>(c.ageSeconds * 1e9);
    const json start{{"type", "START_EMERGENCY_POSITION"},
                     {"position_request", {{"response_time", c.responseTime}, {"session_id", 7}}}};
    const auto lines = runRequests(
        daemon, {"--time-ns", std::to_string(sentAt), "--wait-indication", "EMERG_SUMMARY_REPORT",
                 R"({"type":"BUILD_DEVICE"})", start.dump(), R"({"type":"STOP_EMERGENCY_POSITION","session_id":7})"});
    const auto calls = callsNamed(daemon, "startEmergencyPositionWithoutContext");
    ASSERT_EQ(calls.size(), 1u);
    // The age as the daemon measured it includes the request's time on its
    // way; the response time is shortened by it, rounded.
    const std::string log = daemon.log();
    const std::string key = "#cp,startEmergencyPosition timeout adjustment,age,";
    const size_t at = log.find(key);
    ASSERT_NE(at, std::string::npos);
    // stod stops at the first character that does not belong to the number, so the rest of the log
    // after the age does no harm.
    const double age = std::stod(log.substr(at + key.size()));
    EXPECT_GE(age, c.ageSeconds);
    uint32_t expected = c.engineGets;
    // Recomputed from the logged age, because the delay on the way can move the rounding: 3.4 s
    // measured as 3.6 s is rounded to 4, and the engine then gets 16 rather than 17.
    if (c.responseTime == 20 && age <= 10) expected = 20 - static_cast<uint32_t>(std::lround(age));
    EXPECT_EQ(calls[0].value("responseTime", 0u), expected);
    // A response time shorter than the age is out of range by what the
    // daemon measured, which a slow start makes more than the stamped age.
    const std::string outOfRange = "#cp,startEmergencyPosition timeout adjustment,out of range,";
    if (c.responseTime == 2) {
      // The logged figure is the signed difference, for example -2 for a measured age of 4.1 s.
      EXPECT_NE(daemon.logPosition(outOfRange + std::to_string(2 - std::lround(age))), std::string::npos);
    } else {
      EXPECT_EQ(daemon.logPosition(outOfRange), std::string::npos);
    }
    EXPECT_EQ(indicationsIn(lines, "EMERG_ASSISTANCE_NEEDED_REPORT").size(), 1u);
    EXPECT_EQ(indicationsIn(lines, "EMERG_POSITION_REPORT").size(), 1u);
    ASSERT_EQ(indicationsIn(lines, "EMERG_SUMMARY_REPORT").size(), 1u);
    // The client was waiting for the summary report and not for the stop to reach the engine, so
    // the trace is polled.
    EXPECT_TRUE(DaemonHarness::waitFor([&] { return !callsNamed(daemon, "stopEmergencyPosition").empty(); }));
  }
}

TEST(DaemonEmergencyTest, DecodeSuplInitAnswersAtOnceAndIndicatesTheOutcome) {
  for (const int returns : {1, 0}) {
    SCOPED_TRACE(returns);
    DaemonHarness daemon(kTarnik, json::object(), json{{"decodeSuplInit", {{"returns", returns}, {"posMethod", 2}}}});
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    // The first decode request has no message bytes and is refused. The second has the value 258,
    // which does not fit a byte.
    const auto lines = runRequests(
        daemon, {"--wait-indication", "EMERG_DECODED_SUPL_INIT", R"({"type":"BUILD_DEVICE"})",
                 R"({"type":"DECODE_SUPL_INIT","supl_init_index":4})",
                 R"({"type":"DECODE_SUPL_INIT","sim_instance":1,"supl_init_vec":[1,258,3],"supl_init_index":4})"});
    const auto answers = responsesIn(lines);
    // The first answer belongs to BUILD_DEVICE; the two decode answers follow it.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].value("result_code", ""), "kInvalidArgument");
    // Success is expected for both values of returns: the response only says that the request was
    // taken, and the result of decoding is in the indication.
    EXPECT_EQ(answers[2].value("result_code", ""), "kSuccess");
    const auto decoded = indicationsIn(lines, "EMERG_DECODED_SUPL_INIT");
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].value("sim_instance", 0), 1);
    const auto calls = callsNamed(daemon, "decodeSuplInit");
    ASSERT_EQ(calls.size(), 1u);
    // Each number is reduced to its low byte, so 258 (0x102) arrives as 02. The single call also
    // shows that the refused request went no further.
    EXPECT_EQ(calls[0].value("message", ""), "010203");
    if (returns) {
      EXPECT_EQ(decoded[0].value("supl_init_decode_result", ""), "SuplInit_DecodeSuccess");
      EXPECT_EQ(decoded[0].value("supl_init_index", 0), 4);
      EXPECT_TRUE(decoded[0].contains("decoded_supl_init"));
    } else {
      EXPECT_EQ(decoded[0].value("supl_init_decode_result", ""), "SuplInit_DecodeFailure");
      // A failed decode carries neither the index nor a message body, so a client can rely on
      // these fields only after a success.
      EXPECT_FALSE(decoded[0].contains("supl_init_index"));
      EXPECT_FALSE(decoded[0].contains("decoded_supl_init"));
    }
  }
}

TEST(DaemonEmergencyTest, SetSuplInitReachesALocalTlsServerThroughTheEngine) {
  auto authority = TestCertificate::authority("orbitd daemon test SUPL CA");
  auto certificate = TestCertificate::server(*authority, {"localhost"}, {"127.0.0.1"});
  // The server has to exist before the daemon is constructed, since the scenario needs its port.
  // Being declared first, it is also destroyed after the daemon.
  TlsTestServer server(TlsTestServer::Mode::kEcho, certificate);
  DaemonHarness daemon(kTarnik, json::object(),
                       json{{"emergency",
                             {{"supl", {{"server", "127.0.0.1"}, {"port", server.port()}, {"request", "00112233"}}}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  json request{{"type", "SET_SUPL_INIT"},
               {"supl_init_vec", {1, 2, 0x1ff}},
               {"serving_cell_lte", false},
               {"supl_context", {{"nsuuid", "account-1"}}}};
  // The key does not exist yet; the first push_back turns the null value that operator[] creates
  // into an array.
  for (uint8_t byte : authority->der()) request["supl_cert"].push_back(byte);
  // The engine answers the request once its exchange with the server ended.
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})", request.dump()}, out);
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return resultsIn(DaemonHarness::readLines(out)).count("SET_SUPL_INIT"); }));
  // The exchange's reports and trace entries may still be on their way
  // when the response arrives.
  auto echoed = [&] {
    // If there are several reads in the trace, the last one decides. The server echoes what it
    // gets, so the bytes read back must equal the request in the scenario.
    bool found = false;
    for (const json& entry : daemon.trace())
      if (entry.value("name", "") == "supl.read") found = entry["args"].value("bytes", "") == "00112233";
    return found;
  };
  EXPECT_TRUE(DaemonHarness::waitFor([&] {
    const auto lines = DaemonHarness::readLines(out);
    return !indicationsIn(lines, "EMERG_SUMMARY_REPORT").empty() &&
           !indicationsIn(lines, "EMERG_SUPL_SESSION_STATUS_REPORT").empty() && server.accepted() == 1 && echoed();
  }));
  // Read again after the wait, so that the checks below see the reports it waited for. They are
  // repeated singly to show which one is missing if the wait timed out.
  const auto lines = DaemonHarness::readLines(out);
  EXPECT_EQ(resultsIn(lines).at("SET_SUPL_INIT"), "kSuccess");
  EXPECT_EQ(indicationsIn(lines, "EMERG_SUMMARY_REPORT").size(), 1u);
  const auto calls = callsNamed(daemon, "setSuplInitWithoutContext");
  ASSERT_EQ(calls.size(), 1u);
  // 0x1ff is cut to its low byte and arrives as ff.
  EXPECT_EQ(calls[0].value("message", ""), "0102ff");
  EXPECT_EQ(server.accepted(), 1);
  EXPECT_TRUE(echoed());
  EXPECT_FALSE(indicationsIn(lines, "EMERG_SUPL_SESSION_STATUS_REPORT").empty());
  EXPECT_NE(daemon.logPosition("#supl,#pdu,"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,#nilr,#supl,SET_SUPL_INIT"), std::string::npos);
}

TEST(DaemonAssistanceTest, DecodedFilesAreIndicatedAndAgeTheFixCrosscheck) {
  // Extended-ephemeris data that began 15 days ago: every fix now lies
  // outside it.
  const uint64_t gpsNowSeconds = static_cast<uint64_t>(std::time(nullptr)) - 315964800 + 18;
  // The start of the data is set by the scenario, 15 * 86400 = 1296000 s before now on the GPS
  // scale. That scale starts 315964800 s after the Unix epoch and runs 18 leap seconds ahead of
  // UTC.
  DaemonHarness daemon(kTarnik, json::object(),
                       json{{"epochs", {{"rateHz", 10}}},
                            {"assistanceFile", {{"dataStartGpsSeconds", gpsNowSeconds - 15 * 86400}}},
                            {"rtiFile", {{"integrity", false}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  // The same filler bytes serve as both files, and the request names no compression type. What the
  // engine reports about them comes from the scenario and not from their content.
  const std::string file = base64(std::vector<uint8_t>(64, 0x42));
  std::filesystem::path out;
  // The order matters: both files are sent and DECODED_RTI is awaited before START, so that the
  // ephemeris age is known when the first fixes are checked. STOP goes out only after two fixes.
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"INJECT_ASSISTANCE_FILE","inject_assistance_file":{"predictions_file":")" + file +
                          R"("}})",
                      R"({"type":"INJECT_RTI_FILE","inject_rti_file":{"rti_file":")" + file + R"("}})",
                      "--await-indication", "DECODED_RTI", R"({"type":"START"})", "--await-fixes", "2",
                      R"({"type":"STOP"})"},
                     out);
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return resultsIn(DaemonHarness::readLines(out)).count("STOP"); }));
  const auto lines = DaemonHarness::readLines(out);
  const auto ephemeris = indicationsIn(lines, "DECODED_EXTENDED_EPHEMERIS");
  ASSERT_EQ(ephemeris.size(), 1u);
  EXPECT_EQ(uint64Of(ephemeris[0]["decoded_extended_ephemeris"]["m_time_of_gps_data_start_in_seconds_since_gps_epoch"]),
            gpsNowSeconds - 15 * 86400);
  const auto rti = indicationsIn(lines, "DECODED_RTI");
  ASSERT_EQ(rti.size(), 1u);
  // The default is true, so a missing field fails the check instead of passing as false.
  EXPECT_FALSE(rti[0]["decoded_rti"].value("m_is_data_integrity_valid", true));
  // Too old: logged at error level, and the age not taken from an injected time.
  EXPECT_NE(daemon.logPosition("<Error> #gdm,#ee,decodedEphemeris,integrityValid,1,"), std::string::npos);
  // The age is printed in hundredths of a day, 864 s each, so the seconds the test itself takes do
  // not change the text.
  EXPECT_NE(daemon.logPosition(",ageDays,15.00,isAgeAccurate,0"), std::string::npos);
  EXPECT_NE(daemon.logPosition("<Error> #gdm,decodedRti,integrityValid,0,"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#imag,EE time,device missed detection"), std::string::npos);
  // Counts the fixes with bit 0x2 set in their spoofing flags. Indications without a fix are
  // passed over, and at least the two fixes awaited before STOP must carry the bit.
  size_t flagged = 0;
  for (const json& pvtm : indicationsIn(lines, "PVTM"))
    if (pvtm.contains("fix") && (uint64Of(pvtm["fix"]["spoofing_flags"]) & 2u)) ++flagged;
  EXPECT_GE(flagged, 2u);
}
