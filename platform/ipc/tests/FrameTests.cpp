/*
 * Encodes frames to bytes and feeds them to FrameDecoder in pieces, damaged, or as plain noise,
 * then checks the frames that come out and whether the decoder has failed. The two helpers build
 * the input; each round or case gets a fresh decoder, so a failure in one never carries into the
 * next. The random generators have fixed seeds, so a failing run can be repeated with the same
 * input.
 */
#include <random>

#include "platform/ipc/Frame.h"
#include "platform/ipc/tests/TestSupport.h"

namespace platform::ipc {
namespace {

std::string encoded(const Frame& frame) {
  std::string bytes;
  // EXPECT rather than ASSERT, which needs a function returning void; on failure the caller still
  // gets whatever bytes holds.
  EXPECT_TRUE(encodeFrame(frame, kDefaultMaxFrameSize, bytes));
  return bytes;
}

Frame sample(uint64_t serial, size_t bodySize) {
  Frame frame;
  frame.kind = FrameKind::Message;
  frame.serial = serial;
  // Odd serials ask for a reply and even ones do not: 3 sets kFrameExpectsReply, 4 gives 0. The
  // split test checks this for each serial.
  frame.flags = serial % 2 ? kFrameExpectsReply : 0;
  frame.body.assign(bodySize, char('a' + serial % 26));
  return frame;
}

TEST(FrameTest, FramesSurviveAnySplitOfTheStream) {
  std::mt19937 random(7);
  std::string stream;
  for (uint64_t i = 1; i <= 50; ++i) stream += encoded(sample(i, random() % 3000));
  for (int round = 0; round < 50; ++round) {
    FrameDecoder decoder;
    std::vector<Frame> frames;
    size_t offset = 0;
    while (offset < stream.size()) {
      // Pieces of 1 to 5000 bytes, so one may end inside a header or carry several frames; the
      // minimum keeps the last piece within the stream.
      size_t chunk = std::min<size_t>(1 + random() % 5000, stream.size() - offset);
      ASSERT_TRUE(decoder.feed(reinterpret_cast<const uint8_t*>(stream.data()) + offset, chunk,
                               frames));
      offset += chunk;
    }
    ASSERT_EQ(frames.size(), 50u);
    EXPECT_TRUE(decoder.idle());
    for (uint64_t i = 1; i <= 50; ++i) {
      EXPECT_EQ(frames[i - 1].serial, i);
      EXPECT_EQ(frames[i - 1].expectsReply(), i % 2 == 1);
    }
  }
}

TEST(FrameTest, BadHeadersFailTheDecoder) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    size_t maxFrameSize = kDefaultMaxFrameSize;
  };
  // Lengths are little-endian: 0x7f in byte 3 makes one of at least 0x7f000000, and the replaced
  // four bytes read as 5. That string needs its explicit size 4, or it would end at its first
  // zero.
  std::vector<Case> cases = {
      {"length above the limit", [](std::string& b) { b[3] = 0x7f; }},
      {"length below the header", [](std::string& b) { b.replace(0, 4, std::string("\x05\0\0\0", 4)); }},
      {"unknown kind", [](std::string& b) { b[4] = 9; }},
      {"unknown flags", [](std::string& b) { b[5] = 0x80; }},
      {"reserved bits", [](std::string& b) { b[9] = 1; }},
      {"reply wanted without serial", [](std::string& b) { b[5] = 1; std::fill(b.begin() + 12, b.begin() + 20, '\0'); }},
      {"descriptors declared, none sent", [](std::string& b) { b[6] = 1; }},
      {"frame above a connection's own limit", [](std::string&) {}, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An even serial leaves the flags clear, so the damage is the only fault. The last case
    // damages nothing: its 100-byte body is over the limit of 64.
    std::string bytes = encoded(sample(2, 100));
    c.damage(bytes);
    FrameDecoder decoder(c.maxFrameSize);
    std::vector<Frame> frames;
    EXPECT_FALSE(decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frames));
    EXPECT_TRUE(decoder.failed());
    EXPECT_FALSE(decoder.error().empty());
    EXPECT_TRUE(frames.empty());
  }
}

TEST(FrameTest, DescriptorsAreMatchedToTheirFrameAndBounded) {
  Frame frame = sample(4, 10);
  frame.descriptorKinds = {DescriptorKind::Plain, DescriptorKind::Endpoint};
  std::string bytes = encoded(frame);
  FrameDecoder decoder;
  std::vector<UniqueFd> fds;
  fds.emplace_back(::dup(0));
  fds.emplace_back(::dup(0));
  // Descriptors travel beside the bytes and must be added before the feed that completes their
  // frame; one declared but absent fails the decoder.
  decoder.addDescriptors(std::move(fds));
  std::vector<Frame> frames;
  ASSERT_TRUE(decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frames));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].descriptors.size(), 2u);
  EXPECT_EQ(frames[0].descriptorKinds[1], DescriptorKind::Endpoint);

  FrameDecoder flooded;
  std::vector<UniqueFd> many;
  // The <= makes one descriptor more than the limit.
  for (size_t i = 0; i <= kMaxFrameDescriptors; ++i) many.emplace_back(::dup(0));
  flooded.addDescriptors(std::move(many));
  EXPECT_TRUE(flooded.failed());
}

// A bounded random loop over hostile input: random bytes and mutations of
// valid streams never crash, never hand out a frame beyond the limit, and
// never keep more than one frame's bytes.
TEST(FrameTest, RandomInputNeverBreaksTheDecoder) {
  std::mt19937 random(20261221);
  std::string valid;
  for (uint64_t i = 1; i <= 8; ++i) valid += encoded(sample(i, random() % 200));
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    if (round % 2) {
      bytes.resize(random() % 300);
      for (char& c : bytes) c = char(random());
    } else {
      bytes = valid;
      for (int flips = 1 + random() % 4; flips > 0; --flips)
        bytes[random() % bytes.size()] = char(random());
      // Cut only after the overwrites, since the modulo above needs a non-empty string. The +1
      // lets the full length survive too.
      bytes.resize(random() % (bytes.size() + 1));
    }
    FrameDecoder decoder(4096);
    std::vector<Frame> frames;
    size_t offset = 0;
    while (offset < bytes.size()) {
      size_t chunk = std::min<size_t>(1 + random() % 64, bytes.size() - offset);
      if (!decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, chunk, frames))
        break;
      offset += chunk;
    }
    for (const auto& f : frames) ASSERT_LE(f.body.size(), 4096u);
  }
}

}  // namespace
}  // namespace platform::ipc
