#include "orbitd/Sources/Daemon/ProtobufLogger.h"

#include <zlib.h>

#include <climits>

#include <google/protobuf/message_lite.h>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Protobuf/Generated/VeskLogEntry.pb.h"
#include "platform/root/Root.h"

namespace {

constexpr GnssHal::LogLevel kRecordLevel = static_cast<GnssHal::LogLevel>(6);

// Writes the varint of `value` at `out` and returns the bytes used.
size_t putVarint(uint64_t value, uint8_t* out) {
  size_t used = 0;
  while (value >= 0x80) {
    out[used++] = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  out[used++] = static_cast<uint8_t>(value);
  return used;
}

size_t varintSize(uint64_t value) {
  uint8_t scratch[10];
  return putVarint(value, scratch);
}

void putChecksum(const uint8_t* record, size_t size, uint8_t* out) {
  const uLong sum = adler32_z(adler32(0L, Z_NULL, 0), record, size);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(sum >> (8 * i));
}

}  // namespace

VendorLogger::Config ProtobufLogger::generateConfig(const OrbitdPreferences& preferences,
                                                    const OrbitdPlatformInfo& platform) {
  VendorLogger::Config config = VendorLogger::generateDefaultConfig(preferences, platform);
  config.filePrefix = "proto";
  config.extension = "bin";
  config.sysLogRouting.fill(VendorLogger::kRouteNone);
  config.levelMask.set(6);
  config.prefixWithTimestamp = false;
  config.directory = platform::rootPath(preferences.protobufLogDirectory()).string();
  config.retentionSeconds = static_cast<double>(preferences.protobufLogRetentionDays()) * 24 * 3600;
  return config;
}

ProtobufLogger::ProtobufLogger()
    : ProtobufLogger(*OrbitdPreferences::instance(), *OrbitdPlatformInfo::instance(), VendorLogger::Services()) {}

ProtobufLogger::ProtobufLogger(const OrbitdPreferences& preferences, const OrbitdPlatformInfo& platform,
                               VendorLogger::Services services) {
  if (services.preferences == nullptr) services.preferences = &preferences;
  fWriter = std::make_unique<VendorLogger>(generateConfig(preferences, platform), std::move(services));
  orbitd::log::general().info("#protoLogger,created");
}

void ProtobufLogger::log(const Vesk::LogEntry::LogEntry& entry) {
  const proto::orbitd::LogEntry& inner = entry.private_data_capture().orbitd_log_entry();
  if (inner.has_request() && inner.request().type() == proto::orbitd::Request::START) fWriter->notifyStart();
  logInternal(entry);
  if (inner.has_response() && inner.response().request_type() == proto::orbitd::Request::STOP) {
    fWriter->notifyStop();
  }
}

void ProtobufLogger::logInternal(const google::protobuf::MessageLite& record) {
  const size_t size = record.ByteSizeLong();
  if (size > static_cast<size_t>(INT_MAX)) return;
  std::lock_guard lock(fMutex);
  const size_t prefix = varintSize(size);
  fScratch.resize(prefix + size + 4);
  putVarint(size, fScratch.data());
  if (!record.SerializeToArray(fScratch.data() + prefix, static_cast<int>(size))) {
    orbitd::log::general().info("#protoLogger,serialize failed");
    return;
  }
  putChecksum(fScratch.data() + prefix, size, fScratch.data() + prefix + size);
  fOutput.clear();
  fOutput.reserve(sizeof kFrameStart + fScratch.size() * 2);
  fOutput.insert(fOutput.end(), std::begin(kFrameStart), std::end(kFrameStart));
  appendStuffed(fScratch, fOutput);
  fWriter->log(kRecordLevel, fOutput.data(), fOutput.size());
  if (fOutput.capacity() > kMaxKeptBufferBytes) {
    std::vector<uint8_t>().swap(fScratch);
    std::vector<uint8_t>().swap(fOutput);
  }
}

std::vector<uint8_t> ProtobufLogger::frame(const std::string& record) {
  std::vector<uint8_t> body(varintSize(record.size()) + record.size() + 4);
  const size_t prefix = putVarint(record.size(), body.data());
  std::copy(record.begin(), record.end(), body.begin() + static_cast<std::ptrdiff_t>(prefix));
  putChecksum(reinterpret_cast<const uint8_t*>(record.data()), record.size(), body.data() + prefix + record.size());
  std::vector<uint8_t> out(std::begin(kFrameStart), std::end(kFrameStart));
  appendStuffed(body, out);
  return out;
}

void ProtobufLogger::appendStuffed(const std::vector<uint8_t>& body, std::vector<uint8_t>& out) {
  uint8_t previous = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const uint8_t byte = body[i];
    if (i > 0 && previous == 0x7E && (byte == 0x7D || byte == 0x5D)) out.push_back(0x5D);
    out.push_back(byte);
    previous = byte;
  }
}
