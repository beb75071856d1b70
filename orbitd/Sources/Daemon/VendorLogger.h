#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orbitd/Sources/Daemon/VendorLogCompressor.h"
#include "orbitd/Sources/HAL/GnssHalLogger.h"
#include "platform/core/SafeDirectory.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Timer.h"

class OrbitdPlatformInfo;
class OrbitdPreferences;
namespace platform::system {
class DiagnosticReporter;
}

// The daemon's rotating, optionally compressed log-file writer (the engine
// log and the protocol log). Files are named
//   <directory>/<prefix><UTC %Y%m%dT_%H-%M-%SZ>_<nnn>.<activeTag><extension>[.<suffix>]
// while written (mode 0640) and renamed to <archivedTag><extension> when
// closed (and, when the logger starts, those an earlier process left
// active); the directory keeps at most the configured age, number and size of
// the prefix's files. The directory (0770) lies where an unprivileged user
// can write: it is opened without following a link and checked for its
// owner, and every create, rename and removal names a file relative to it,
// never through a link. A refused directory or name is an error line; the
// logger goes on without that file. Text records may also be copied to the
// structured log ("device" category) by level; route 0 adds a diagnostic
// report.
//
// Records are gathered into batches: a caller appends its record to the
// pending batch, and the queue takes the whole batch at once (its first
// record waits 0.2 ms for others), writing it with one write (or one
// compressor call) per 64 KiB of records. Each record goes
// whole into one file; the rotation check runs between records. Compressed
// output that waits in the compressor is flushed (the block ended) at most
// kFlushIntervalNs after it was fed, so a killed process loses at most that
// much of its log; uncompressed records reach the file with their batch.
//
// Threads: log(), notifyStart(), notifyStop() and flushAsync() may be called
// from any thread and return after queueing; flush(), prepareForTermination()
// and the destructor wait for the queue. Every file, compression and pruning
// step runs on the logger's own serial queue "com.orvane.orbitd.vendor_log"
// (fInternalWorkerQueue), in the order of the calls; the constructor opens
// the first file before any work is queued. Structured-log routing, and the
// diagnostic report of route 0, run on the caller's thread.
class VendorLogger {
 public:
  static constexpr int kLevels = 7;
  // The longest compressed output waits in the compressor while records
  // arrive.
  static constexpr uint64_t kFlushIntervalNs = 2'000'000'000;
  // sysLogRouting values.
  enum Route : int32_t {
    kRouteFaultAndReport = 0,
    kRouteError = 1,
    kRouteDefault = 2,
    kRouteInfo = 3,
    kRouteDebug = 4,
    kRouteNone = 5,
  };

  struct Config {
    std::string filePrefix;
    std::string activeTag;
    std::string archivedTag;
    std::string extension;
    std::string directory;
    double retentionSeconds = 0;
    int64_t rotationSizeBytes = 0;
    int64_t maxDirectorySizeBytes = 0;
    int32_t maxNumberOfFiles = 0;
    // Bit n: level n is expected. Empty disables the file side.
    std::bitset<kLevels> levelMask;
    std::array<int32_t, kLevels> sysLogRouting{kRouteNone, kRouteNone, kRouteNone, kRouteNone,
                                               kRouteNone, kRouteNone, kRouteNone};
    bool prefixWithTimestamp = false;
    int32_t queueBacklogReportSeconds = 2;
  };

  // What the logger takes from its surroundings; null members mean the
  // process's own.
  struct Services {
    const OrbitdPreferences* preferences = nullptr;
    platform::system::DiagnosticReporter* reporter = nullptr;
    // Unset (the daemon): the preferences' choice. Set: that choice instead,
    // an empty inner value meaning no compression (tools, tests).
    std::optional<std::optional<VendorLogCompressor::Algorithm>> compression;
    // Makes each compression stream; empty: VendorLogCompressor::create.
    std::function<std::unique_ptr<VendorLogCompressor>(VendorLogCompressor::Algorithm)> makeCompressor;
  };

  // The engine log's configuration from the preferences (directory resolved
  // under the system root) and the hardware.
  static Config generateDefaultConfig();
  static Config generateDefaultConfig(const OrbitdPreferences& preferences, const OrbitdPlatformInfo& platform);
  // The preferences' choice: the first of VendorLogLz4, VendorLogQuvex and
  // VendorLogZlib that is true, or none.
  static std::optional<VendorLogCompressor::Algorithm> compressionFromPreferences(
      const OrbitdPreferences& preferences);

  VendorLogger();
  explicit VendorLogger(const Config& config);
  VendorLogger(const Config& config, Services services);
  ~VendorLogger();
  VendorLogger(const VendorLogger&) = delete;
  VendorLogger& operator=(const VendorLogger&) = delete;

