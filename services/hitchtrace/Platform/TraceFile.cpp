#include "services/hitchtrace/Platform/TraceFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "services/hitchtrace/Platform/Bytes.h"
#include "services/hitchtrace/Platform/TraceFormat.h"

namespace hitchtrace {

bool Chunk::isHeader() const { return kind == format::kChunkKindHeader; }

namespace {

int damaged(Damage& damage, uint64_t offset, std::string what) {
  damage.offset = offset;
  damage.what = std::move(what);
  return EINVAL;
}

}  // namespace

std::unique_ptr<TraceFile> TraceFile::open(const std::string& path, Mode mode, int& err,
                                           Damage* damage) {
  // Non-blocking so that naming a FIFO fails the regular-file check instead
  // of hanging in open.
  int flags = (mode == Mode::kAppend ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  std::unique_ptr<TraceFile> file(new TraceFile());
  Damage found;
  err = file->load(fd, true, mode, found);
  if (damage) *damage = std::move(found);
  if (err != 0) return nullptr;
  return file;
}

std::unique_ptr<TraceFile> TraceFile::openDescriptor(int fd, Mode mode, int& err,
                                                     Damage* damage) {
  std::unique_ptr<TraceFile> file(new TraceFile());
  Damage found;
  err = file->load(fd, false, mode, found);
  if (damage) *damage = std::move(found);
  if (err != 0) return nullptr;
  return file;
}

std::unique_ptr<TraceFile> TraceFile::fromBytes(std::string_view bytes, int& err,
                                                Damage* damage) {
  std::unique_ptr<TraceFile> file(new TraceFile());
  file->fBytes = bytes;
  Damage found;
  err = file->parse(found);
  if (damage) *damage = std::move(found);
  if (err != 0) return nullptr;
  return file;
}

TraceFile::~TraceFile() {
  if (fMap) munmap(fMap, fMapSize);
  if (fOwnsFd && fFd >= 0) ::close(fFd);
}

int TraceFile::load(int fd, bool ownsFd, Mode mode, Damage& damage) {
  fFd = fd;
  fOwnsFd = ownsFd;
  fMode = mode;
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (uint64_t(st.st_size) < format::kFileHeaderSize)
    return damaged(damage, 0, "no trace file header");
  fMapSize = uint64_t(st.st_size);
  void* map = mmap(nullptr, fMapSize, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return errno;
  fMap = map;
  fBytes = std::string_view(static_cast<const char*>(map), fMapSize);
  return parse(damage);
}

int TraceFile::parse(Damage& damage) {
  const auto* base = reinterpret_cast<const uint8_t*>(fBytes.data());
  const uint64_t total = fBytes.size();
  if (total < format::kFileHeaderSize || bytes::get32(base) != format::kFileMagic)
    return damaged(damage, 0, "no trace file header");
  if (bytes::get16(base + 4) != format::kFormatMajor)
    return damaged(damage, 4, "format version " + std::to_string(bytes::get16(base + 4)) +
                                  " is not readable");
  uint64_t offset = format::kFileHeaderSize;
  while (offset < total) {
    if (total - offset < format::kChunkHeaderSize)
      return damaged(damage, offset, "the chunk header is cut short");
    const uint8_t* p = base + offset;
    Chunk chunk;
    chunk.tag = bytes::get32(p);
    chunk.kind = bytes::get16(p + 4);
    chunk.version = bytes::get16(p + 6);
    chunk.size = bytes::get64(p + 8);
    chunk.offset = offset + format::kChunkHeaderSize;
    if (chunk.kind != format::kChunkKindRegular && chunk.kind != format::kChunkKindHeader)
      return damaged(damage, offset, "a chunk of unknown kind " + std::to_string(chunk.kind));
    const uint64_t room = total - chunk.offset;
    if (chunk.size > room)
      return damaged(damage, offset, "a chunk of " + std::to_string(chunk.size) +
                                         " bytes runs past the end of the file");
    const uint64_t padding = (format::kChunkAlignment - chunk.size % format::kChunkAlignment) %
                             format::kChunkAlignment;
    if (padding > room - chunk.size)
      return damaged(damage, offset, "the chunk's padding is cut short");
    fChunks.push_back(chunk);
    offset = chunk.offset + chunk.size + padding;
  }
  return 0;
}

std::string_view TraceFile::data(const Chunk& chunk) const {
  return fBytes.substr(chunk.offset, chunk.size);
}

int TraceFile::append(uint32_t tag, uint16_t kind, std::string_view payload) {
  if (fMode != Mode::kAppend || fFd < 0) return EBADF;
  const off_t end = lseek(fFd, 0, SEEK_END);
  if (end < 0) return errno;
  int err = writeAll(fFd, encodeChunk(tag, kind, payload));
  // A torn chunk would make the whole file unreadable from there on.
  if (err != 0) cutBack(end);
  return err;
}

int TraceFile::appendAll(const std::vector<std::pair<uint32_t, std::string>>& chunks) {
  if (fMode != Mode::kAppend || fFd < 0) return EBADF;
  const off_t end = lseek(fFd, 0, SEEK_END);
  if (end < 0) return errno;
  for (const auto& [tag, payload] : chunks) {
    if (int err = writeAll(fFd, encodeChunk(tag, format::kChunkKindRegular, payload)); err != 0) {
      cutBack(end);
      return err;
    }
  }
  return 0;
}

void TraceFile::cutBack(off_t end) {
  // Truncating frees blocks, so it works on a full disk too.
  while (::ftruncate(fFd, end) != 0 && errno == EINTR) {
  }
  lseek(fFd, end, SEEK_SET);
}

std::string encodeFileHeader() {
  std::string out;
  bytes::put32(out, format::kFileMagic);
  bytes::put16(out, format::kFormatMajor);
  bytes::put16(out, format::kFormatMinor);
  bytes::put64(out, 0);
  return out;
}

std::string encodeChunk(uint32_t tag, uint16_t kind, std::string_view payload) {
  std::string out;
  out.reserve(format::kChunkHeaderSize + payload.size() + format::kChunkAlignment);
  bytes::put32(out, tag);
  bytes::put16(out, kind);
  bytes::put16(out, 1);
  bytes::put64(out, payload.size());
  out.append(payload);
  while (out.size() % format::kChunkAlignment != 0) out.push_back('\0');
  return out;
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(size_t(n));
  }
  return 0;
}

}  // namespace hitchtrace
