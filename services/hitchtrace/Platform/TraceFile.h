#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A chunked trace file (format in TraceFormat.h), read through a read-only
// mapping. Opening checks the whole chunk chain, so every Chunk handed out
// lies inside the file. Appending writes new chunks after the last one; the
// appended chunks are not visible through chunks() of the same object.
// One thread at a time.
namespace hitchtrace {

struct Chunk {
  uint32_t tag = 0;
  uint16_t kind = 0;
  uint16_t version = 0;
  uint64_t size = 0;    // payload bytes
  uint64_t offset = 0;  // of the payload in the file
  bool isHeader() const;
};

// Where and why a file stopped reading as a trace file.
struct Damage {
  uint64_t offset = 0;  // byte at which reading stopped
  std::string what;     // what was found there
};

class TraceFile {
 public:
  enum class Mode { kRead, kAppend };

  // Opens and checks the file at path; on failure returns null and sets err
  // to an errno value (EINVAL for a file that is not a valid trace file).
  // When the file is a regular file whose bytes do not read as a trace file,
  // damage (if given) says where and why reading stopped and damage->what is
  // non-empty; it is left empty for every other failure.
  // Append mode opens the file for reading and writing.
  static std::unique_ptr<TraceFile> open(const std::string& path, Mode mode, int& err,
                                         Damage* damage = nullptr);
  // The same over a descriptor that the caller keeps open and owns; append
  // needs the descriptor open for writing.
  static std::unique_ptr<TraceFile> openDescriptor(int fd, Mode mode, int& err,
                                                   Damage* damage = nullptr);
  // Checks bytes already in memory (the caller keeps them alive).
  static std::unique_ptr<TraceFile> fromBytes(std::string_view bytes, int& err,
                                              Damage* damage = nullptr);

  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  const std::vector<Chunk>& chunks() const { return fChunks; }
  // The payload of a chunk of this file, inside the mapping.
  std::string_view data(const Chunk& chunk) const;

  // Appends one chunk at the end of the file. Returns 0 or an errno value;
  // on failure the file is cut back to where it ended before, so a failed
  // append (a full disk) leaves the file as it was.
  int append(uint32_t tag, uint16_t kind, std::string_view payload);
  // Appends regular chunks in order, all or none: on a failure the file is
  // cut back to where it ended before the first. Returns 0 or an errno value.
  int appendAll(const std::vector<std::pair<uint32_t, std::string>>& chunks);

 private:
  TraceFile() = default;
  int load(int fd, bool ownsFd, Mode mode, Damage& damage);
  int parse(Damage& damage);
  // Truncates the file back to `end` after a failed append.
  void cutBack(off_t end);

  int fFd = -1;
  bool fOwnsFd = false;
  Mode fMode = Mode::kRead;
  void* fMap = nullptr;
  uint64_t fMapSize = 0;
  std::string_view fBytes;
  std::vector<Chunk> fChunks;
};

// Serialises a file header and chunks, for a writer that builds a file.
std::string encodeFileHeader();
std::string encodeChunk(uint32_t tag, uint16_t kind, std::string_view payload);

// Writes all bytes to a descriptor at its current offset, retrying on
// interruption and short writes. Returns 0 or an errno value.
int writeAll(int fd, std::string_view bytes);

}  // namespace hitchtrace
