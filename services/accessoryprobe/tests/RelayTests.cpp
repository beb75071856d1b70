// The challenge relay over a fake port controller and the registry stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/log/Log.h"
#include "services/accessoryprobe/DriverRegistry/DriverRegistry.h"
#include "services/accessoryprobe/FlashjackControllerHardwareAuthenticationController.h"
#include "services/accessoryprobe/Plugwarden/FakePortController.h"

namespace {

using Controller = FlashjackControllerHardwareAuthenticationController;
using Inputs = FlashjackControllerHardwareAuthenticationInputs;
using plugwarden::FakePortController;
using platform::Bytes;
using platform::Dictionary;

TEST(RelayInputs, Validation) {
  struct Case {
    const char* name;
    Dictionary parameters;
    bool valid;
    size_t challengeBytes;
  };
  std::vector<Case> cases = {
      {"20 characters, 15 bytes", {{"challenge", "AAECAwQFBgcICQoLDA0O"}, {"keyIndex", 1}}, true, 15},
      {"short challenge", {{"challenge", "AAEC"}, {"keyIndex", 0}}, true, 3},
      {"empty challenge", {{"challenge", ""}, {"keyIndex", 0}}, true, 0},
      {"21 characters", {{"challenge", "AAECAwQFBgcICQoLDA0OD"}, {"keyIndex", 0}}, false, 0},
      {"not base64", {{"challenge", "AA*C"}, {"keyIndex", 0}}, false, 0},
      {"unpadded", {{"challenge", "AAE"}, {"keyIndex", 0}}, false, 0},
      {"challenge not a string", {{"challenge", 12}, {"keyIndex", 0}}, false, 0},
      {"no challenge", {{"keyIndex", 0}}, false, 0},
      {"key index 2", {{"challenge", "AAEC"}, {"keyIndex", 2}}, false, 0},
      {"key index -1", {{"challenge", "AAEC"}, {"keyIndex", -1}}, false, 0},
      {"key index a string", {{"challenge", "AAEC"}, {"keyIndex", "1"}}, false, 0},
      {"no key index", {{"challenge", "AAEC"}}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs inputs;
    EXPECT_EQ(inputs.validateAndInitializeParameters(c.parameters), c.valid);
    if (c.valid) {
      EXPECT_EQ(inputs.challenge().size(), c.challengeBytes);
    }
  }
}

class RelayTest : public ::testing::Test {
 protected:
  void TearDown() override {
    plugwarden::setBackend(nullptr);
    drv::Registry::shared().clear();
  }

  std::shared_ptr<FakePortController> install(FakePortController::Options options) {
    auto fake = std::make_shared<FakePortController>(std::move(options));
    plugwarden::setBackend(fake);
    return fake;
  }

  std::shared_ptr<Inputs> inputs(const std::string& challenge, int keyIndex) {
    auto in = std::make_shared<Inputs>();
    EXPECT_TRUE(in->validateAndInitializeParameters({{"challenge", challenge}, {"keyIndex", keyIndex}}));
    return in;
  }
};

TEST_F(RelayTest, SuccessRelaysTheFirstEightResponseBytes) {
  struct Case {
    const char* name;
    bool portwell;
    size_t sentLength;
  };
  const Bytes full = *platform::decodeBase64("AAECAwQFBgcICQoLDA0O");  // 15 bytes
  for (const Case& c : {Case{"portwell sends 8 bytes", true, 8}, Case{"other model sends 15", false, 15}}) {
    SCOPED_TRACE(c.name);
    drv::Registry::shared().clear();
    drv::Registry::shared().add({"port-controller", "PortControllerService", {}, 0});
    if (c.portwell) drv::Registry::shared().add({"portwell", "PortwellDevice", {}, 1});
    auto fake = install(FakePortController::Options{});
    Controller controller;
    controller.setupWithInputs(inputs("AAECAwQFBgcICQoLDA0O", 1));
    controller.start();
    ASSERT_TRUE(controller.isFinished());
    EXPECT_EQ(controller.result().statusCode, 0);
    ASSERT_EQ(fake->challenges().size(), 1u);
    Bytes sent(full.begin(), full.begin() + static_cast<long>(c.sentLength));
    EXPECT_EQ(fake->challenges()[0], sent);
    auto expected = FakePortController::expectedResponse(1, sent);
    ASSERT_TRUE(controller.result().data);
    const auto& text = controller.result().data->find("response")->stringValue();
    EXPECT_EQ(text.size(), 12u);
    EXPECT_EQ(*platform::decodeBase64(text), Bytes(expected.begin(), expected.begin() + 8));
    EXPECT_EQ(fake->openConnections(), 0);
    EXPECT_EQ(fake->heldServices(), 0);
  }
}

TEST_F(RelayTest, AnEmptyOrMissingChallengeIsRelayedAsZeros) {
  drv::Registry::shared().add({"port-controller", "PortControllerService", {}, 0});
  for (bool withInputs : {true, false}) {
    SCOPED_TRACE(withInputs ? "empty challenge" : "no inputs");
    auto fake = install(FakePortController::Options{});
    Controller controller;
    if (withInputs) controller.setupWithInputs(inputs("", 0));
    controller.start();
    ASSERT_TRUE(controller.isFinished());
    EXPECT_EQ(controller.result().statusCode, 0);
    const Bytes zeros(15, 0);
    ASSERT_EQ(fake->challenges().size(), 1u);
    EXPECT_EQ(fake->challenges()[0], zeros);
    auto expected = FakePortController::expectedResponse(0, zeros);
    ASSERT_TRUE(controller.result().data);
    EXPECT_EQ(*platform::decodeBase64(controller.result().data->find("response")->stringValue()),
              Bytes(expected.begin(), expected.begin() + 8));
  }
}

TEST_F(RelayTest, FailuresAndCancellationGiveStatusCodesAndNoData) {
  struct Case {
    const char* name;
    FakePortController::Options options;
    bool cancelBefore;
    int64_t status;
    const char* logLine;
  };
  Controller* running = nullptr;
  auto options = [](bool present, plugwarden::Result open, plugwarden::Result challenge,
                    std::function<void()> during = {}) {
    FakePortController::Options o;
    o.present = present;
    o.openResult = open;
    o.challengeResult = challenge;
    o.duringChallenge = std::move(during);
    return o;
  };
  std::vector<Case> cases = {
      {"no controller", options(false, 0, 0), false, -3, "could not find Plugwarden service for port 1"},
      {"open fails", options(true, plugwarden::kResultNotPermitted, 0), false, -4, "could not open Plugwarden service: "},
      {"challenge fails", options(true, 0, plugwarden::kResultError), false, -7, "Challenge encountered an error: "},
      {"cancelled before a failing open", options(true, plugwarden::kResultNotPermitted, 0), true, -900, nullptr},
      {"cancelled while a failing challenge runs", options(true, 0, plugwarden::kResultError, [&] { running->cancel(); }),
       false, -900, nullptr},
      {"cancelled while a good challenge runs", options(true, 0, 0, [&] { running->cancel(); }), false, -900, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::log::Capture capture;
    auto fake = install(c.options);
    Controller controller;
    running = &controller;
    controller.setupWithInputs(inputs("AAEC", 0));
    if (c.cancelBefore) controller.cancel();
    controller.start();
    EXPECT_TRUE(controller.isFinished());
    EXPECT_EQ(controller.result().statusCode, c.status);
    EXPECT_FALSE(controller.result().data);
    if (c.logLine) {
      EXPECT_TRUE(capture.contains(c.logLine));
    }
    EXPECT_EQ(fake->openConnections(), 0);
    EXPECT_EQ(fake->heldServices(), 0);
  }
}

TEST_F(RelayTest, IssueChallengeKeepsTheHalvesTheOptionsAsk) {
  install(FakePortController::Options{});
  Controller controller;
  plugwarden::Connection connection = 0;
  ASSERT_EQ(controller.connect(&connection), 0);
  Bytes challenge = {1, 2, 3};
  Bytes padded = challenge;
  padded.resize(15, 0);  // a short challenge is sent zero-filled
  auto expected = FakePortController::expectedResponse(0, padded);
  for (uint32_t options : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(options);
    Bytes response = {9, 9};
    EXPECT_EQ(controller.issueChallenge(challenge, 0, &response, options, connection), 0);
    Bytes want;
    if (options & 1) want.insert(want.end(), expected.begin(), expected.begin() + 8);
    if (options & 2) want.insert(want.end(), expected.begin() + 8, expected.end());
    EXPECT_EQ(response, want);
  }
  controller.disconnect(&connection);
  EXPECT_EQ(connection, 0u);
}

}  // namespace
