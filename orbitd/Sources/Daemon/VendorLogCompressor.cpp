#include "orbitd/Sources/Daemon/VendorLogCompressor.h"

#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

using Status = VendorLogCompressor::Status;
using Sink = VendorLogCompressor::Sink;

// LZ4 frames of 64 KiB blocks; input is fed in pieces of at most
// kInputPiece bytes so that one output buffer always fits the worst case.
class Lz4Stream final : public VendorLogCompressor {
 public:
  ~Lz4Stream() override { destroy(); }

  // Releases an earlier stream first, so an object can be started again without a leak. On failure
  // fContext is null, which the other methods take as not started.
  bool start() override {
    destroy();
    if (LZ4F_isError(LZ4F_createCompressionContext(&fContext, LZ4F_VERSION))) {
      fContext = nullptr;
      return false;
    }
    fPreferences = LZ4F_preferences_t{};
    fPreferences.frameInfo.blockSizeID = LZ4F_max64KB;
    fPreferences.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
    // The bound covers input that LZ4 may still hold from earlier calls, up to nearly a 64 KiB
    // block, so it exceeds kOutputBufferBytes and decides the size here.
    fBuffer.resize(std::max<size_t>(kOutputBufferBytes, LZ4F_compressBound(kInputPiece, &fPreferences)));
    const size_t header = LZ4F_compressBegin(fContext, fBuffer.data(), fBuffer.size(), &fPreferences);
    if (LZ4F_isError(header)) {
      destroy();
      return false;
    }
    // The header stays at the start of fBuffer, so nothing may write to the buffer before
    // emitHeader() has run.
    fHeaderBytes = header;
    return true;
  }

  Status process(const uint8_t* data, size_t size, const Sink& sink) override {
    if (fContext == nullptr) return Status::kError;
    emitHeader(sink);
    while (size > 0) {
      const size_t piece = std::min(size, kInputPiece);
      const size_t produced = LZ4F_compressUpdate(fContext, fBuffer.data(), fBuffer.size(), data, piece, nullptr);
      if (LZ4F_isError(produced)) return Status::kError;
      // No output is normal: LZ4 collects input until a block is full.
      if (produced > 0) sink(fBuffer.data(), produced);
      data += piece;
      size -= piece;
    }
    return Status::kOk;
  }

  Status flush(const Sink& sink) override {
    if (fContext == nullptr) return Status::kError;
    emitHeader(sink);
    const size_t produced = LZ4F_flush(fContext, fBuffer.data(), fBuffer.size(), nullptr);
    if (LZ4F_isError(produced)) return Status::kError;
    if (produced > 0) sink(fBuffer.data(), produced);
    return Status::kOk;
  }

  // Writes the end mark and the content checksum. The context stays allocated until destroy() or
  // the next start().
  Status finish(const Sink& sink) override {
    if (fContext == nullptr) return Status::kError;
    emitHeader(sink);
    const size_t produced = LZ4F_compressEnd(fContext, fBuffer.data(), fBuffer.size(), nullptr);
    if (LZ4F_isError(produced)) return Status::kError;
    if (produced > 0) sink(fBuffer.data(), produced);
    return Status::kEnd;
  }

  // May be called repeatedly; without a context it only empties the buffer and returns true.
  bool destroy() override {
    bool ok = true;
    if (fContext != nullptr) ok = !LZ4F_isError(LZ4F_freeCompressionContext(fContext));
    fContext = nullptr;
    fBuffer.clear();
    fBuffer.shrink_to_fit();
    return ok;
  }

 private:
  static constexpr size_t kInputPiece = 16384;

  // The frame header waits in the buffer until the first output is due.
  void emitHeader(const Sink& sink) {
    if (fHeaderBytes == 0) return;
    sink(fBuffer.data(), fHeaderBytes);
    fHeaderBytes = 0;
  }

  LZ4F_cctx* fContext = nullptr;
  LZ4F_preferences_t fPreferences{};
  std::vector<uint8_t> fBuffer;
  size_t fHeaderBytes = 0;
};

