#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace hitchtrace {

// A new version of a file, written beside it in the same folder and put in
// its place by a rename only when it is whole: whatever happens before the
// rename (a failure, a kill), the file at the path keeps its old bytes, and
// nothing is ever written through what stands at the path (a FIFO, a device,
// a link). The new file has no name until it is put in place where the file
// system allows (O_TMPFILE), so a killed writer leaves nothing behind; else
// it is a hidden file beside the target, removed when the stage is dropped.
// One thread at a time.
class StagedFile {
 public:
  // Stages a new version of `path`. A file already at the path must be a
  // regular file (not a link, folder, FIFO or device): anything else is
  // refused. Without `copyCurrent` the new file starts empty with exactly
  // `mode`; with it, the current file must exist and the new one starts as
  // its copy, with its mode and (where the process may set it) its owner and
  // group, and the descriptor is positioned at its end. On failure returns
  // null and sets `reason` to the error text.
  static std::unique_ptr<StagedFile> create(const std::string& path, bool copyCurrent, mode_t mode,
                                            std::string& reason);
  // A copy of the file at `path` to append to (create with copyCurrent); a
  // linked path stands for the file it leads to.
  static std::unique_ptr<StagedFile> copyOf(const std::string& path, std::string& reason);
  ~StagedFile();  // a stage not committed is dropped
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // The new file, open for reading and writing.
  int fd() const { return fFd; }
  // Flushes the new file to disk and renames it over the path. Returns 0 or
  // an errno value (the path then keeps its old bytes).
  int commit();
  // Drops the stage now (for a caller about to exit without destructors).
  void discard();

 private:
  StagedFile(int directoryFd, std::string name, int fd, std::string temporaryName);

  int fDirectoryFd;
  std::string fName;           // the target's name in the folder
  int fFd;
  std::string fTemporaryName;  // empty while the new file has no name
  bool fCommitted = false;
};

}  // namespace hitchtrace
