/*
 * Turns a Frame into wire bytes and a received stream back into Frames. The encoders check the
 * limits, then write the fields in the order FrameDecoder::parse reads them, so both sides must
 * change together. On the receiving side, addDescriptors queues descriptors and feed finds the
 * frame boundaries, handing each complete frame to parse, which claims its descriptors from the
 * front of that queue. A frame's descriptors must therefore be added before the bytes that
 * complete it. Every decoding error goes through fail, which is final.
 */
#include "platform/ipc/Frame.h"

#include <algorithm>
#include <cstring>

namespace platform::ipc {
namespace {

void putU16(std::string& out, uint16_t v) {
  out.push_back(char(v));
  out.push_back(char(v >> 8));
}
void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}
void putU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(char(v >> (8 * i)));
}
// The getters read byte by byte, so p needs no alignment; the caller makes sure enough bytes are
// there.
uint16_t getU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t getU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool knownKind(uint8_t kind) {
  return kind == uint8_t(FrameKind::Message) || kind == uint8_t(FrameKind::Invoke) ||
         kind == uint8_t(FrameKind::Control);
}

}  // namespace

bool encodeFrameHeader(const Frame& frame, size_t maxFrameSize, std::string& out,
                       std::string* error) {
  auto fail = [&](const char* text) {
    if (error) *error = text;
    return false;
  };
  // The cap also keeps length within 32 bits for the cast below.
  maxFrameSize = std::min(maxFrameSize, kMaxFrameSizeLimit);
  if (frame.descriptorKinds.size() > kMaxFrameDescriptors) return fail("too many descriptors");
  // Two descriptors and a 10-byte body give 24 + 2 + 10 = 36; the frame then takes 40 bytes on the
  // wire, as the length field does not count itself.
  size_t length = kFrameHeaderSize + frame.descriptorKinds.size() + frame.body.size();
  if (length > maxFrameSize) return fail("message too large");
  // Cleared only after the checks, so a refused frame leaves out as it was.
  out.clear();
  out.reserve(kFrameLengthFieldSize + kFrameHeaderSize + frame.descriptorKinds.size());
  putU32(out, uint32_t(length));
  out.push_back(char(frame.kind));
  out.push_back(char(frame.flags));
  putU16(out, uint16_t(frame.descriptorKinds.size()));
  putU32(out, 0);
  putU64(out, frame.serial);
  putU64(out, frame.replyTo);
  for (DescriptorKind kind : frame.descriptorKinds) out.push_back(char(kind));
  return true;
}

bool encodeFrame(const Frame& frame, size_t maxFrameSize, std::string& out,
                 std::string* error) {
  if (!encodeFrameHeader(frame, maxFrameSize, out, error)) return false;
  out.append(frame.body);
  return true;
}

FrameDecoder::FrameDecoder(size_t maxFrameSize)
    : fMaxFrameSize(std::min(std::max(maxFrameSize, kFrameHeaderSize), kMaxFrameSizeLimit)) {}

void FrameDecoder::setMaxFrameSize(size_t maxFrameSize) {
  // The lower bound lets a frame with no descriptors and no body through whatever the caller asks:
  // 0 becomes 24.
  fMaxFrameSize = std::min(std::max(maxFrameSize, kFrameHeaderSize), kMaxFrameSizeLimit);
}

// A non-empty fError is the failed state, so message must not be empty. The first error is kept.
// Dropping the buffer invalidates pointers into it, parse's p included, so callers return at once.
bool FrameDecoder::fail(std::string message) {
  if (fError.empty()) fError = std::move(message);
  fBuffer.clear();
  fBuffer.shrink_to_fit();
  fPendingDescriptors.clear();
  return false;
}

void FrameDecoder::addDescriptors(std::vector<UniqueFd> descriptors) {
  if (failed()) return;  // dropped, and so closed
  for (auto& fd : descriptors) fPendingDescriptors.push_back(std::move(fd));
  // Counts what waits across all frames: 64 may wait, 65 fail.
  if (fPendingDescriptors.size() > kMaxFrameDescriptors) fail("too many descriptors received");
}

