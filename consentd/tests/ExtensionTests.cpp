// Handing an approved purchase to an app extension: choice by product type,
// the default extension, untrusted manifests, and exit statuses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "consentd/Daemon/ExtensionManager.h"
#include "consentd/tests/TestSupport.h"
#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using testing::readFileText;
using testing::TempRoot;
using testing::waitUntil;

// Runs the shared ExtensionManager against manifests and a small shell script kept under a
// temporary root. SetUp prepares the trusted folder and the script, addExtension writes a manifest
// whose arguments tell the script where to copy its input and how to exit, and result builds the
// purchase to hand over. The return value of notifyWithResult tells whether an extension was
// started, while the outcome arrives later in the log, so tests wait for that line before reading
// the output. The members are public because the case lambdas in NoUsableExtension reach them
// through an ExtensionTest reference, which protected access would refuse.
class ExtensionTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The temporary root is a member and exists before SetUp runs, so the folder is asked for with
    // that root in place.
    directory = AppExtension::manifestsDirectory();
    // The mode create_directories gives depends on the umask, so it is then set to exactly 0755. A
    // folder writable by group or others is refused, as WritableFolderIsNotTrusted shows.
    std::filesystem::create_directories(directory);
    ::chmod(directory.c_str(), 0755);
    // The extension copies its input to the file it is given and exits
    // with the status it is given.
    auto script = root.path() / "usr/libexec/nodwell-extension";
    std::filesystem::create_directories(script.parent_path());
    // cat reads until end of input, so the script exits only after its whole input has been sent.
    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // made executable.
    std::ofstream(script) << "#!/bin/sh\ncat > \"$1\"\nexit \"$2\"\n";
    ::chmod(script.c_str(), 0755);
  }

  // Writes a manifest; the extension writes its input to <root>/out/<name>.
  std::filesystem::path addExtension(const std::string& file, const std::string& identifier,
                                     platform::Value productTypes, int exitStatus = 0,
                                     const std::string& point = kNodwellExtensionPoint) {
    // The script's redirection creates the file but not its parent folder, so the folder has to
    // exist before the script runs.
    std::filesystem::create_directories(root.path() / "out");
    platform::Dictionary info;
    // A null value leaves the key out of the manifest altogether, which is different from an empty
    // list.
    if (!productTypes.isNull()) info.set(kExtensionSupportedProductTypesKey, productTypes);
    platform::Value manifest(platform::Dictionary{
        {"identifier", identifier},
        {"extensionPoint", point},
        {"Info", platform::Value(info)},
        {"executable", "/usr/libexec/nodwell-extension"},
        {"arguments", platform::Array{(root.path() / "out" / file).string(), std::to_string(exitStatus)}},
    });
    auto path = directory / (file + ".json");
    // The stream is closed by the end of this statement, and the mode is then fixed at 0644
    // whatever the umask. With 0666 the manifest would no longer be used.
    std::ofstream(path) << platform::encodeJson(manifest).bytes;
    ::chmod(path.c_str(), 0644);
    // Nothing creates this file until the script runs, so its existence shows that the extension
    // was started.
    return root.path() / "out" / file;
  }

  // Just the product type varies. Calling this twice with the same type gives results that compile
  // to equal values, which lets a test rebuild what it sent.
  static KJResult result(const std::string& productType) {
    return KJResult(std::string("com.example.app"), "price=0&salableVelmId=5", "5", productType);
  }

  TempRoot root;
  std::filesystem::path directory;
};

// Two manifests list "app", b-first and c-second, and the one whose file name sorts first must
// win. a-other lists just "book" and is passed over, and the default is not consulted because a
// match was found.
TEST_F(ExtensionTest, FirstExtensionListingTheProductTypeGetsTheResult) {
  platform::log::Capture capture;
  auto other = addExtension("a-other", "com.example.other", platform::Array{"book"});
  auto first = addExtension("b-first", "com.example.first", platform::Array{"book", "app"});
  auto second = addExtension("c-second", "com.example.second", platform::Array{"app"});
  addExtension("d-default", kDefaultNodwellExtensionIdentifier, platform::Value());
  std::optional<KJError> error;
  ASSERT_TRUE(ExtensionManager::sharedExtensionManager().notifyWithResult(result("app"), &error));
  // The call returns without the outcome, so reading the output before this line is logged could
  // find it missing or half written.
  ASSERT_TRUE(waitUntil([&] { return capture.contains("ExtensionManager: Extension completed. Request identifier: "); }));
  auto input = platform::decodeJson(readFileText(first));
  ASSERT_TRUE(input.ok()) << readFileText(first);
  EXPECT_EQ(input.value["inputItems"][size_t{0}]["userInfo"][KJRequestExtensionContextUserInfoKeyResult],
            result("app").compile());
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_FALSE(capture.contains("Found default extension"));
}

