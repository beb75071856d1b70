#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One encoding stream of the vendor log's compression: LZ4 frames (read by
// the lz4 tool), zlib streams (RFC 1950), LZMA in the .xz container (read by
// the xz tool). Quvex has no encoder on this system: its stream never
// starts. A file segment is one stream; segments simply follow each other,
// which the three decoders accept. flush() ends a block inside the stream:
// everything given so far can then be decoded from the output, also when
// the stream never ends (the process was killed).
//
// Threads: one stream is used by one thread at a time (the vendor log's
// queue).
class VendorLogCompressor {
 public:
  enum class Algorithm { kLz4, kQuvex, kZlib, kLzma };
  enum class Status { kOk, kEnd, kError };
  // Receives each piece of compressed output; the bytes are valid during
  // the call only.
  using Sink = std::function<void(const uint8_t* data, size_t size)>;

  // The size of the output buffer each stream fills and reuses.
  static constexpr size_t kOutputBufferBytes = 32768;

  // A stream for the algorithm, not started yet.
  static std::unique_ptr<VendorLogCompressor> create(Algorithm algorithm);
  // "lz4", "quvex", "zlib", "lzma".
  static const char* name(Algorithm algorithm);

  virtual ~VendorLogCompressor() = default;

  // Starts the stream; false when it cannot start (the stream then stays
  // unusable).
  virtual bool start() = 0;
  // Encodes `size` bytes, handing every piece of output to `sink`.
  virtual Status process(const uint8_t* data, size_t size, const Sink& sink) = 0;
  // Hands `sink` what is needed to decode all input given so far (the end
  // of a block or a sync point); the stream goes on.
  virtual Status flush(const Sink& sink) = 0;
  // Ends the stream: hands the rest of the output, the trailer included, to
  // `sink`. kEnd when the stream ended.
  virtual Status finish(const Sink& sink) = 0;
  // Releases the stream; false when the encoder reports a failure.
  virtual bool destroy() = 0;
};