  // A text record: routed to the structured log now, written by the queue.
  void log(GnssHal::LogLevel level, const std::string& text);
  // A binary record (copied), written by the queue; never routed.
  void log(GnssHal::LogLevel level, const uint8_t* data, size_t size);
  // Opens a new file if none is open.
  void notifyStart();
  // Closes the file and prunes the directory, later on the queue.
  void notifyStop();
  // Ends the compression segment, starts the next and flushes the file;
  // returns when done.
  void flush();
  // Hands the records logged so far to the file, the compressor ending its
  // current block (the stream goes on), later on the queue; for the end of a
  // session.
  void flushAsync();
  // Closes the file and prunes the directory; returns when done.
  void prepareForTermination();

  // Bytes of the records logged and not yet written out: waiting for the
  // queue, or in the batch it is writing. Safe to call from any thread.
  size_t queuedBytes() const { return fQueuedBytes.load(std::memory_order_relaxed); }
  // Called on the logger's queue, with queuedBytes(), each time a batch has
  // been written. Set once, before the first record is logged.
  void setWrittenHandler(std::function<void(size_t queuedBytes)> handler);

  const Config& config() const { return fConfig; }
  bool enabled() const { return fConfig.levelMask.any(); }

 private:
  // One queued record or step. A record's bytes are Batch::bytes[offset,
  // offset + size); a step is Batch::steps[offset].
  struct Entry {
    enum Kind : uint8_t { kText, kBinary, kStep };
    Kind kind;
    GnssHal::LogLevel level;
    double time;
    size_t offset;
    size_t size;
  };
  struct Batch {
    std::vector<Entry> entries;
    std::vector<uint8_t> bytes;
    std::vector<std::function<void()>> steps;
  };

  void enqueue(Entry::Kind kind, GnssHal::LogLevel level, double time, const uint8_t* data, size_t size);
  // Runs `step` on the queue after the records logged before it; with
  // `wait`, returns once it has run.
  void enqueueStep(std::function<void()> step, bool wait);
  void drain();
  void textLogWorker(GnssHal::LogLevel level, const uint8_t* data, size_t size, double time);
  void binaryLogWorker(GnssHal::LogLevel level, const uint8_t* data, size_t size, double time);
  void checkBacklog(double time, double now);
  void stageRecord(double time, const uint8_t* data, size_t size, bool newline);
  void writeStage();
  void writeCompressed(const uint8_t* data, size_t size);
  void writeOutput();
  void writeFile(const uint8_t* data, size_t size);
  bool fileUnavailable() const { return !fFile.ok() || fFileFailed; }
  platform::SafeDirectory openDirectory() const;
  void pruneDirectory();
  void armFlushTimer();
  void flushBlock();
  void rotateIfNeeded();
  void openNewFile();
  // Gives the active files of the prefix that an earlier process left (it
  // was killed, or ended without closing them) their archived names.
  void archiveLeftovers();
  // The name a file is archived under: the first occurrence of the active
  // tag and extension replaced by the archived tag and extension; empty
  // when the name has none.
  std::string archivedName(const std::string& name) const;
  void initCompression();
  void flushCompression();
  void closeLogFile();
  void pruneLogFiles();
  void routeToSysLog(GnssHal::LogLevel level, const std::string& text, double time) const;

  const Config fConfig;
  const Services fServices;
  std::optional<platform::dispatch::Queue> fInternalWorkerQueue;

  std::mutex fPendingMutex;
  Batch fPending;             // guarded by fPendingMutex
  // Guarded by fPendingMutex: a drain() will run that takes what is pending.
  bool fDrainQueued = false;
  // Record bytes in fPending and fWorking; raised under fPendingMutex,
  // lowered by the queue once a batch is written.
  std::atomic<size_t> fQueuedBytes{0};
  // Set under fPendingMutex before any record; read by the queue.
  std::function<void(size_t)> fWrittenHandler;
  // Runs the drain of a batch of records once they had time to gather; set
  // and cancelled only under fPendingMutex.
  std::optional<platform::dispatch::Timer> fGatherTimer;

  // Everything below belongs to the queue (or to the constructor before the
  // queue has work).
  Batch fWorking;  // the batch being written
  bool compressionEnabled = false;
  VendorLogCompressor::Algorithm fAlgorithm = VendorLogCompressor::Algorithm::kLz4;
  bool compressionStreamActive = false;
  std::unique_ptr<VendorLogCompressor> fCompressor;
  int64_t fCompressedBytesWritten = 0;
  // Input the compressor holds that no block end has covered yet.
  bool fUnflushed = false;
  std::optional<platform::dispatch::Timer> fFlushTimer;
  bool fFlushTimerArmed = false;
  // The directory the current file was made in, and the file.
  platform::SafeDirectory fDirectory;
  platform::OpenFile fFile;
  bool fFileFailed = false;
  std::string fActiveFileName;  // the whole path, for log lines
  std::string fActiveName;      // the name in fDirectory
  bool fFileOpen = false;
  int32_t fFileCounter = 0;
  int32_t fMaxReportedBacklogSeconds = 0;
  // Whole records waiting for the compressor or the file.
  std::vector<uint8_t> fStage;
  // Compressor output waiting for the file.
  std::vector<uint8_t> fOutput;
};
