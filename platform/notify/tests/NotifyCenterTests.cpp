// The file-backed notify center in a temporary root: states written and read
// back, and links planted in the shared folder never written through.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/notify/NotifyCenter.h"

namespace platform::notify {
namespace {

class NotifyCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/notify-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fRoot = pattern;
    ::setenv("LUMARO_ROOT", fRoot.c_str(), 1);
    std::filesystem::create_directories(NotifyCenter::directory());
  }
  void TearDown() override {
    ::unsetenv("LUMARO_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(fRoot, ec);
  }
  static std::string text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::filesystem::path fRoot;
};

TEST_F(NotifyCenterTest, PostedStatesAreReadBackAndAMissingOneIsZero) {
  uint64_t state = 99;
  EXPECT_TRUE(NotifyCenter::readState("com.test.never", &state));
  EXPECT_EQ(state, 0u);
  EXPECT_TRUE(NotifyCenter::post("com.test.state", 42));
  EXPECT_TRUE(NotifyCenter::readState("com.test.state", &state));
  EXPECT_EQ(state, 42u);
  EXPECT_FALSE(NotifyCenter::post(".hidden", 1));
  EXPECT_FALSE(NotifyCenter::post("a/b", 1));
  EXPECT_FALSE(NotifyCenter::post(std::string(256, 'n'), 1));
}

// Every name the center accepts can be posted, up to the longest file name
// (its temporary must fit as well).
TEST_F(NotifyCenterTest, NamesUpToTheLongestFileNamePost) {
  for (size_t length : {size_t{200}, size_t{230}, size_t{254}, size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    EXPECT_TRUE(NotifyCenter::post(name, length));
    uint64_t state = 0;
    EXPECT_TRUE(NotifyCenter::readState(name, &state));
    EXPECT_EQ(state, length);
  }
}

// Another user of the shared folder plants links at the names a post would
// write: at the temporary name it used to make ("." name "." pid) and at the
// name itself. Neither target changes, and no state is read through a link.
TEST_F(NotifyCenterTest, LinksInTheSharedFolderAreNeverWrittenOrReadThrough) {
  const auto victim = fRoot / "victim";
  std::ofstream(victim) << "precious\n";
  const auto folder = NotifyCenter::directory();
  std::filesystem::create_symlink(victim, folder / (".com.test.link." + std::to_string(::getpid())));
  EXPECT_TRUE(NotifyCenter::post("com.test.link", 7));
  EXPECT_EQ(text(victim), "precious\n");
  uint64_t state = 0;
  EXPECT_TRUE(NotifyCenter::readState("com.test.link", &state));
  EXPECT_EQ(state, 7u);

  std::ofstream(fRoot / "number") << "5\n";
  std::filesystem::create_symlink(fRoot / "number", folder / "com.test.planted");
  EXPECT_FALSE(NotifyCenter::readState("com.test.planted", &state));
  EXPECT_TRUE(NotifyCenter::post("com.test.planted", 8));  // replaces the link itself
  EXPECT_EQ(text(fRoot / "number"), "5\n");
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "com.test.planted"));
  EXPECT_TRUE(NotifyCenter::readState("com.test.planted", &state));
  EXPECT_EQ(state, 8u);
}

}  // namespace
}  // namespace platform::notify
