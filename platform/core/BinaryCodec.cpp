/*
 * Turns a Value tree into bytes and back, one tag byte per value followed by its payload. Encoder
 * and Decoder each walk the tree recursively, counting depth from 1 and every value, containers
 * included, against the same limits. The encoder appends to a caller's string and the entry
 * function cuts off partial output on failure. The decoder moves one position through the input
 * and records the message and offset of a failure, which the entry function copies into the
 * result.
 */
#include <bit>
#include <cstring>

#include "platform/core/Text.h"
#include "platform/core/ValueCodec.h"

// The binary encoding described in ValueCodec.h.
namespace platform {
namespace {

// These numbers are the format itself: changing one makes existing encodings unreadable. Booleans
// have two tags and no payload.
enum Tag : uint8_t {
  kNull = 0x00,
  kFalse = 0x01,
  kTrue = 0x02,
  kInt = 0x03,
  kUInt = 0x04,
  kDouble = 0x05,
  kString = 0x06,
  kData = 0x07,
  kDate = 0x08,
  kArray = 0x09,
  kDictionary = 0x0A,
  kFileDescriptor = 0x0B,
};

// Writes seven bits per byte, lowest group first, with the high bit set on all but the last byte.
// For example, 300 becomes AC 02, and 0 is the single byte 00.
void putVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

void putDouble(std::string& out, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  // Least significant byte first whatever the host's byte order, so 1.0 ends in F0 3F.
  for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

class Encoder {
 public:
  Encoder(std::string& out, const CodecLimits& limits, size_t start)
      : fOut(out), fLimits(limits), fStart(start) {}

  bool encode(const Value& value, size_t depth) {
    if (depth > fLimits.maxDepth) return fail("nested too deeply");
    if (++fElements > fLimits.maxElements) return fail("too many elements");
    switch (value.kind()) {
      case Value::Kind::Null:
        fOut += static_cast<char>(kNull);
        break;
      case Value::Kind::Bool:
        fOut += static_cast<char>(value.boolValue() ? kTrue : kFalse);
        break;
      case Value::Kind::Int: {
        int64_t n = value.int64Value();
        fOut += static_cast<char>(kInt);
        // Zigzag mapping keeps small negative numbers short: 2 becomes 4 and -3 becomes 5. Without
        // it, a negative number would take ten bytes.
        putVarint(fOut, (static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63));
        break;
      }
      case Value::Kind::UInt:
        fOut += static_cast<char>(kUInt);
        putVarint(fOut, value.uint64Value());
        break;
      case Value::Kind::Double:
        fOut += static_cast<char>(kDouble);
        putDouble(fOut, value.doubleValue());
        break;
      case Value::Kind::String: {
        const std::string& text = value.stringValue();
        if (!isValidUtf8(text)) return fail("string is not valid UTF-8");
        // Checked before appending, so an oversized string is refused without being copied.
        if (!room(text.size())) return false;
        fOut += static_cast<char>(kString);
        putVarint(fOut, text.size());
        fOut += text;
        break;
      }
      case Value::Kind::Data: {
        const Bytes& bytes = *value.dataValue();
        if (!room(bytes.size())) return false;
        fOut += static_cast<char>(kData);
        putVarint(fOut, bytes.size());
        fOut.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        break;
      }
      case Value::Kind::Date:
        fOut += static_cast<char>(kDate);
        putDouble(fOut, *value.dateValue());
        break;
      case Value::Kind::FileDescriptor:
        fOut += static_cast<char>(kFileDescriptor);
        putVarint(fOut, *value.fileDescriptorIndex());
        break;
      case Value::Kind::Array: {
        fOut += static_cast<char>(kArray);
        putVarint(fOut, value.size());
        for (const Value& element : value.arrayValue()) {
          if (!encode(element, depth + 1)) return false;
        }
        break;
      }
      case Value::Kind::Dictionary: {
        fOut += static_cast<char>(kDictionary);
        putVarint(fOut, value.size());
        // Keys carry no tag, just length and text, and entries are written in the dictionary's own
        // iteration order.
        for (const auto& [key, element] : value.dictionaryValue()) {
          if (!isValidUtf8(key)) return fail("key is not valid UTF-8");
          if (!room(key.size())) return false;
          putVarint(fOut, key.size());
          fOut += key;
          if (!encode(element, depth + 1)) return false;
        }
        break;
      }
    }
    // Catches the bytes not checked in advance, such as tags, lengths and numbers; the output may
    // briefly pass the limit before this fails.
    return room(0);
  }

  const std::string& error() const { return fError; }

 private:
  bool fail(std::string message) {
    fError = std::move(message);
    return false;
  }
  // Whether `more` bytes still fit in the output limit.
  bool room(size_t more) {
    size_t used = fOut.size() - fStart;
    // The first test keeps the subtraction in the second from wrapping, and comparing against the
    // remainder avoids overflow in used + more.
    if (used > fLimits.maxBytes || more > fLimits.maxBytes - used) return fail("encoding too large");
    return true;
  }

  std::string& fOut;
  const CodecLimits& fLimits;
  // Length of the output before this encoding began, so bytes already in the string do not count
  // against the limit.
  size_t fStart;
  size_t fElements = 0;
  std::string fError;
};

class Decoder {
 public:
  Decoder(std::string_view input, const CodecLimits& limits) : fInput(input), fLimits(limits) {}

  // Assigns out only on success; containers are built in a local and moved in at the end. A
  // failure anywhere below unwinds through every level, keeping the innermost message and offset.
  bool decode(Value& out, size_t depth) {
    if (depth > fLimits.maxDepth) return fail("nested too deeply");
    if (++fElements > fLimits.maxElements) return fail("too many elements");
    if (fPos >= fInput.size()) return fail("truncated");
    const size_t tagAt = fPos;
    const uint8_t tag = static_cast<uint8_t>(fInput[fPos++]);
    switch (tag) {
      case kNull:
        out = Value();
        return true;
      case kFalse:
      case kTrue:
        out = Value(tag == kTrue);
        return true;
      case kInt: {
        uint64_t z;
        if (!varint(z)) return false;
        // Undoes the zigzag: the right-hand term is all ones for odd z and zero for even z, so 5
        // gives 2 ^ ~0 = -3 and 4 gives 2.
        out = Value(static_cast<int64_t>((z >> 1) ^ (~(z & 1) + 1)));
        return true;
      }
      case kUInt: {
        uint64_t n;
        if (!varint(n)) return false;
        out = Value(n);
        return true;
      }
      case kDouble:
      case kDate: {
        double d;
        if (!float64(d)) return false;
        out = tag == kDouble ? Value(d) : Value::ofDate(d);
        return true;
      }
      case kString: {
        std::string_view text;
        if (!bytes(text)) return false;
        if (!isValidUtf8(text)) return fail("string is not valid UTF-8", tagAt);
        out = Value(text);
        return true;
      }
      case kData: {
        std::string_view raw;
        if (!bytes(raw)) return false;
        out = Value::ofData(raw);
        return true;
      }
      case kFileDescriptor: {
        uint64_t index;
        if (!varint(index)) return false;
        // Tested before the cast, which would otherwise silently drop the high bits and yield a
        // different index.
        if (index > UINT32_MAX) return fail("descriptor index out of range", tagAt);
        out = Value::ofFileDescriptor(static_cast<uint32_t>(index));
        return true;
      }
      case kArray: {
        uint64_t count;
        if (!count_(count)) return false;
        Array array;
        // count_() has already bounded the count by the remaining input, so a few bytes cannot
        // request a huge reservation.
        array.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i) {
          array.emplace_back();
          if (!decode(array.back(), depth + 1)) return false;
        }
        out = Value(std::move(array));
        return true;
      }
      case kDictionary: {
        uint64_t count;
        if (!count_(count)) return false;
        Dictionary dictionary;
        for (uint64_t i = 0; i < count; ++i) {
          const size_t keyAt = fPos;
          std::string_view key;
          if (!bytes(key)) return false;
          if (!isValidUtf8(key)) return fail("key is not valid UTF-8", keyAt);
          if (dictionary.contains(key)) return fail("duplicate key", keyAt);
          // The value is decoded directly into its slot; nested calls work on their own
          // containers, so this dictionary does not change while the reference is in use.
          Value& slot = dictionary.set(std::string(key), Value());
          if (!decode(slot, depth + 1)) return false;
        }
        out = Value(std::move(dictionary));
        return true;
      }
      default:
        return fail("unknown tag", tagAt);
    }
  }

  size_t position() const { return fPos; }
  bool atEnd() const { return fPos == fInput.size(); }
  const std::string& error() const { return fError; }
  size_t errorOffset() const { return fErrorOffset; }

  bool fail(std::string message, std::optional<size_t> at = std::nullopt) {
    fError = std::move(message);
    fErrorOffset = at.value_or(fPos);
    return false;
  }

 private:
  // Canonical LEB128: at most 64 bits, no redundant high zero group.
  bool varint(uint64_t& value) {
    const size_t start = fPos;
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (fPos >= fInput.size()) return fail("truncated", start);
      const uint8_t byte = static_cast<uint8_t>(fInput[fPos++]);
      const uint64_t group = byte & 0x7F;
      // Nine groups fill 63 bits, so the tenth byte can contribute just one more; anything larger
      // would be lost in the shift.
      if (shift == 63 && group > 1) return fail("integer overflow", start);
      value |= group << shift;
      if ((byte & 0x80) == 0) {
        // A final zero group adds nothing, so 80 00 is refused as a second spelling of 00; each
        // integer has exactly one accepted form.
        if (group == 0 && shift > 0) return fail("overlong integer", start);
        return true;
      }
    }
    // Reached when the tenth byte still has its continuation bit set.
    return fail("integer overflow", start);
  }