// No usable manifest lists "app" as an array element at the right extension point, so the default
// gets the result although its own list names only "music".
TEST_F(ExtensionTest, DefaultExtensionTakesOtherProductTypes) {
  platform::log::Capture capture;
  addExtension("a", "com.example.books", platform::Array{"book"});
  addExtension("b", "com.example.notalist", platform::Value("app"));  // not an array: no match
  auto fallback = addExtension("c", kDefaultNodwellExtensionIdentifier, platform::Array{"music"});
  addExtension("d", "com.example.elsewhere", platform::Array{"app"}, 0, "com.example.other-point");
  std::optional<KJError> error;
  ASSERT_TRUE(ExtensionManager::sharedExtensionManager().notifyWithResult(result("app"), &error));
  EXPECT_TRUE(capture.contains("ExtensionManager: Found default extension"));
  ASSERT_TRUE(waitUntil([&] { return capture.contains("Extension completed."); }));
  EXPECT_TRUE(std::filesystem::exists(fallback));
}

// Each arrangement must end in the same error. The manifests in the last two cases use the default
// identifier and list "app", so only the file mode or the extension point can rule them out.
TEST_F(ExtensionTest, NoUsableExtension) {
  struct Case {
    const char* name;
    std::function<void(ExtensionTest&)> arrange;
  };
  std::vector<Case> cases = {
      {"empty folder", [](ExtensionTest&) {}},
      {"world-writable manifest",
       [](ExtensionTest& t) {
         // The mode is loosened after addExtension, which itself sets 0644.
         t.addExtension("x", kDefaultNodwellExtensionIdentifier, platform::Array{"app"});
         ::chmod((t.directory / "x.json").c_str(), 0666);
       }},
      {"other extension point",
       [](ExtensionTest& t) {
         t.addExtension("y", kDefaultNodwellExtensionIdentifier, platform::Array{"app"}, 0, "com.example.elsewhere");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the manifest left by the previous case, which would otherwise take part in this one.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    ::chmod(directory.c_str(), 0755);
    c.arrange(*this);
    std::optional<KJError> error;
    EXPECT_FALSE(ExtensionManager::sharedExtensionManager().notifyWithResult(result("app"), &error));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->title(), "Extension Error");
    EXPECT_EQ(error->message(), "Could not find valid matching extension");
  }
}

// The manifest is a valid match with mode 0644, so the refusal can come only from the folder's
// mode of 0777. This error differs from the one for finding no match.
TEST_F(ExtensionTest, WritableFolderIsNotTrusted) {
  auto out = addExtension("a", kDefaultNodwellExtensionIdentifier, platform::Array{"app"});
  ::chmod(directory.c_str(), 0777);
  platform::log::Capture capture;
  std::optional<KJError> error;
  EXPECT_FALSE(ExtensionManager::sharedExtensionManager().notifyWithResult(result("app"), &error));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message(), "The extensions folder is not trusted");
  EXPECT_TRUE(capture.contains("writable by group or others"));
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A started extension makes notifyWithResult succeed whatever its exit status. The status shows
// only in the log: 0 is completed, 1 is cancelled and 3 is interrupted.
TEST_F(ExtensionTest, ExitStatusGivesTheOutcome) {
  struct Case {
    int status;
    const char* logged;
  };
  std::vector<Case> cases = {
      {0, "Extension completed. Request identifier: "},
      {1, "Extension cancelled. Request identifier: "},
      {3, "Extension interrupted. Request identifier: "},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].status);
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    ::chmod(directory.c_str(), 0755);
    std::string file = "e";
    file += std::to_string(i);
    addExtension(file, "com.example.e", platform::Array{"app"}, cases[i].status);
    // A new capture for each pass keeps the messages of earlier cases out of the checks for absent
    // texts below.
    platform::log::Capture capture;
    std::optional<KJError> error;
    ASSERT_TRUE(ExtensionManager::sharedExtensionManager().notifyWithResult(result("app"), &error));
    ASSERT_TRUE(waitUntil([&] { return capture.contains(cases[i].logged); }));
    for (const auto& other : cases)
      if (other.status != cases[i].status) {
        EXPECT_FALSE(capture.contains(other.logged));
      }
  }
}

// The manifest matches, but the program it names cannot be used. The writable case comes first
// because the second pass deletes the file, and both give the same error.
TEST_F(ExtensionTest, UntrustedOrMissingProgramIsNotStarted) {
  auto out = addExtension("a", "com.example.a", platform::Array{"app"});
  auto program = root.path() / "usr/libexec/nodwell-extension";
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "missing" : "world-writable");
    if (remove) std::filesystem::remove(program);
    else ::chmod(program.c_str(), 0777);
    std::optional<KJError> error;
    EXPECT_FALSE(ExtensionManager::sharedExtensionManager().notifyWithResult(result("app"), &error));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), "The extension's program is not trusted");
  }
  // Checked after both passes, so neither of them may have run the script.
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace consentd