// Needs length >= kFrameHeaderSize, which feed checks first; the fixed-offset reads and the
// subtraction below rely on it. On failure frame may be partly filled and is discarded by feed.
bool FrameDecoder::parse(const uint8_t* p, size_t length, Frame& frame) {
  // p points after the length field; length bytes follow.
  uint8_t kind = p[0];
  if (!knownKind(kind)) return fail("unknown frame kind " + std::to_string(kind));
  frame.kind = FrameKind(kind);
  frame.flags = p[1];
  if (frame.flags & ~kFrameExpectsReply) return fail("unknown frame flags");
  size_t count = getU16(p + 2);
  if (getU32(p + 4) != 0) return fail("reserved header bits set");
  frame.serial = getU64(p + 8);
  frame.replyTo = getU64(p + 16);
  if (frame.expectsReply() && frame.serial == 0) return fail("reply expected without serial");
  if (count > kMaxFrameDescriptors) return fail("too many descriptors in frame");
  size_t offset = kFrameHeaderSize;
  // With length 30, 6 bytes follow the header, so a count of 7 fails here before the table is
  // read.
  if (length - offset < count) return fail("truncated descriptor table");
  frame.descriptorKinds.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint8_t kind = p[offset++];
    if (kind > uint8_t(DescriptorKind::Endpoint)) return fail("unknown descriptor kind");
    frame.descriptorKinds.push_back(DescriptorKind(kind));
  }
  // More may be waiting than this frame claims; the rest stay queued for later frames.
  if (fPendingDescriptors.size() < count) return fail("descriptors missing from frame");
  for (size_t i = 0; i < count; ++i) {
    frame.descriptors.push_back(std::move(fPendingDescriptors.front()));
    fPendingDescriptors.pop_front();
  }
  frame.body.assign(reinterpret_cast<const char*>(p + offset), length - offset);
  return true;
}

// Frames completed before a bad one in the same call stay in out even though the result is false.
bool FrameDecoder::feed(const uint8_t* bytes, size_t size, std::vector<Frame>& out) {
  if (failed()) return false;
  auto checkLength = [&](size_t length) {
    if (length < kFrameHeaderSize) return fail("frame too short");
    if (length > fMaxFrameSize) return fail("frame exceeds the size limit");
    return true;
  };
  for (;;) {
    if (!fBuffer.empty()) {
      // Complete the buffered frame from the new bytes.
      if (fBuffer.size() < kFrameLengthFieldSize) {
        size_t take = std::min(size, kFrameLengthFieldSize - fBuffer.size());
        fBuffer.insert(fBuffer.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (fBuffer.size() < kFrameLengthFieldSize) return true;
      }
      size_t length = getU32(fBuffer.data());
      if (!checkLength(length)) return false;
      size_t total = kFrameLengthFieldSize + length;
      // The buffer takes no byte beyond the current frame, so clearing it after parsing loses
      // nothing; the rest of the input goes round the loop again.
      size_t take = std::min(size, total - fBuffer.size());
      fBuffer.insert(fBuffer.end(), bytes, bytes + take);
      bytes += take;
      size -= take;
      if (fBuffer.size() < total) return true;
      Frame frame;
      if (!parse(fBuffer.data() + kFrameLengthFieldSize, length, frame)) return false;
      fBuffer.clear();
      out.push_back(std::move(frame));
      continue;
    }
    if (size == 0) return true;
    // Frames that lie whole in the new bytes are parsed in place.
    if (size >= kFrameLengthFieldSize) {
      size_t length = getU32(bytes);
      // Checked as soon as the length is known, so an oversized frame is refused without buffering
      // its body.
      if (!checkLength(length)) return false;
      if (size >= kFrameLengthFieldSize + length) {
        Frame frame;
        if (!parse(bytes + kFrameLengthFieldSize, length, frame)) return false;
        out.push_back(std::move(frame));
        bytes += kFrameLengthFieldSize + length;
        size -= kFrameLengthFieldSize + length;
        continue;
      }
    }
    // Less than one whole frame is left; it is copied because parsing resumes in a later call,
    // with other input.
    fBuffer.assign(bytes, bytes + size);
    return true;
  }
}

}  // namespace platform::ipc