  bool float64(double& value) {
    // fPos never passes the end of the input, so this subtraction cannot wrap; every read here
    // keeps to that rule.
    if (fInput.size() - fPos < 8) return fail("truncated");
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t{static_cast<uint8_t>(fInput[fPos + i])} << (8 * i);
    fPos += 8;
    value = std::bit_cast<double>(bits);
    return true;
  }

  bool bytes(std::string_view& out) {
    const size_t start = fPos;
    uint64_t length;
    if (!varint(length)) return false;
    // Compared with what remains rather than adding length to fPos, which could wrap for a huge
    // length. The resulting view points into the input and copies nothing.
    if (length > fInput.size() - fPos) return fail("length beyond the input", start);
    out = fInput.substr(fPos, static_cast<size_t>(length));
    fPos += static_cast<size_t>(length);
    return true;
  }

  // An element count: each element takes at least one byte, so a count
  // beyond the rest of the input is an error before anything is allocated.
  bool count_(uint64_t& count) {
    const size_t start = fPos;
    if (!varint(count)) return false;
    if (count > fInput.size() - fPos) return fail("count beyond the input", start);
    // decode() has just counted the container and checked the total, so fElements is at most
    // maxElements and the difference cannot wrap.
    if (count > fLimits.maxElements - fElements) return fail("too many elements", start);
    return true;
  }

