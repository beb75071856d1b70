#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orbitd/Sources/Daemon/VendorLogger.h"

namespace google::protobuf {
class MessageLite;
}
namespace Vesk::LogEntry {
class LogEntry;
}
class OrbitdPlatformInfo;
class OrbitdPreferences;

// The protocol log: every request, response and indication that crosses
// the IPC boundary, as a framed, checksummed Vesk::LogEntry::LogEntry in
// files named "proto..." (a VendorLogger of its own, in the preference
// ProtobufLogDirectory). One file per session: a START request opens a file
// if none is open, the response to STOP closes it and prunes the directory.
//
// Frame: 7E 7D 01, then the body length-varint | record | Adler-32 of the
// record (little-endian), in which every 7D or 5D that follows a 7E is
// preceded by a 5D. So 7E 7D occurs only at frame starts, and a reader drops
// one 5D after every 7E of a body.
//
// Threads: log() may be called from any thread (the receive queue and the
// senders of responses and indications); a mutex frames one record at a
// time and the writer's queue keeps them in the order framed.
class ProtobufLogger {
 public:
  static constexpr uint8_t kFrameStart[3] = {0x7E, 0x7D, 0x01};
  // Buffers grown beyond this are released after the record.
  static constexpr size_t kMaxKeptBufferBytes = 66560;

  // The configuration: the vendor log's defaults with the protocol log's
  // prefix, extension, directory, retention, no structured-log copies and
  // level 6 enabled.
  static VendorLogger::Config generateConfig(const OrbitdPreferences& preferences, const OrbitdPlatformInfo& platform);

  // From the process's preferences and platform identity.
  ProtobufLogger();
  // With given settings (which must outlive the logger) and services.
  ProtobufLogger(const OrbitdPreferences& preferences, const OrbitdPlatformInfo& platform,
                 VendorLogger::Services services);
  ProtobufLogger(const ProtobufLogger&) = delete;
  ProtobufLogger& operator=(const ProtobufLogger&) = delete;

  // Logs one record, opening a file before a START request and closing it
  // after the response to STOP.
  void log(const Vesk::LogEntry::LogEntry& entry);
  // Frames and writes one record.
  void logInternal(const google::protobuf::MessageLite& record);

  // The frame of serialized record bytes.
  static std::vector<uint8_t> frame(const std::string& record);

  VendorLogger& writer() { return *fWriter; }

 private:
  static void appendStuffed(const std::vector<uint8_t>& body, std::vector<uint8_t>& out);

  std::unique_ptr<VendorLogger> fWriter;
  std::vector<uint8_t> fScratch;
  std::vector<uint8_t> fOutput;
  std::mutex fMutex;
};
