// The account store stand-in: active accounts per media type, and refusal
// of account files that others could read.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <fstream>

#include "consentd/Keychain/Keychain.h"
#include "consentd/Mercuvo/PVMAccountStore.h"
#include "consentd/tests/TestSupport.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using testing::TempRoot;

TEST(AccountStoreTest, ActiveAccountsPerMediaType) {
  TempRoot root;
  EXPECT_EQ(PVMAccountStore::sharedAccountStore()->activePellocAccount(), std::nullopt);
  auto path = PVMAccountStore::accountsFilePath();
  std::filesystem::create_directories(path.parent_path());
  ASSERT_EQ(Keychain::add(KeychainQuery{kPVMAccountPasswordService, "1001", std::nullopt}, "pw"), kKeychainSuccess);
  std::ofstream(path) << R"({"pelloc": {"DSID": 1001, "username": "parent@example.com"},
                            "sondrel": {"wareport": {"DSID": 2002, "username": "store", "authToken": "t"},
                                        "music": {"DSID": "3003", "username": "bad"}}})";
  ::chmod(path.c_str(), 0600);
  auto cloud = PVMAccountStore::sharedAccountStore()->activePellocAccount();
  ASSERT_TRUE(cloud.has_value());
  EXPECT_EQ(cloud->DSID, 1001u);
  EXPECT_EQ(cloud->password, "pw");
  auto apps = PVMAccountStore::sharedAccountStoreForMediaType(PVMAccountMediaType::kWareport)->activeSondrelAccount();
  ASSERT_TRUE(apps.has_value());
  EXPECT_EQ(apps->DSID, 2002u);
  EXPECT_EQ(apps->authToken, "t");
  EXPECT_EQ(apps->password, std::nullopt);
  EXPECT_EQ(PVMAccountStore::sharedAccountStoreForMediaType(PVMAccountMediaType::kBooks)->activeSondrelAccount(),
            std::nullopt);
  EXPECT_EQ(PVMAccountStore::sharedAccountStoreForMediaType(PVMAccountMediaType::kMusic)->activeSondrelAccount(),
            std::nullopt);  // a DSID that is no number

  ::chmod(path.c_str(), 0644);
  platform::log::Capture capture;
  EXPECT_EQ(PVMAccountStore::sharedAccountStore()->activePellocAccount(), std::nullopt);
  EXPECT_TRUE(capture.contains("PVMAccountStore: Ignoring the accounts file: readable or writable by group or others"));
}

// A FIFO at the accounts file's path is no accounts file, and never a hang.
TEST(AccountStoreTest, AFifoAsTheAccountsFileIsRefusedWithoutBlocking) {
  TempRoot root;
  auto path = PVMAccountStore::accountsFilePath();
  std::filesystem::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto read = std::async(std::launch::async, [] { return PVMAccountStore::sharedAccountStore()->activePellocAccount(); });
  const bool done = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!done) ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));  // lets a blocked reader go on
  ASSERT_TRUE(done);
  EXPECT_EQ(read.get(), std::nullopt);
}

TEST(AccountStoreTest, PasswordsComeFromTheKeychainNeverFromTheFile) {
  TempRoot root;
  auto path = PVMAccountStore::accountsFilePath();
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << R"({"pelloc": {"DSID": 7, "username": "u", "password": "in-the-file"}})";
  ::chmod(path.c_str(), 0600);
  platform::log::Capture capture;
  auto cloud = PVMAccountStore::sharedAccountStore()->activePellocAccount();
  ASSERT_TRUE(cloud.has_value());
  EXPECT_EQ(cloud->password, std::nullopt);
  EXPECT_TRUE(capture.contains("PVMAccountStore: Ignoring a password in the accounts file"));
  // Another account's item is not this account's password.
  ASSERT_EQ(Keychain::add(KeychainQuery{kPVMAccountPasswordService, "8", std::nullopt}, "other"), kKeychainSuccess);
  EXPECT_EQ(PVMAccountStore::sharedAccountStore()->activePellocAccount()->password, std::nullopt);
  ASSERT_EQ(Keychain::add(KeychainQuery{kPVMAccountPasswordService, "7", std::nullopt}, "kept"), kKeychainSuccess);
  EXPECT_EQ(PVMAccountStore::sharedAccountStore()->activePellocAccount()->password, "kept");
}

}  // namespace
}  // namespace consentd