  std::string_view fInput;
  const CodecLimits& fLimits;
  size_t fPos = 0;
  size_t fElements = 0;
  std::string fError;
  size_t fErrorOffset = 0;
};

}  // namespace

std::string encodeBinaryInto(const Value& value, std::string& out, const CodecLimits& limits) {
  const size_t start = out.size();
  Encoder encoder(out, limits, start);
  if (!encoder.encode(value, 1)) {
    // Drops the partial encoding but keeps whatever the caller had in the string before.
    out.resize(start);
    return encoder.error();
  }
  return {};
}

EncodeResult encodeBinary(const Value& value, const CodecLimits& limits) {
  EncodeResult result;
  result.error = encodeBinaryInto(value, result.bytes, limits);
  if (!result.ok()) result.bytes.clear();
  return result;
}

DecodeResult decodeBinary(std::string_view bytes, const CodecLimits& limits) {
  DecodeResult result;
  if (bytes.size() > limits.maxBytes) {
    result.error = "input too large";
    return result;
  }
  Decoder decoder(bytes, limits);
  Value value;
  if (!decoder.decode(value, 1)) {
    result.error = decoder.error();
    result.offset = decoder.errorOffset();
    return result;
  }
  // The input must be exactly one value: 00 decodes to null, while 00 00 is refused with offset 1,
  // the first extra byte.
  if (!decoder.atEnd()) {
    result.error = "bytes after the value";
    result.offset = decoder.position();
    return result;
  }
  result.value = std::move(value);
  return result;
}

}  // namespace platform
