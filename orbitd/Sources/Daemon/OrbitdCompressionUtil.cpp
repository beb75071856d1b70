/*
 * Decodes one in-memory xz or lzma stream with liblzma in a bounded loop. Each pass makes room in
 * the output vector, runs the decoder into the free tail and turns its result into go on, finished
 * or failed. The fill level, not the vector's size, tells how much is decoded until the end trims
 * the vector.
 */
#include "orbitd/Sources/Daemon/OrbitdCompressionUtil.h"

#include <lzma.h>

#include <algorithm>

#include "orbitd/Sources/Daemon/OrbitdLog.h"

namespace {

constexpr const char* kSource = "Sources/Daemon/OrbitdCompressionUtil";
constexpr size_t kMinimumFree = 32768;
constexpr int kPassBudget = 32;

// Pass status as logged: 0 more to come, 1 end of stream, -1 error.
enum PassStatus { kStatusOk = 0, kStatusEnd = 1, kStatusError = -1 };

// A decoding stream; closed when it goes out of scope.
class LzmaStream {
 public:
  LzmaStream() = default;
  // A copy would share liblzma's internal state, and both destructors would free it.
  LzmaStream(const LzmaStream&) = delete;
  LzmaStream& operator=(const LzmaStream&) = delete;
  ~LzmaStream() {
    if (fOpen) lzma_end(&fStream);
  }

  bool open() {
    // Without LZMA_CONCATENATED, decoding ends with the first stream; bytes after it stay in
    // avail_in and do not fail the call.
    fOpen = lzma_auto_decoder(&fStream, CompressionUtil::kDecoderMemoryLimit, 0) == LZMA_OK;
    return fOpen;
  }
  lzma_stream& get() { return fStream; }

 private:
  lzma_stream fStream = LZMA_STREAM_INIT;
  bool fOpen = false;
};

[[noreturn]] void decodeAssertion(int line) {
  platform::log::assertionFailure(orbitd::log::general(), kSource, line, "decode");
}

}  // namespace

bool CompressionUtil::decode(const std::string& input, std::vector<uint8_t>& output, Algorithm algorithm,
                             size_t maxOutputBytes) {
  const auto& log = orbitd::log::general();
  output.resize(std::min(input.size() * 2, maxOutputBytes));

  LzmaStream stream;
  if (algorithm != Algorithm::kLzma || !stream.open()) {
    log.fault("#ee,#decompress,cstream_init failed");
    return false;
  }
  lzma_stream& s = stream.get();
  s.next_in = reinterpret_cast<const uint8_t*>(input.data());
  s.avail_in = input.size();

  size_t fill = 0;
  for (int pass = 0; pass < kPassBudget; ++pass) {
    if (output.size() - fill < kMinimumFree) {
      // Small buffers grow by the fixed step, those above 131072 bytes by a quarter: 10000 input
      // bytes start with 20000 of output, too little free, so the first pass grows it to 52768.
      const size_t grown = std::max(output.size() + kMinimumFree,
                                    static_cast<size_t>(static_cast<float>(output.size()) * 1.25f));
      output.resize(std::min(grown, maxOutputBytes));
    }
    const size_t free = output.size() - fill;
    if (free == 0) {
      // The stream has not ended and the output may not grow: a file that
      // decodes to more than the cap is refused, not followed.
      log.error("#ee,#decompress,output over cap,%{public}zu", maxOutputBytes);
      return false;
    }
    // Set anew on each pass, as the resize may have moved the buffer.
    s.next_out = output.data() + fill;
    s.avail_out = free;
    // LZMA_FINISH holds from the first pass because the whole input is already there. A truncated
    // stream stops making progress and ends in LZMA_BUF_ERROR, logged as status -1.
    const lzma_ret ret = lzma_code(&s, LZMA_FINISH);
    // Checked before the subtraction below, which is unsigned and would wrap.
    if (s.avail_out > free) {
      log.fault("negative changeInDestSize,%{public}zu,%{public}zu", free, static_cast<size_t>(s.avail_out));
      decodeAssertion(__LINE__);
    }
    const size_t produced = free - s.avail_out;
    fill += produced;
    if (fill > output.size()) {
      log.fault("unexpected fill,%{public}zd,size,%{public}zu", static_cast<ssize_t>(fill), output.size());
      decodeAssertion(__LINE__);
    }
    const int status = ret == LZMA_STREAM_END ? kStatusEnd : ret == LZMA_OK ? kStatusOk : kStatusError;
    log.info("#ee,#decompress,processed,status,%{public}d,changeInDestSize,%{public}d,inputLeft,%{public}zu,"
             "outputVecSize,%{public}zu,outputFillLevel,%{public}zd",
             status, static_cast<int>(produced), static_cast<size_t>(s.avail_in), output.size(),
             static_cast<ssize_t>(fill));
    if (status == kStatusEnd) {
      // Cuts off the unused tail.
      output.resize(fill);
      return true;
    }
    if (status == kStatusError) {
      log.error("#ee,#decompress,cstream_process error,%{public}d", static_cast<int>(ret));
      return false;
    }
  }
  log.error("#ee,#decompress,loop counter failed sanity");
  return false;
}
