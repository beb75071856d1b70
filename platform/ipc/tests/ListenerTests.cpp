// The lock file that marks a named service's live listener, against another
// local user: that user can neither take the lock of a running service nor,
// by holding a lock file of an earlier run, keep the service from starting.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ipc/testing/OtherUserLock.h"
#include "platform/ipc/tests/TestService.h"

namespace platform::ipc {
namespace {

using testing::Client;
using testing::kOtherGid;
using testing::kOtherUid;
using testing::OtherUserLock;
using testing::TempRoot;
using testing::TestService;

// The service answers a request, so it was bound and serves.
void expectServes(const std::string& name) {
  TestService service(name);
  ASSERT_NE(service.listener, nullptr);
  service.answer = [](const Message&, Message& reply) { reply.set("served", Value(true)); };
  {
    Client client(name);
    Event reply = client->sendWithReplySync(Message());
    ASSERT_TRUE(reply.isMessage()) << reply.description();
    EXPECT_TRUE(reply.message.boolean("served"));
  }
  // The service's end of the connection has had its last event before the
  // service goes, so that event never reaches a service already destroyed.
  EXPECT_TRUE(service.events.waitUntil([](const std::vector<Event>& events) {
    return std::any_of(events.begin(), events.end(), [](const Event& e) { return e.isError(ConnectionError::Invalid); });
  }));
}

TEST(ListenerLockTest, LockFileIsPrivateAndAnotherUsersLockDoesNotKeepTheServiceFromStarting) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hold a lock as another user";
  TempRoot root;
  // Other users may pass through the root to the runtime directory (0755).
  ::chmod(root.path().c_str(), 0755);
  std::filesystem::create_directories(Listener::runtimeDirectory());
  const std::string name = "com.test.lock";
  const std::filesystem::path lock = Listener::socketPath(name).string() + ".lock";

  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
  };
  const std::vector<Case> cases = {
      {"a lock file of another user", kOtherUid, 0600},
      {"a lock file of this user that others can read, as older listeners made it", 0, 0644},
      {"a lock file of another user that others can read", kOtherUid, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(lock);
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchown(fd, c.owner, c.owner == 0 ? 0 : kOtherGid), 0);
    ASSERT_EQ(::fchmod(fd, c.mode), 0);
    ::close(fd);
    OtherUserLock held(lock);
    ASSERT_TRUE(held.held()) << "the other user must hold the lock for this case";
    expectServes(name);
  }

  // The lock of a running service: private to this user, and taken.
  TestService service(name);
  ASSERT_NE(service.listener, nullptr);
  struct stat info{};
  ASSERT_EQ(::lstat(lock.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_FALSE(OtherUserLock(lock).held());
  std::string error;
  EXPECT_EQ(Listener::forService(name, &error), nullptr);
  EXPECT_EQ(error, "the service is already served by another listener");
}

}  // namespace
}  // namespace platform::ipc
