/*
 * Checks UTF-8, converts bytes to and from base64, and renders a Value as one line of JSON-like
 * text. The base64 pair shares kAlphabet: the encoder indexes it, and kDecode is its inverse,
 * built at compile time. describe walks arrays and dictionaries itself and hands the other kinds,
 * except file descriptors, to encodeJson, so an element that cannot be encoded costs only its own
 * place in the output.
 */
#include "platform/core/Text.h"

#include <array>
#include <cstdint>

#include "platform/core/ValueCodec.h"

namespace platform {

bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t length;
    uint32_t code;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    // Checked before any continuation byte is read, so a sequence cut off at the end of the text
    // is refused without reading past it.
    if (static_cast<size_t>(end - p) < length) return false;
    for (size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. The bytes C0 AF give
    // length 2 and code 0x2F, below 0x80, so this overlong slash is refused.
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    p += length;
  }
  return true;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> decodeTable() {
  std::array<int8_t, 256> table{};
  // Zero is the value of 'A', so bytes outside the alphabet need -1. '=' is one of them, which
  // refuses padding wherever decodeBase64 does not accept it.
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kDecode = decodeTable();
}  // namespace

std::string encodeBase64(const Bytes& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t n = uint32_t{bytes[i]} << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    // Two bytes fill 16 of the 18 bits of three characters and the low two stay zero: 4D 61 gives
    // 19, 22 and 4, that is "TWE=".
    uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<Bytes> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    size_t padding = 0;
    for (size_t j = 0; j < 4; ++j) {
      unsigned char c = static_cast<unsigned char>(text[i + j]);
      if (c == '=' && last && j >= 2) {
        v[j] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after '='
      v[j] = kDecode[c];
      if (v[j] < 0) return std::nullopt;
    }
    // "TWE=" gives 0x4D6100 and passes the check below. "TWF=" gives 0x4D6140, whose low byte lies
    // under the padding and is not zero, so it is refused.
    uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    // Bits under the padding must be zero, so each text has one decoding.
    if ((padding == 1 && (n & 0xFF) != 0) || (padding == 2 && (n & 0xFFFF) != 0)) return std::nullopt;
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (padding < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (padding < 1) out.push_back(static_cast<uint8_t>(n));
  }
  return out;
}

namespace {

void describeInto(const Value& value, std::string& out, size_t depth) {
  // The outermost value has depth 1. Anything nested past maxDepth is replaced by the marker,
  // which also bounds the recursion.
  if (depth > CodecLimits{}.maxDepth) {
    out += "<too deep>";
    return;
  }
  switch (value.kind()) {
    case Value::Kind::FileDescriptor:
      out += "{\"$fd\": " + std::to_string(*value.fileDescriptorIndex()) + "}";
      return;
    case Value::Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& element : value.arrayValue()) {
        if (!first) out += ',';
        first = false;
        describeInto(element, out, depth + 1);
      }
      out += ']';
      return;
    }
    case Value::Kind::Dictionary: {
      out += '{';
      bool first = true;
      for (const auto& [key, element] : value.dictionaryValue()) {
        if (!first) out += ',';
        first = false;
        // The key is encoded as a Value of its own, so quotes and control characters in it are
        // escaped and cannot break the line.
        EncodeResult name = encodeJson(Value(key));
        out += name ? name.bytes : std::string("\"<invalid key>\"");
        out += ':';
        describeInto(element, out, depth + 1);
      }
      out += '}';
      return;
    }
    default: {
      EncodeResult scalar = encodeJson(value);
      out += scalar ? scalar.bytes : "<invalid " + std::string(kindName(value.kind())) + ">";
      return;
    }
  }
}

}  // namespace

std::string describe(const Value& value) {
  std::string out;
  describeInto(value, out, 1);
  return out;
}

}  // namespace platform
