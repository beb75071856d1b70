#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

// For tests of a service's lock file: another local user's process that
// opens a file read-only and holds an exclusive flock on it. Needs root (to
// become that user); tests skip without it.
namespace platform::ipc::testing {

// The user the tests play: "nobody".
inline constexpr uid_t kOtherUid = 65534;
inline constexpr gid_t kOtherGid = 65534;

class OtherUserLock {
 public:
  // Returns once the other user's process holds the lock, or could not.
  explicit OtherUserLock(const std::filesystem::path& path) {
    int answer[2];
    int release[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
      ::close(answer[0]);
      ::close(answer[1]);
      return;
    }
    fPid = ::fork();
    if (fPid == 0) {
      // Only async-signal-safe calls between fork and _exit.
      ::close(answer[0]);
      ::close(release[1]);
      char result = 'n';
      if (::setgroups(0, nullptr) == 0 && ::setgid(kOtherGid) == 0 && ::setuid(kOtherUid) == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) result = 'y';
      }
      (void)!::write(answer[1], &result, 1);
      char ignored;
      (void)!::read(release[0], &ignored, 1);  // until the test closes its end
      ::_exit(0);
    }
    ::close(answer[1]);
    ::close(release[0]);
    fRelease = release[1];
    char result = 'n';
    if (fPid > 0 && ::read(answer[0], &result, 1) == 1) fHeld = result == 'y';
    ::close(answer[0]);
  }
  // Ends the process, which releases the lock.
  ~OtherUserLock() {
    if (fRelease >= 0) ::close(fRelease);
    if (fPid > 0) ::waitpid(fPid, nullptr, 0);
  }
  OtherUserLock(const OtherUserLock&) = delete;
  OtherUserLock& operator=(const OtherUserLock&) = delete;

  // Whether the other user opened the file and holds the lock.
  bool held() const { return fHeld; }

 private:
  pid_t fPid = -1;
  int fRelease = -1;
  bool fHeld = false;
};

}  // namespace platform::ipc::testing
