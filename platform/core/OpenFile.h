#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

// An open file and the outcome of file operations, as values.
namespace platform {

// Success, or the errno of the failure and a text naming the operation and
// the file ("open /var/log/x/app.log: refused, a symbolic link").
struct FileStatus {
  int error = 0;
  std::string text;

  bool ok() const { return error == 0; }
  static FileStatus failure(int error, std::string text) { return {error, std::move(text)}; }
};

// Owns one descriptor, closed when the object goes; movable, not copyable.
// One thread at a time per object.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(FileStatus failure) : fStatus(std::move(failure)) {}
  // Takes ownership of `fd` (>= 0); `name` is used in error texts.
  OpenFile(int fd, std::string name) : fFd(fd), fName(std::move(name)), fStatus() {}
  ~OpenFile();
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Open, or the reason it is not (status()).
  bool ok() const { return fFd >= 0; }
  const FileStatus& status() const { return fStatus; }
  int fd() const { return fFd; }

  // Writes all of `bytes` (at the end when opened for appending), retrying
  // short writes and EINTR.
  FileStatus write(std::string_view bytes);
  // fsync: what was written is on disk when this returns ok.
  FileStatus sync();
  // Closes now and reports a failed close; later calls find it closed.
  FileStatus close();
  // Gives up ownership: the caller closes the returned descriptor.
  int release();

 private:
  int fFd = -1;
  std::string fName;
  FileStatus fStatus = FileStatus::failure(EBADF, "not open");
};

}  // namespace platform
