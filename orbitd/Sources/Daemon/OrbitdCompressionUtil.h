#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One-shot stream decompression of assistance files. Stateless; any thread.
class CompressionUtil {
 public:
  enum class Algorithm {
    // The .xz container and the legacy .lzma one, told apart by their
    // headers.
    kLzma,
  };

  // Decoders needing more memory than this (the dictionary of a hostile
  // header) are refused.
  static constexpr uint64_t kDecoderMemoryLimit = 128ull << 20;
  // Decoded output is never allowed to grow beyond this.
  static constexpr size_t kDefaultMaxOutputBytes = 64u << 20;

  // Decodes all of `input` into `output`, growing it in at most 32 passes,
  // and returns true with `output` sized to the decoded bytes. Returns false
  // when the stream is corrupt, truncated or needs too much memory, when it
  // would decode to more than `maxOutputBytes`, or when 32 passes do not
  // finish it; `output` then holds what was decoded, at its grown size.
  static bool decode(const std::string& input, std::vector<uint8_t>& output, Algorithm algorithm,
                     size_t maxOutputBytes = kDefaultMaxOutputBytes);
};
