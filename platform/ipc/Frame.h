#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/ipc/Descriptor.h"

// The wire format of a connection: a byte stream of length-prefixed frames
// over a Unix-domain stream socket, with descriptors passed beside it.
//
//   u32  length of everything after this field (little endian)
//   u8   kind (FrameKind)           u8  flags (kFrameExpectsReply)
//   u16  number of descriptors      u32 reserved, 0
//   u64  serial (sender's number, non-zero when a reply is expected)
//   u64  replyTo (serial of the frame this answers, 0 otherwise)
//   per descriptor: u8 kind (DescriptorKind)
//   body: the binary encoding of a value (platform/core), to the end
//
// The descriptors themselves travel with SCM_RIGHTS on the first bytes of
// their frame; FileDescriptor values in the body index them in order.
namespace platform::ipc {

enum class FrameKind : uint8_t {
  Message = 1,  // a dictionary message (or the reply to one)
  Invoke = 2,   // a remote-object call (or its reply)
  Control = 3,  // a request of the platform to the service (termination imminent)
};

inline constexpr uint8_t kFrameExpectsReply = 0x01;

inline constexpr size_t kFrameLengthFieldSize = 4;
inline constexpr size_t kFrameHeaderSize = 24;  // after the length field
// Hard upper bound of a frame; a connection may set a lower one.
inline constexpr size_t kMaxFrameSizeLimit = 64u << 20;
inline constexpr size_t kDefaultMaxFrameSize = 16u << 20;
// Descriptors per frame (below the kernel's SCM_MAX_FD of 253).
inline constexpr size_t kMaxFrameDescriptors = 64;

// What a passed descriptor is to the receiver.
enum class DescriptorKind : uint8_t {
  Plain = 0,     // any file descriptor
  Endpoint = 1,  // an endpoint of an anonymous listener (Endpoint.h)
};

struct Frame {
  FrameKind kind = FrameKind::Message;
  uint8_t flags = 0;
  uint64_t serial = 0;
  uint64_t replyTo = 0;
  std::vector<DescriptorKind> descriptorKinds;  // one per descriptor, in order
  std::vector<UniqueFd> descriptors;            // filled by the decoder
  std::string body;

  bool expectsReply() const { return (flags & kFrameExpectsReply) != 0; }
};

// The bytes of a frame (length field included), without its descriptors.
// Fails (returns false) when the frame would exceed maxFrameSize or carries
// more descriptors than allowed.
bool encodeFrame(const Frame& frame, size_t maxFrameSize, std::string& out,
                 std::string* error = nullptr);
// The same bytes without the body, which follows them on the wire (so a
// sender can write both in one call without copying the body).
bool encodeFrameHeader(const Frame& frame, size_t maxFrameSize, std::string& out,
                       std::string* error = nullptr);

// Cuts a byte stream into frames. Feed it the bytes and descriptors as they
// arrive; any malformed input (oversized or short length, unknown kind,
// non-zero reserved bits, unknown descriptor kinds, descriptors missing or too many) puts the
// decoder into a failed state with a description, after which it accepts
// nothing. Memory use is bounded by maxFrameSize plus the descriptor queue.
// Not thread-safe: one reader at a time.
class FrameDecoder {
 public:
  explicit FrameDecoder(size_t maxFrameSize = kDefaultMaxFrameSize);

  // Descriptors received with the bytes that follow (or came with them).
  // More than a frame may carry, waiting unclaimed, fails the decoder.
  void addDescriptors(std::vector<UniqueFd> descriptors);

  // Appends bytes and moves every completed frame to `out`. Returns false
  // once the decoder has failed (see error()).
  bool feed(const uint8_t* bytes, size_t size, std::vector<Frame>& out);

  // Applies to frames whose length field has not been read yet.
  void setMaxFrameSize(size_t maxFrameSize);

  bool failed() const { return !fError.empty(); }
  const std::string& error() const { return fError; }
  // True when no partial frame is buffered (a clean end of stream).
  bool idle() const { return fBuffer.empty(); }

 private:
  bool fail(std::string message);
  bool parse(const uint8_t* bytes, size_t size, Frame& frame);

  size_t fMaxFrameSize;
  std::vector<uint8_t> fBuffer;
  std::deque<UniqueFd> fPendingDescriptors;
  std::string fError;
};

}  // namespace platform::ipc
