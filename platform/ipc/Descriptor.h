#pragma once

#include <memory>
#include <utility>

namespace platform::ipc {

// Owns one file descriptor and closes it when destroyed. Move-only.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fFd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fFd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fFd; }
  bool valid() const { return fFd >= 0; }
  explicit operator bool() const { return valid(); }
  // Gives up ownership; the caller closes the returned descriptor.
  int release() { return std::exchange(fFd, -1); }
  void reset(int fd = -1);

 private:
  int fFd = -1;
};

// A file descriptor that travels in a message (passed with SCM_RIGHTS).
// Copies share one open descriptor, which is closed when the last copy goes;
// a receiver that wants to keep it beyond the message calls dup() or take().
// Safe to copy between threads; the descriptor itself is the kernel's.
class Descriptor {
 public:
  Descriptor() = default;
  // Takes ownership of fd.
  explicit Descriptor(UniqueFd fd) : fFd(std::make_shared<UniqueFd>(std::move(fd))) {}
  // Duplicates fd (F_DUPFD_CLOEXEC); the caller keeps its own. Invalid when
  // the duplication fails.
  static Descriptor duplicate(int fd);

  bool valid() const { return fFd && fFd->valid(); }
  explicit operator bool() const { return valid(); }
  // The descriptor, still owned by this object (-1 when invalid).
  int get() const { return fFd ? fFd->get() : -1; }
  // A new descriptor of the caller's own (close-on-exec), or an invalid one.
  UniqueFd dup() const;

 private:
  std::shared_ptr<UniqueFd> fFd;
};

}  // namespace platform::ipc
