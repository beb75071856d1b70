#include "platform/system/DeviceIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/log/Log.h"
#include "platform/system/tests/TempDir.h"

using namespace platform::system;

namespace {

std::filesystem::path writeFile(const std::filesystem::path& file, const std::string& text,
                                mode_t mode = 0644) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
  ::chmod(file.c_str(), mode);
  return file;
}

const char* kFull = R"({"BoardNumber": 33, "DeviceClass": "Halvin", "ProductCode": 8196,
                        "BoardModel": "LM33", "InHouseBuild": true})";

}  // namespace

TEST(DeviceIdentity, TrustedFileGivesEveryField) {
  TempDir dir;
  IdentityResult result = loadDeviceIdentity(writeFile(dir.path() / "device.json", kFull));
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.identity.hardwareNumber, 33);
  EXPECT_EQ(result.identity.deviceClass, "Halvin");
  EXPECT_EQ(result.identity.productType, 8196u);
  EXPECT_EQ(result.identity.hardwareModel, "LM33");
  EXPECT_TRUE(result.identity.internalBuild);
}

TEST(DeviceIdentity, MissingKeysKeepTheUnknownValues) {
  TempDir dir;
  IdentityResult result =
      loadDeviceIdentity(writeFile(dir.path() / "device.json", R"({"BoardNumber": 7, "Extra": 1})"));
  ASSERT_TRUE(result.ok()) << result.message;
  DeviceIdentity expected;
  expected.hardwareNumber = 7;
  EXPECT_EQ(result.identity, expected);
}

TEST(DeviceIdentity, BadFilesGiveTheUnknownIdentityAndAnErrorLine) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file at all
    mode_t mode;
    IdentityError error;
  };
  const std::vector<Case> cases = {
      {"missing", nullptr, 0644, IdentityError::kMissing},
      {"group-writable", kFull, 0664, IdentityError::kUntrusted},
      {"world-writable", kFull, 0646, IdentityError::kUntrusted},
      {"truncated JSON", R"({"BoardNumber": 33)", 0644, IdentityError::kMalformed},
      {"empty file", "", 0644, IdentityError::kMalformed},
      {"not an object", "[33]", 0644, IdentityError::kMalformed},
      {"number as text", R"({"BoardNumber": "33"})", 0644, IdentityError::kMalformed},
      {"fractional number", R"({"BoardNumber": 33.5})", 0644, IdentityError::kMalformed},
      {"number out of range", R"({"BoardNumber": 4294967296})", 0644, IdentityError::kMalformed},
      {"negative product type", R"({"ProductCode": -1})", 0644, IdentityError::kMalformed},
      {"class not text", R"({"BoardNumber": 1, "DeviceClass": 5})", 0644, IdentityError::kMalformed},
      {"internal not bool", R"({"InHouseBuild": 1})", 0644, IdentityError::kMalformed},
      {"trailing garbage", R"({"BoardNumber": 1} x)", 0644, IdentityError::kMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::path file = dir.path() / "device.json";
    if (c.content != nullptr) writeFile(file, c.content, c.mode);
    platform::log::Capture capture;
    IdentityResult result = loadDeviceIdentity(file);
    EXPECT_EQ(result.error, c.error) << result.message;
    EXPECT_EQ(result.identity, DeviceIdentity{});
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(capture.count(std::string("device identity,") + identityErrorName(c.error)), 1u);
  }
}

TEST(DeviceIdentity, FileOfAnotherOwnerOrNotARegularFileIsUntrusted) {
  TempDir dir;
  EXPECT_EQ(loadDeviceIdentity(dir.path()).error, IdentityError::kUntrusted);  // a directory

  std::filesystem::path file = writeFile(dir.path() / "device.json", kFull);
  if (::geteuid() != 0) GTEST_SKIP() << "changing the owner needs root";
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  IdentityResult result = loadDeviceIdentity(file);
  EXPECT_EQ(result.error, IdentityError::kUntrusted);
  EXPECT_EQ(result.identity, DeviceIdentity{});
}

TEST(DeviceIdentity, ProcessIdentityAndCapabilityQueryComeFromTheSystemRoot) {
  TempDir dir;
  writeFile(dir.path() / "etc/lumaro/device.json",
            R"({"BoardNumber": 13, "DeviceClass": "Halvin", "InHouseBuild": false})");
  ASSERT_EQ(::setenv("LUMARO_ROOT", dir.path().c_str(), 1), 0);
  const DeviceIdentity& identity = deviceIdentity();
  ::unsetenv("LUMARO_ROOT");

  EXPECT_EQ(identity.hardwareNumber, 13);
  EXPECT_EQ(&deviceIdentity(), &identity) << "read once, kept for the process";
  EXPECT_EQ(deviceCapability("DeviceClass"), "Halvin");
  EXPECT_EQ(deviceCapability("BoardNumber"), "13");
  EXPECT_EQ(deviceCapability("InHouseBuild"), "false");
  EXPECT_EQ(deviceCapability("BoardModel"), std::nullopt);  // not in the file
  EXPECT_EQ(deviceCapability("ProductCode"), std::nullopt);
  EXPECT_EQ(deviceCapability("NoSuchKey"), std::nullopt);
}