// Here fActive, not a pointer, tells whether fStream holds an initialised deflate state that
// deflateEnd() must release.
class ZlibStream final : public VendorLogCompressor {
 public:
  ~ZlibStream() override { destroy(); }

  bool start() override {
    destroy();
    fStream = z_stream{};
    if (deflateInit(&fStream, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    fActive = true;
    fBuffer.resize(kOutputBufferBytes);
    return true;
  }

  Status process(const uint8_t* data, size_t size, const Sink& sink) override {
    if (!fActive) return Status::kError;
    while (size > 0) {
      // avail_in is a uInt, which may be narrower than size_t, so larger input is fed in pieces of
      // at most UINT_MAX bytes.
      const uInt piece = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
      fStream.next_in = const_cast<Bytef*>(data);
      fStream.avail_in = piece;
      do {
        fStream.next_out = fBuffer.data();
        fStream.avail_out = static_cast<uInt>(fBuffer.size());
        const int result = deflate(&fStream, Z_NO_FLUSH);
        // A completely filled buffer may mean that more output waits, so the loop calls again. If
        // the output happened to fit exactly, that extra call has nothing to do and returns
        // Z_BUF_ERROR, which is therefore not a failure.
        if (result != Z_OK && result != Z_BUF_ERROR) return Status::kError;
        const size_t produced = fBuffer.size() - fStream.avail_out;
        if (produced > 0) sink(fBuffer.data(), produced);
      } while (fStream.avail_out == 0);
      data += piece;
      size -= piece;
    }
    return Status::kOk;
  }

  Status flush(const Sink& sink) override {
    if (!fActive) return Status::kError;
    fStream.next_in = nullptr;
    fStream.avail_in = 0;
    do {
      fStream.next_out = fBuffer.data();
      fStream.avail_out = static_cast<uInt>(fBuffer.size());
      const int result = deflate(&fStream, Z_SYNC_FLUSH);
      // Z_BUF_ERROR also comes from a second flush with no input since the first, which has
      // nothing to add.
      if (result != Z_OK && result != Z_BUF_ERROR) return Status::kError;
      const size_t produced = fBuffer.size() - fStream.avail_out;
      if (produced > 0) sink(fBuffer.data(), produced);
    } while (fStream.avail_out == 0);
    return Status::kOk;
  }

  Status finish(const Sink& sink) override {
    if (!fActive) return Status::kError;
    fStream.next_in = nullptr;
    fStream.avail_in = 0;
    for (;;) {
      fStream.next_out = fBuffer.data();
      fStream.avail_out = static_cast<uInt>(fBuffer.size());
      // Z_FINISH has to be repeated with fresh output space until Z_STREAM_END. The output is
      // handed over before the result is checked, because the last call delivers the trailer along
      // with that result.
      const int result = deflate(&fStream, Z_FINISH);
      const size_t produced = fBuffer.size() - fStream.avail_out;
      if (produced > 0) sink(fBuffer.data(), produced);
      if (result == Z_STREAM_END) return Status::kEnd;
      if (result != Z_OK && result != Z_BUF_ERROR) return Status::kError;
    }
  }

  bool destroy() override {
    bool ok = true;
    if (fActive) {
      const int result = deflateEnd(&fStream);
      // Z_DATA_ERROR only says the stream was not finished.
      ok = result == Z_OK || result == Z_DATA_ERROR;
    }
    fActive = false;
    fBuffer.clear();
    fBuffer.shrink_to_fit();
    return ok;
  }

 private:
  z_stream fStream{};
  bool fActive = false;
  std::vector<uint8_t> fBuffer;
};

class LzmaStream final : public VendorLogCompressor {
 public:
  ~LzmaStream() override { destroy(); }

  bool start() override {
    destroy();
    fStream = LZMA_STREAM_INIT;
    // On failure fActive stays false, so destroy() does not end a stream that was not set up.
    if (lzma_easy_encoder(&fStream, LZMA_PRESET_DEFAULT, LZMA_CHECK_CRC64) != LZMA_OK) return false;
    fActive = true;
    fBuffer.resize(kOutputBufferBytes);
    return true;
  }

  Status process(const uint8_t* data, size_t size, const Sink& sink) override {
    if (!fActive) return Status::kError;
    fStream.next_in = data;
    fStream.avail_in = size;
    do {
      fStream.next_out = fBuffer.data();
      fStream.avail_out = fBuffer.size();
      const lzma_ret result = lzma_code(&fStream, LZMA_RUN);
      // LZMA_BUF_ERROR only says that a call could make no progress, for instance when the
      // previous one filled the buffer exactly and used up the input.
      if (result != LZMA_OK && result != LZMA_BUF_ERROR) return Status::kError;
      const size_t produced = fBuffer.size() - fStream.avail_out;
      if (produced > 0) sink(fBuffer.data(), produced);
    } while (fStream.avail_in > 0 || fStream.avail_out == 0);
    return Status::kOk;
  }

  // A sync point: the block goes on after it.
  Status flush(const Sink& sink) override { return runToEnd(LZMA_SYNC_FLUSH, Status::kOk, sink); }

  Status finish(const Sink& sink) override { return runToEnd(LZMA_FINISH, Status::kEnd, sink); }

  bool destroy() override {
    // lzma_end() reports no result, so destroy() has no failure to return.
    if (fActive) lzma_end(&fStream);
    fActive = false;
    fBuffer.clear();
    fBuffer.shrink_to_fit();
    return true;
  }

 private:
  // Runs the encoder without new input until `action` is complete, which it
  // reports as the stream's end; that is `done`.
  Status runToEnd(lzma_action action, Status done, const Sink& sink) {
    if (!fActive) return Status::kError;
    fStream.next_in = nullptr;
    fStream.avail_in = 0;
    for (;;) {
      fStream.next_out = fBuffer.data();
      fStream.avail_out = fBuffer.size();
      const lzma_ret result = lzma_code(&fStream, action);
      const size_t produced = fBuffer.size() - fStream.avail_out;
      if (produced > 0) sink(fBuffer.data(), produced);
      // Checked after the sink call, since the final round may carry output too. For a sync flush
      // the encoder accepts new input afterwards; for LZMA_FINISH the stream is over.
      if (result == LZMA_STREAM_END) return done;
      // Each round offers an empty buffer, so here, unlike in process(), LZMA_BUF_ERROR counts as
      // a failure.
      if (result != LZMA_OK) return Status::kError;
    }
  }

  lzma_stream fStream = LZMA_STREAM_INIT;
  bool fActive = false;
  std::vector<uint8_t> fBuffer;
};

// No encoder exists for Quvex here: the stream never starts.
class UnavailableStream final : public VendorLogCompressor {
 public:
  // This makes VendorLogger::initCompression() turn compression off and continue with plain files.
  bool start() override { return false; }
  Status process(const uint8_t*, size_t, const Sink&) override { return Status::kError; }
  Status flush(const Sink&) override { return Status::kError; }
  Status finish(const Sink&) override { return Status::kError; }
  bool destroy() override { return true; }
};

}  // namespace

// Returns an object for every value, also one outside the enum; a missing encoder shows only when
// start() returns false.
std::unique_ptr<VendorLogCompressor> VendorLogCompressor::create(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::kLz4: return std::make_unique<Lz4Stream>();
    case Algorithm::kZlib: return std::make_unique<ZlibStream>();
    case Algorithm::kLzma: return std::make_unique<LzmaStream>();
    case Algorithm::kQuvex: break;
  }
  return std::make_unique<UnavailableStream>();
}

// VendorLogger also uses these strings as file name suffixes, so changing one changes the names of
// new log files.
const char* VendorLogCompressor::name(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::kLz4: return "lz4";
    case Algorithm::kQuvex: return "quvex";
    case Algorithm::kZlib: return "zlib";
    case Algorithm::kLzma: return "lzma";
  }
  return "unk";
}
