// Driver-registry lookups over the registry stand-in.
#include <gtest/gtest.h>

#include <cstring>

#include "services/accessoryprobe/DriverRegistry/DriverRegistry.h"
#include "services/accessoryprobe/WVComponentUtil.h"

namespace {

using platform::Bytes;
using platform::Value;

class ComponentUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& r = drv::Registry::shared();
    r.clear();
    auto root = r.add({"root", "DrvDeviceRoot", {}, 0});
    r.add({"portwell", "PortControllerDevice",
           {{"fw-version", Value::ofData(std::string_view("\x01\x02\x03\x04", 4))},
            {"vendor", "Orvane"},
            {"active", true},
            {"ports", 2},
            {"ratio", 0.5}},
           root});
    r.add({"sensor", "SensorDevice", {{"builtin", true}, {"vendor", "Other"}}, root});
  }
  void TearDown() override { drv::Registry::shared().clear(); }
};

TEST_F(ComponentUtilTest, NameExists) {
  EXPECT_TRUE(WVComponentUtil::DrvRegistryNameExists("portwell"));
  EXPECT_FALSE(WVComponentUtil::DrvRegistryNameExists("portwel"));
  EXPECT_FALSE(WVComponentUtil::DrvRegistryNameExists(""));
  EXPECT_TRUE(WVComponentUtil::DrvRegistryNameExists("sensor", "builtin"));
  EXPECT_FALSE(WVComponentUtil::DrvRegistryNameExists("portwell", "builtin"));
  EXPECT_FALSE(WVComponentUtil::DrvRegistryNameExists("portwell", "", [](drv::Service) { return false; }));
}

TEST_F(ComponentUtilTest, PropertiesAsBytes) {
  struct Case {
    std::string property;
    std::optional<Bytes> bytes;
  };
  int64_t two = 2;
  Bytes twoBytes(8);
  std::memcpy(twoBytes.data(), &two, 8);
  std::vector<Case> cases = {
      {"fw-version", Bytes{1, 2, 3, 4}},
      {"vendor", Bytes{'O', 'r', 'v', 'a', 'n', 'e'}},
      {"active", Bytes{1}},
      {"ports", twoBytes},
      {"ratio", std::nullopt},    // floating point is not supported
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(WVComponentUtil::getDrvRegistryName("portwell", c.property, ""), c.bytes);
  }
  EXPECT_EQ(WVComponentUtil::getDrvRegistryClass("PortControllerDevice", "vendor", ""),
            (Bytes{'O', 'r', 'v', 'a', 'n', 'e'}));
  EXPECT_EQ(WVComponentUtil::getIOregData("PortControllerDevice", "fw-version", 2, ""), (Bytes{1, 2}));
  EXPECT_EQ(WVComponentUtil::getIOregData("PortControllerDevice", "fw-version", 10, ""), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(WVComponentUtil::getIOregData("NoSuchClass", "fw-version", 2, ""), std::nullopt);
}

TEST(ZBTypeRef, SizesAndConversion) {
  EXPECT_EQ(DT_ZBTypeRefSize(Value(true)), 1u);
  EXPECT_EQ(DT_ZBTypeRefSize(Value(7)), 8u);
  EXPECT_EQ(DT_ZBTypeRefSize(Value("h\xC3\xA9llo")), 5u);
  EXPECT_EQ(DT_ZBTypeRefSize(Value::ofData(std::string_view("abc"))), 3u);
  EXPECT_EQ(DT_ZBTypeRefSize(Value(platform::Array{})), 0u);

  uint8_t out[8] = {};
  size_t length = sizeof out;
  EXPECT_EQ(DT_ConvertZBTypeRefToValue(Value("name"), out, &length), 0);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::memcmp(out, "name", 4), 0);
  length = 3;
  EXPECT_EQ(DT_ConvertZBTypeRefToValue(Value("name"), out, &length), 1);  // too small
  length = 8;
  EXPECT_EQ(DT_ConvertZBTypeRefToValue(Value("x"), nullptr, &length), 1);
  EXPECT_EQ(DT_ConvertZBTypeRefToValue(Value(platform::Dictionary{}), out, &length), 1);
}

TEST_F(ComponentUtilTest, FindDevicesByProperty) {
  drv::Service services[1];
  int count = -1;
  EXPECT_EQ(FindDevicesWithProp("DrvService:vendor", std::nullopt, services, 1, &count), 0);
  EXPECT_EQ(count, 2);  // counted beyond the room
  EXPECT_EQ(FindDevicesWithProp("vendor", std::string_view("Orvane"), services, 1, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(FindDevicesWithProp("vendor", std::string_view("Orv"), services, 1, &count), 0);
  EXPECT_EQ(count, 0);  // never compared beyond the wanted bytes
  EXPECT_EQ(FindDevicesWithProp("vendor", std::nullopt, services, 0, &count), 1);
  EXPECT_EQ(findDeviceWithName("portwell"), 1);
  EXPECT_EQ(findDeviceWithName("missing"), 0);
}

TEST(StatusHelper, ArchiveErrors) {
  EXPECT_EQ(WVSharedTestStatusHelper::statusCodeForArchiveError(1), -2009);
  EXPECT_EQ(WVSharedTestStatusHelper::statusCodeForArchiveError(10), -2000);
  EXPECT_EQ(WVSharedTestStatusHelper::statusCodeForArchiveError(11), -999);
  EXPECT_EQ(WVSharedTestStatusHelper::statusCodeForArchiveError(std::nullopt), -999);
}

}  // namespace
