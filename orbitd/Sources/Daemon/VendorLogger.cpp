/*
 * Writes vendor log records to files that are named, rotated, archived and pruned here, and copies
 * text records to the system log. Callers append records and control steps to one batch under
 * fPendingMutex; drain() swaps the batch out on a serial queue and works through it in order.
 * Record bytes go to fStage, then through the compressor into fOutput if compression is on, and
 * then to the file. File, stage and compressor state has no lock: after construction it belongs to
 * the queue, so other threads must reach it through enqueueStep().
 */
#include "orbitd/Sources/Daemon/VendorLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <utility>

#include "orbitd/Sources/Daemon/OrbitdDiagnosticReport.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "platform/root/Root.h"

namespace {

using Algorithm = VendorLogCompressor::Algorithm;

// Counted per process and separately for text and binary records, not per logger.
constexpr int kMaxOutOfLevelReports = 10;
// Records are handed to the compressor or the file in pieces of about this
// size: few calls, and a bounded buffer.
constexpr size_t kStageBytes = 64 * 1024;
// Batch buffers above this size are released when a batch uses little of
// them.
constexpr size_t kKeptBatchBytes = 1024 * 1024;
// How long the first record of a batch waits for others.
constexpr uint64_t kGatherNs = 200'000;
constexpr mode_t kDirectoryMode = 0770;
// Log files hold location data: owner and group only.
constexpr mode_t kFileMode = 0640;

// Shared by every logger of the process; loggers run on queues of their own.
std::atomic<int> gTextOutOfLevelReports{0};
std::atomic<int> gBinaryOutOfLevelReports{0};
// Set by the first dropped record in the process; later drops are silent.
std::atomic<bool> gDroppedRecordReported{false};

const platform::log::Handle& general() { return orbitd::log::general(); }
const platform::log::Handle& warning() { return orbitd::log::warning(); }

double continuousSeconds() { return static_cast<double>(orbitd::util::getContinuousTimeNs()) * 1e-9; }

// The next report number (1 to 10), or 0 once ten reports were made.
int takeReport(std::atomic<int>& counter) {
  // A failed exchange reloads `made`, so the loop ends either with a number claimed or at the
  // limit. With the counter at 9 the caller gets 10; the next one sees 10, gets 0 and leaves the
  // counter alone.
  int made = counter.load();
  while (made < kMaxOutOfLevelReports && !counter.compare_exchange_weak(made, made + 1)) {
  }
  return made < kMaxOutOfLevelReports ? made + 1 : 0;
}

// The range test comes first because bitset::test() throws for a position outside the set. A level
// out of range counts as not in the mask.
bool levelIn(const std::bitset<VendorLogger::kLevels>& mask, GnssHal::LogLevel level) {
  return level >= 0 && level < VendorLogger::kLevels && mask.test(static_cast<size_t>(level));
}

// Fixed-width fields from year down to second make the names sort by time, which pruneDirectory()
// relies on to find the newest files.
std::string utcTimeText() {
  const time_t now = std::time(nullptr);
  struct tm parts {};
  char buffer[64];
  if (now < 0 || ::gmtime_r(&now, &parts) == nullptr ||
      std::strftime(buffer, sizeof buffer, "%Y%m%dT_%H-%M-%SZ", &parts) == 0) {
    return "unknown_time";
  }
  return buffer;
}

}  // namespace

VendorLogger::Config VendorLogger::generateDefaultConfig() {
  return generateDefaultConfig(*OrbitdPreferences::instance(), *OrbitdPlatformInfo::instance());
}

VendorLogger::Config VendorLogger::generateDefaultConfig(const OrbitdPreferences& preferences,
                                                         const OrbitdPlatformInfo& platform) {
  // Being 64 bits wide, it makes the products below 64-bit as well: 4096 MB is 4294967296 bytes,
  // which does not fit in 32 bits.
  constexpr int64_t kMegabyte = int64_t{1} << 20;
  Config config;
  config.filePrefix = "orbitd";
  // Tag and extension together mark the state of a file: with these values a file being written
  // contains ".olog" and an archived one ".log".
  config.activeTag = std::string(1, 'o');
  config.archivedTag.clear();
  config.extension = "log";
  config.directory = platform::rootPath(preferences.vendorLogDirectory()).string();
  config.retentionSeconds = static_cast<double>(preferences.vendorLogRetentionDays()) * 24 * 3600;
  config.rotationSizeBytes = preferences.vendorLogRotationSizeMB() * kMegabyte;
  config.maxDirectorySizeBytes = preferences.vendorLogMaxDirectorySizeMB() * kMegabyte;
  config.maxNumberOfFiles = preferences.vendorLogMaxNumberOfFiles();
  // Sets the bits from 1 up to the log level, so level 3 gives bits 1, 2 and 3. Bit 0 stays clear,
  // and a log level of 0 or less sets none.
  const int32_t top = std::min(preferences.getLogLevel(), kLevels - 1);
  for (int32_t level = 1; level <= top; ++level) config.levelMask.set(static_cast<size_t>(level));
  config.sysLogRouting.fill(kRouteNone);
  if (preferences.vendorLogAllToSysLog()) {
    // Indexed by record level: 0 is not routed, 1 is a fault with a report, 2 an error, 3 default,
    // 4 and 5 info, 6 debug.
    config.sysLogRouting = {kRouteNone, kRouteFaultAndReport, kRouteError, kRouteDefault,
                            kRouteInfo, kRouteInfo,           kRouteDebug};
  } else {
    config.sysLogRouting[1] = kRouteFaultAndReport;
    config.sysLogRouting[2] = kRouteError;
    if (!platform.isTarnikFamily()) config.sysLogRouting[3] = kRouteDefault;
  }
  config.prefixWithTimestamp = preferences.vendorLogPrefixWithTimestamp();
  config.queueBacklogReportSeconds = 2;
  return config;
}

// The order is the precedence when several preferences are set: LZ4, then Quvex, then zlib. LZMA
// cannot be chosen here, only through Services.
std::optional<Algorithm> VendorLogger::compressionFromPreferences(const OrbitdPreferences& preferences) {
  if (preferences.vendorLogLz4()) return Algorithm::kLz4;
  if (preferences.vendorLogQuvex()) return Algorithm::kQuvex;
  if (preferences.vendorLogZlib()) return Algorithm::kZlib;
  return std::nullopt;
}

VendorLogger::VendorLogger() : VendorLogger(generateDefaultConfig()) {}

VendorLogger::VendorLogger(const Config& config) : VendorLogger(config, Services()) {}

VendorLogger::VendorLogger(const Config& config, Services services)
    : fConfig(config), fServices(services) {
  // The queue and the timers exist only for an enabled logger. The other methods test
  // fInternalWorkerQueue to learn whether there is anything to do.
  if (enabled()) {
    fInternalWorkerQueue = platform::dispatch::Queue::serial("com.orvane.orbitd.vendor_log");
    // The service value is an optional inside an optional: if the outer one is set it decides,
    // even when the inner one is empty and means no compression. Otherwise the preferences are
    // asked.
    const std::optional<Algorithm> algorithm =
        fServices.compression
            ? *fServices.compression
            : compressionFromPreferences(fServices.preferences ? *fServices.preferences
                                                               : *OrbitdPreferences::instance());
    compressionEnabled = algorithm.has_value();
    if (algorithm) fAlgorithm = *algorithm;
    general().info("VendorLogger,compression enabled,%{public}s",
                   algorithm ? VendorLogCompressor::name(*algorithm) : "none");
    fGatherTimer.emplace(*fInternalWorkerQueue, [this] { drain(); });
    fGatherTimer->resume();
    fFlushTimer.emplace(*fInternalWorkerQueue, [this] { flushBlock(); });
    fFlushTimer->resume();
  }
  // Runs on the constructing thread, which is possible because nothing has been queued yet. It
  // returns at once when the logger is disabled.
  openNewFile();
}

VendorLogger::~VendorLogger() {
  if (!fInternalWorkerQueue) return;
  // Waits for the step, since the queued blocks and timers use `this`. Records queued earlier are
  // written and the file is archived before the members go away.
  enqueueStep(
      [this] {
        // On the queue, so no handler runs beside the cancels or after them.
        {
          std::lock_guard lock(fPendingMutex);
          fGatherTimer->cancel();
        }
        fFlushTimer->cancel();
        closeLogFile();
      },
      true);
}

// Routing to the system log happens on the caller's thread and before the queue test, so it works
// for a disabled logger too. The level mask is not consulted for it.
void VendorLogger::log(GnssHal::LogLevel level, const std::string& text) {
  const double time = continuousSeconds();
  routeToSysLog(level, text, time);
  if (!fInternalWorkerQueue) return;
  enqueue(Entry::kText, level, time, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void VendorLogger::log(GnssHal::LogLevel level, const uint8_t* data, size_t size) {
  if (!fInternalWorkerQueue) return;
  enqueue(Entry::kBinary, level, continuousSeconds(), data, size);
}

void VendorLogger::enqueue(Entry::Kind kind, GnssHal::LogLevel level, double time, const uint8_t* data,
                           size_t size) {
  {
    std::lock_guard lock(fPendingMutex);
    // The bytes of a batch lie end to end in one vector, and an entry keeps an offset because the
    // vector may move as it grows. Records of 5 and 3 bytes get the offsets 0 and 5.
    fPending.entries.push_back({kind, level, time, fPending.bytes.size(), size});
    if (size > 0) fPending.bytes.insert(fPending.bytes.end(), data, data + size);
    // Only a running total for the written handler; drain() takes the bytes off again once it has
    // processed them.
    fQueuedBytes.fetch_add(size, std::memory_order_relaxed);
    // A short wait gathers the records of a burst into one batch, instead of
    // waking the queue for each. The timer is only touched under the mutex.
    if (!std::exchange(fDrainQueued, true)) {
      fGatherTimer->setTimer(platform::dispatch::fromNow(kGatherNs), 0, kGatherNs);
    }
  }
}

// Puts a step into the same list as the records, so it runs after the records logged before it and
// ahead of later ones. For a step, `offset` is the index into `steps`, not a byte position.
void VendorLogger::enqueueStep(std::function<void()> step, bool wait) {
  {
    std::lock_guard lock(fPendingMutex);
    fPending.entries.push_back({Entry::kStep, GnssHal::LogLevel{}, 0, fPending.steps.size(), 0});
    fPending.steps.push_back(std::move(step));
    // Records added from now on need no timer, because the drain queued below picks them up.
    fDrainQueued = true;
  }
  // At once, not after the gathering wait of the records before it: a drain
  // that runs later finds less or nothing, which is harmless.
  fInternalWorkerQueue->async([this] { drain(); });
  // The queue is serial, so this empty block runs only after that drain has finished. Waiting from
  // the queue itself, as in a step or the written handler, would deadlock.
  if (wait) fInternalWorkerQueue->sync([] {});
}

void VendorLogger::notifyStart() {
  if (!fInternalWorkerQueue) return;
  enqueueStep(
      [this] {
        general().notice("VendorLogger,notifyStart,activeFilename,%{public}s", fActiveFileName.c_str());
        // Reopens after notifyStop() closed the file; with a file already open the call only logs.
        if (!fFileOpen) openNewFile();
      },
      false);
}

void VendorLogger::notifyStop() {
  if (!fInternalWorkerQueue) return;
  general().info("VendorLogger,notifyStop,received");
  // Closes and archives the file, then prunes. With compression on, records that follow are
  // dropped until a new file starts a stream again.
  enqueueStep([this] { pruneLogFiles(); }, false);
}

// Ends the current compression stream and starts another in the same file, so the file then holds
// complete segments one after the other. Returns when that is done.
void VendorLogger::flush() {
  if (!fInternalWorkerQueue) return;
  general().notice("VendorLogger,flush,received");
  enqueueStep(
      [this] {
        if (compressionEnabled && compressionStreamActive) {
          flushCompression();
          initCompression();
          // Plain text must not follow compressed segments in one file:
          // without a compressor the next records go to a new, uncompressed
          // file.
          if (!compressionEnabled && fFileOpen) openNewFile();
        }
      },
      true);
}

void VendorLogger::flushAsync() {
  if (!fInternalWorkerQueue) return;
  // Only ends a block, so the stream and its compression history continue, and the caller does not
  // wait.
  enqueueStep([this] { flushBlock(); }, false);
}

void VendorLogger::prepareForTermination() {
  if (!fInternalWorkerQueue) return;
  general().notice("VendorLogger,prepareForTermination,received");
  // The same step as in notifyStop(), but waited for: on return the file has been closed.
  enqueueStep([this] { pruneLogFiles(); }, true);
}

void VendorLogger::routeToSysLog(GnssHal::LogLevel level, const std::string& text, double time) const {
  // Guards the table lookup below, as the level comes unchecked from the caller.
  if (level < 0 || level >= kLevels) return;
  platform::log::Level target;
  switch (fConfig.sysLogRouting[static_cast<size_t>(level)]) {
    case kRouteFaultAndReport: target = platform::log::Level::Fault; break;
    case kRouteError: target = platform::log::Level::Error; break;
    case kRouteDefault: target = platform::log::Level::Default; break;
    case kRouteInfo: target = platform::log::Level::Info; break;
    case kRouteDebug: target = platform::log::Level::Debug; break;
    default: return;
  }
  if (fConfig.prefixWithTimestamp) {
    // Only the time is public; the text is marked private, as it may hold location data.
    orbitd::log::device().log(target, "%{public}.3f,%{private}s", time, text.c_str());
  } else {
    orbitd::log::device().log(target, "%{private}s", text.c_str());
  }
  // A fault also triggers a diagnostic report that carries the text, through the injected reporter
  // if there is one.
  if (target == platform::log::Level::Fault) {
    const orbitd::util::DiagnosticReportParameters parameters{"Vendor", "assert", text, true};
    if (fServices.reporter != nullptr) {
      orbitd::util::triggerDiagnosticReport(parameters, *fServices.reporter);
    } else {
      orbitd::util::triggerDiagnosticReport(parameters);
    }
  }
}

void VendorLogger::setWrittenHandler(std::function<void(size_t)> handler) {
  std::lock_guard lock(fPendingMutex);
  fWrittenHandler = std::move(handler);
}

void VendorLogger::drain() {
  bool notify = false;
  {
    std::lock_guard lock(fPendingMutex);
    // fWorking was emptied at the end of the last drain, so callers get empty buffers, often with
    // capacity left, and can go on logging while this batch is processed without the lock.
    std::swap(fPending, fWorking);
    // Cleared together with the swap: a record that arrives later belongs to the next batch and
    // has to arm the timer itself.
    fDrainQueued = false;
    notify = static_cast<bool>(fWrittenHandler);
  }
  // One clock reading serves the backlog check of the whole batch.
  const double now = continuousSeconds();
  for (const Entry& entry : fWorking.entries) {
    const uint8_t* data = fWorking.bytes.data() + entry.offset;
    switch (entry.kind) {
      case Entry::kText:
        checkBacklog(entry.time, now);
        textLogWorker(entry.level, data, entry.size, entry.time);
        break;
      case Entry::kBinary:
        checkBacklog(entry.time, now);
        binaryLogWorker(entry.level, data, entry.size, entry.time);
        break;
      case Entry::kStep:
        // What came before the step is in the file before it acts.
        writeStage();
        fWorking.steps[entry.offset]();
        break;
    }
  }
  writeStage();
  // The buffers go back to the callers for the next batch. Once a burst is
  // over (a batch that uses little of them), they give their memory back.
  const size_t used = fWorking.bytes.size();
  fWorking.entries.clear();
  fWorking.bytes.clear();
  fWorking.steps.clear();
  // A batch of large records (a flood of large requests in the protocol
  // log) gives its memory back at once, so the two batches' buffers hold no
  // more than what waits in them.
  if (fWorking.bytes.capacity() > kKeptBatchBytes &&
      (used < fWorking.bytes.capacity() / 4 || fWorking.bytes.capacity() > 4 * kKeptBatchBytes)) {
    // For example, a 3 MB buffer of which 0.5 MB was used is released, being less than a quarter
    // full. One above 4 MB is released however full it was.
    fWorking.bytes = {};
    fWorking.entries = {};
  }
  // fetch_sub() returns the old total, so `used` is taken off once more: with 900 bytes queued and
  // 600 processed, 300 are reported.
  const size_t queued = fQueuedBytes.fetch_sub(used, std::memory_order_relaxed) - used;
  // Called without fPendingMutex, so the handler may itself log a record.
  if (notify) fWrittenHandler(queued);
}

void VendorLogger::checkBacklog(double time, double now) {
  // Whole seconds, and only a new maximum is reported. With a limit of 2, delays of 2.7, 2.9 and
  // 3.1 s give reports of 2 and 3 and nothing for the middle one. openNewFile() starts the maximum
  // again.
  const double behind = std::floor(now - time);
  if (behind < fConfig.queueBacklogReportSeconds || behind <= fMaxReportedBacklogSeconds) return;
  const int32_t seconds = static_cast<int32_t>(behind);
  warning().notice("VendorLogger,addtl memory use is induced by queue backup,%{public}d", seconds);
  fMaxReportedBacklogSeconds = seconds;
}

void VendorLogger::textLogWorker(GnssHal::LogLevel level, const uint8_t* data, size_t size, double time) {
  // Adds a line end only where the text has none, so an empty text becomes an empty line.
  const bool newline = size == 0 || data[size - 1] != '\n';
  if (!compressionEnabled && fileUnavailable()) {
    general().debug("VendorLogger,unserviced textLogWorker call");
  } else {
    stageRecord(time, data, size, newline);
  }
  // The record has been staged by now: the mask does not filter what goes to the file, it only
  // leads to a limited number of reports.
  if (!levelIn(fConfig.levelMask, level)) {
    if (const int report = takeReport(gTextOutOfLevelReports)) {
      const std::string text(reinterpret_cast<const char*>(data), size);
      warning().notice("VendorLogger,outOfLevel,text,%{public}d,level,%{public}d,%{private}s", report,
                       static_cast<int>(level), text.c_str());
    }
  }
}

void VendorLogger::binaryLogWorker(GnssHal::LogLevel level, const uint8_t* data, size_t size, double time) {
  // Binary data is stored as it comes, with no line end added. A configured time prefix is still
  // put before it.
  stageRecord(time, data, size, false);
  if (!levelIn(fConfig.levelMask, level)) {
    if (const int report = takeReport(gBinaryOutOfLevelReports)) {
      warning().notice("VendorLogger,outOfLevel,binary,%{public}d,level,%{public}d", report,
                       static_cast<int>(level));
    }
  }
}

void VendorLogger::stageRecord(double time, const uint8_t* data, size_t size, bool newline) {
  // Between closing one stream and starting the next there is nothing to take the record, and
  // staging it would let it slip into a later stream. It is dropped instead.
  if (compressionEnabled && !compressionStreamActive) {
    if (!gDroppedRecordReported.exchange(true)) {
      warning().notice("VendorLogger,log dropped since compression spun down");
    }
    return;
  }
  if (fConfig.prefixWithTimestamp) {
    char prefix[64];
    const int length = std::snprintf(prefix, sizeof prefix, "%.3f,", time);
    // snprintf() returns the length it wanted, which may exceed the buffer, so the copy is limited
    // to the 63 characters that fit. A time of 12.3456 gives "12.346,".
    if (length > 0) fStage.insert(fStage.end(), prefix, prefix + std::min<size_t>(length, sizeof prefix - 1));
  }
  fStage.insert(fStage.end(), data, data + size);
  if (newline) fStage.push_back('\n');
  // Only between records, so a record never spans two files.
  if (fStage.size() >= kStageBytes) writeStage();
}

void VendorLogger::writeStage() {
  if (fStage.empty()) return;
  if (compressionEnabled) {
    writeCompressed(fStage.data(), fStage.size());
    fStage.clear();
    // The compressed bytes must be written before rotateIfNeeded(), which may close this file and
    // open the next.
    writeOutput();
    armFlushTimer();
    rotateIfNeeded();
  } else {
    writeFile(fStage.data(), fStage.size());
    fStage.clear();
  }
  // A rare large record does not keep its memory.
  if (fStage.capacity() > 4 * kStageBytes) fStage = {};
}

void VendorLogger::writeFile(const uint8_t* data, size_t size) {
  if (fileUnavailable() || size == 0) return;
  const platform::FileStatus status = fFile.write(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!status.ok()) {
    general().error("VendorLogger,write failed,%{public}d", status.error);
    // Remembered until openNewFile() sets the flag afresh for the next file.
    fFileFailed = true;
  }
}

void VendorLogger::writeOutput() {
  if (fOutput.empty()) return;
  writeFile(fOutput.data(), fOutput.size());
  fOutput.clear();
  if (fOutput.capacity() > 4 * kStageBytes) fOutput = {};
}

// Collects the compressor's many small pieces in fOutput, so that writeOutput() can write them
// with one call.
void VendorLogger::writeCompressed(const uint8_t* data, size_t size) {
  if (!compressionStreamActive || size == 0) return;
  fUnflushed = true;
  const VendorLogCompressor::Status status = fCompressor->process(data, size, [this](const uint8_t* out, size_t n) {
    if (fileUnavailable()) {
      general().info("VendorLogger,stream unavailable for compressed output");
    } else {
      fOutput.insert(fOutput.end(), out, out + n);
    }
    // Counted even when no file takes the bytes, so that rotation still comes due and another file
    // is tried.
    fCompressedBytesWritten += static_cast<int64_t>(n);
  });
  if (status == VendorLogCompressor::Status::kEnd) {
    general().error("VendorLogger,writeCompressed,unexpected CSTREAM_STATUS_END");
  } else if (status == VendorLogCompressor::Status::kError) {
    general().error("VendorLogger,writeCompressed,unexpected CSTREAM_STATUS_ERROR");
  }
}

void VendorLogger::armFlushTimer() {
  // An armed timer is not pushed back by later records. Under a steady flow, data therefore waits
  // about one interval for its block end instead of being put off again and again.
  if (!fUnflushed || fFlushTimerArmed || !fFlushTimer) return;
  fFlushTimerArmed = true;
  fFlushTimer->setTimer(platform::dispatch::fromNow(kFlushIntervalNs), 0, kFlushIntervalNs / 10);
}

void VendorLogger::flushBlock() {
  // Also reached through flushAsync() while the timer is still running. The timer may then fire
  // once more, and without new data the next test ends that call.
  fFlushTimerArmed = false;
  if (!fUnflushed || !compressionEnabled || !compressionStreamActive) return;
  fUnflushed = false;
  const VendorLogCompressor::Status status = fCompressor->flush([this](const uint8_t* out, size_t n) {
    if (!fileUnavailable()) fOutput.insert(fOutput.end(), out, out + n);
    fCompressedBytesWritten += static_cast<int64_t>(n);
  });
  if (status != VendorLogCompressor::Status::kOk) general().error("VendorLogger,flushBlock,failed to flush stream");
  writeOutput();
}

void VendorLogger::rotateIfNeeded() {
  // Measures compressed bytes, after a whole stage has been written, so a file can pass the limit
  // by the output of one stage. Plain files are not rotated by size.
  if (compressionEnabled && fCompressedBytesWritten > fConfig.rotationSizeBytes) openNewFile();
}

platform::SafeDirectory VendorLogger::openDirectory() const {
  std::filesystem::path path(fConfig.directory);
  // A path that ends in a slash has an empty last part: "logs/gnss/" is turned into "logs/gnss",
  // so that `name` becomes "gnss".
  if (path.filename().empty()) path = path.parent_path();
  const std::filesystem::path parentPath = path.has_parent_path() ? path.parent_path() : ".";
  const std::string name = path.filename().string();
  // The parent is a system path the preferences chose; made if missing.
  std::error_code ignored;
  // The error can be ignored, because a parent that is still missing fails to open below and is
  // reported there.
  std::filesystem::create_directories(parentPath, ignored);
  // The group writes here too (0770), which every name-relative operation
  // allows for; the owner is still checked.
  platform::DirectoryTrust trust;
  trust.writableByOthers = true;
  const platform::SafeDirectory parent = platform::SafeDirectory::open(parentPath, trust);
  struct stat before {};
  // Looked up before makeSubdirectory(), as afterwards a new directory could not be told from an
  // old one. Only an old one has its mode set again.
  const bool existed = parent.ok() && ::fstatat(parent.fd(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
  platform::SafeDirectory directory =
      parent.ok() ? parent.makeSubdirectory(name, kDirectoryMode, trust) : platform::SafeDirectory();
  if (!directory.ok()) {
    const platform::FileStatus& why = parent.ok() ? directory.status() : parent.status();
    general().error("VendorLogger,could not create directory,%{public}s,%{public}d", fConfig.directory.c_str(),
                    why.error);
    general().error("VendorLogger,%{public}s", why.text.c_str());
  } else if (!existed) {
    general().info("VendorLogger,created directory,%{public}s,permissions,%x", fConfig.directory.c_str(),
                   kDirectoryMode);
  } else if (::fchmod(directory.fd(), kDirectoryMode) != 0) {
    // Not fatal: the directory is still returned and used with the mode it has.
    general().error("VendorLogger,chmod failed,%{public}d", errno);
  } else {
    general().debug("VendorLogger,directory exists,permissions,%x", kDirectoryMode);
  }
  return directory;
}

void VendorLogger::openNewFile() {
  if (!enabled()) return;
  // Opened anew for each file: a directory swapped for a link since the
  // last one is refused.
  platform::SafeDirectory directory = openDirectory();

  // The current file is closed in the directory it was made in; pruning
  // and the next file use the directory as it is now.
  const bool wasOpen = fFileOpen;
  // Must run before initCompression(), which discards the old compressor, and while fDirectory is
  // still the old one, which the archiving rename needs.
  if (wasOpen) closeLogFile();
  fDirectory = std::move(directory);
  if (wasOpen) pruneDirectory();
  // The logger's first file: none of the prefix is active any more.
  if (fFileCounter == 0) archiveLeftovers();
  // Has to come before the name is built: if the encoder does not start, it clears
  // compressionEnabled and the file gets no compression suffix.
  initCompression();

  // A number whose archived name is taken (by a run that started in the
  // same second) is passed over: archiving this file must not replace it.
  const std::string time = utcTimeText();
  std::string name;
  for (int tries = 0;; ++tries) {
    char number[16];
    // The counter advances on each try and is not reset, so a number passed over is not used again
    // by this logger.
    std::snprintf(number, sizeof number, "%03d", fFileCounter++);
    name = fConfig.filePrefix + time + "_" + number + "." + fConfig.activeTag + fConfig.extension;
    if (compressionEnabled) name += std::string(".") + VendorLogCompressor::name(fAlgorithm);
    const std::string archived = archivedName(name);
    struct stat info {};
    // Stops at the first number whose archived name is free. It also stops where looking is
    // pointless, with an unusable directory or no distinct archived name, and after 1000 taken
    // numbers.
    if (tries >= 1000 || !fDirectory.ok() || archived.empty() || archived == name ||
        ::fstatat(fDirectory.fd(), archived.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      break;
  }
  std::string path = fConfig.directory + "/" + name;

  // A new file only: anything already at the name, a planted link above
  // all, is refused and left alone.
  fFile = fDirectory.ok() ? fDirectory.create(name, kFileMode) : platform::OpenFile(fDirectory.status());
  fFileFailed = !fFile.ok();
  general().notice("VendorLogger,opening,%{public}s", path.c_str());
  if (!fFile.ok()) {
    general().error("VendorLogger,failed to open");
    if (fDirectory.ok()) general().error("VendorLogger,%{public}s", fFile.status().text.c_str());
  }
  fActiveFileName = std::move(path);
  fActiveName = std::move(name);
  fMaxReportedBacklogSeconds = 0;
  // Set even when the file could not be created. closeLogFile() then finds no file and only clears
  // the state, and the next opening goes through the same steps.
  fFileOpen = true;
}

// Swaps the first active tag and extension for the archived ones and keeps any suffix: a name
// ending in "_000.olog.lz4" becomes one ending in "_000.log.lz4". Returns an empty string when the
// name has no active part.
std::string VendorLogger::archivedName(const std::string& name) const {
  const std::string active = fConfig.activeTag + fConfig.extension;
  const size_t at = active.empty() ? std::string::npos : name.find(active);
  if (at == std::string::npos) return {};
  std::string archived = name;
  archived.replace(at, active.size(), fConfig.archivedTag + fConfig.extension);
  return archived;
}

// Renames files that an earlier run left under their active name, for example because it was
// killed. It is called before this logger creates its first file, so that file cannot be taken for
// a leftover.
void VendorLogger::archiveLeftovers() {
  if (!fDirectory.ok()) return;
  const std::string active = "." + fConfig.activeTag + fConfig.extension;
  const platform::DirectoryListing listing = fDirectory.list();
  for (const std::string& name : listing.names) {
    if (name.compare(0, fConfig.filePrefix.size(), fConfig.filePrefix) != 0) continue;
    // The tag and extension end the name or come before the compression
    // suffix, as in the names openNewFile makes.
    const size_t at = name.find(active, fConfig.filePrefix.size());
    // Wraps when `at` is npos, which does no harm: the test below checks for npos first and then
    // does not use `end`.
    const size_t end = at + active.size();
    if (at == std::string::npos || (end != name.size() && name[end] != '.')) continue;
    std::string archived = name;
    // Starts one past the match to keep the dot, so ".olog" becomes ".log".
    archived.replace(at + 1, active.size() - 1, fConfig.archivedTag + fConfig.extension);
    // Links and anything but a plain file stay as they are (rename refuses
    // them); an archived file of that name is not replaced.
    struct stat info {};
    if (::fstatat(fDirectory.fd(), archived.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) continue;
    general().info("VendorLogger,archiving leftover,Old name,%s,New name,%s", name.c_str(), archived.c_str());
    const platform::FileStatus renamed = fDirectory.rename(name, archived);
    if (!renamed.ok()) general().error("VendorLogger,archiving leftover,rename failed,%{public}s", renamed.text.c_str());
  }
}

void VendorLogger::initCompression() {
  if (!compressionEnabled) return;
  fCompressedBytesWritten = 0;
  general().debug("VendorLogger,initCompression");
  if (fCompressor) fCompressor->destroy();
  fCompressor = fServices.makeCompressor ? fServices.makeCompressor(fAlgorithm) : VendorLogCompressor::create(fAlgorithm);
  if (!fCompressor || !fCompressor->start()) {
    general().error("VendorLogger,initCompression,Could not init stream");
    // Nothing sets this flag again after the constructor, so one failed start leaves the logger
    // writing plain files for the rest of its life.
    compressionEnabled = false;
    compressionStreamActive = false;
    fCompressor.reset();
    return;
  }
  compressionStreamActive = true;
}

// Finishes the stream, writes its last bytes and releases the compressor. The file must still be
// open, and after an error the teardown continues all the same.
void VendorLogger::flushCompression() {
  if (!compressionEnabled || !compressionStreamActive) return;
  general().debug("VendorLogger,flushCompression,before,%p,%zu,%p,%zu", nullptr, size_t{0},
                  static_cast<void*>(&fOutput), static_cast<size_t>(fCompressedBytesWritten));
  size_t flushed = 0;
  const VendorLogCompressor::Status status = fCompressor->finish([this, &flushed](const uint8_t* out, size_t n) {
    if (!fileUnavailable()) fOutput.insert(fOutput.end(), out, out + n);
    flushed += n;
    fCompressedBytesWritten += static_cast<int64_t>(n);
  });
  writeOutput();
  // finish() has put out what was held back, so a flush timer that is still armed finds nothing to
  // do.
  fUnflushed = false;
  general().debug("VendorLogger,flushCompression,flushed bytes,%zu", flushed);
  if (status == VendorLogCompressor::Status::kError) {
    general().error("VendorLogger,flushCompression,failed to finalize stream");
  }
  general().debug("VendorLogger,flushCompression,after,%p,%zu,%p,%zu,status,%d", nullptr, size_t{0},
                  static_cast<void*>(&fOutput), static_cast<size_t>(fCompressedBytesWritten),
                  static_cast<int>(status));
  compressionStreamActive = false;
  general().debug("VendorLogger,flushCompression,destroying");
  if (!fCompressor->destroy()) general().error("VendorLogger,flushCompression,failed to destroy stream");
  fCompressor.reset();
}

void VendorLogger::closeLogFile() {
  // The end of the stream belongs in this file, so it has to be written before the close below.
  flushCompression();
  if (!fFile.ok()) {
    general().debug("VendorLogger,closeLogFile,No output to close");
    fActiveFileName.clear();
    fActiveName.clear();
    fFileOpen = false;
    return;
  }
  // A failed close is only remembered; the file is still archived so that its name does not stay
  // active.
  if (!fFile.close().ok()) fFileFailed = true;

  const std::string archived = archivedName(fActiveName);
  if (archived.empty()) {
    warning().notice("VendorLogger,closeLogFile,Could not archive,%s", fActiveFileName.c_str());
  } else {
    const std::string archivedPath = fConfig.directory + "/" + archived;
    general().info("VendorLogger,closeLogFile,Archiving,Old name,%s,New name,%s", fActiveFileName.c_str(),
                   archivedPath.c_str());
    const platform::FileStatus renamed = fDirectory.rename(fActiveName, archived);
    if (!renamed.ok()) general().error("VendorLogger,closeLogFile,rename failed,%{public}d", renamed.error);
  }
  fActiveFileName.clear();
  fActiveName.clear();
  fFileOpen = false;
}

void VendorLogger::pruneLogFiles() {
  // Without an open file there is nothing to do, so a second stop in a row neither closes nor
  // prunes.
  if (!fFileOpen) return;
  closeLogFile();
  pruneDirectory();
}

// Deletes old log files with this logger's prefix. Both callers close the current file first; an
// active file that is still empty would otherwise be removed by the zero size rule.
void VendorLogger::pruneDirectory() {
  struct timespec now {};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) {
    general().error("VendorLogger,pruneLogFiles,clock_gettime failed,%{public}d", errno);
  }
  if (fConfig.retentionSeconds >= static_cast<double>(now.tv_sec)) {
    general().error("VendorLogger,pruneLogFiles,timespecNow too small to use,%{public}ld",
                    static_cast<long>(now.tv_sec));
  }
  // When the clock is unset or behind the retention time, this is zero or negative: 1000 s with a
  // retention of 86400 s gives -85400. Ordinary files are then not too old, and the other limits
  // still apply.
  const long floorTime = static_cast<long>(static_cast<double>(now.tv_sec) - fConfig.retentionSeconds);

  // The logger's own directory: each logger prunes the files it writes.
  const std::string& directory = fConfig.directory;
  if (directory.empty()) {
    warning().notice("VendorLogger.pruneLogFiles: null path, cannot delete old logs");
    return;
  }
  // A refused directory was reported when it was opened.
  if (!fDirectory.ok()) return;
  platform::DirectoryListing listing = fDirectory.list();
  if (!listing.ok()) general().error("VendorLogger,pruneLogFiles,%{public}s", listing.status.text.c_str());
  std::vector<std::string> names;
  for (std::string& name : listing.names) {
    if (name.empty()) {
      general().error("VendorLogger,pruneLogFiles,null filename from reverseEnumerateFiles");
      continue;
    }
    if (name.compare(0, fConfig.filePrefix.size(), fConfig.filePrefix) == 0) names.push_back(std::move(name));
  }
  // Sorting in descending order puts the newest names first, so the count and size limits below
  // keep the newest files.
  std::sort(names.begin(), names.end(), std::greater<>());

  int32_t index = 0;
  long long total = 0;
  for (const std::string& name : names) {
    const std::string path = directory + "/" + name;
    struct stat info {};
    if (::fstatat(fDirectory.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      general().error("VendorLogger,getFileModificationTime could not stat,%{public}s,%{public}d", path.c_str(),
                      errno);
      continue;
    }
    // Links and anything else that is not a plain file are left alone.
    if (!S_ISREG(info.st_mode)) continue;
    const long modTime = static_cast<long>(info.st_mtime);
    const long long size = static_cast<long long>(info.st_size);
    const long long newTotal = total + size;
    general().debug("VendorLogger,pruneLogFiles,looking at,%s,modTime,%ld,floorTime,%ld,size,%lld,new total,%lld",
                    path.c_str(), modTime, floorTime, size, newTotal);
    bool remove = true;
    if (modTime < floorTime) {
      general().debug("VendorLogger,pruneLogFiles,deleted due to age,%s,fileTime,%ld,targetTime,%ld", path.c_str(),
                      modTime, floorTime);
    } else if (index >= fConfig.maxNumberOfFiles) {
      general().debug("VendorLogger,pruneLogFiles,deleted due to num files,%s,num files,%d", path.c_str(),
                      index + 1);
    } else if (size == 0) {
      general().debug("VendorLogger,pruneLogFiles,deleted due to zero size,%s", path.c_str());
    } else if (newTotal > fConfig.maxDirectorySizeBytes) {
      general().debug("VendorLogger,pruneLogFiles,deleted due to size,%s", path.c_str());
      // The size of a file deleted for this reason still counts, so older files cannot slip in
      // behind it. With a limit of 100 and sizes 60, 50 and 30, the first stays; the others reach
      // 110 and 140 and both go, although 60 and 30 would fit.
      total = newTotal;
    } else {
      remove = false;
      total = newTotal;
    }
    if (remove) {
      // A file that cannot be removed is logged and left; the pass goes on with the next one.
      const platform::FileStatus removed = fDirectory.remove(name);
      if (!removed.ok()) {
        general().error("VendorLogger,deleteFile could not unlink,%{public}s,%{public}d", path.c_str(),
                        removed.error);
      }
    }
    // Deleted files count as well, while links and other skipped entries do not. With a maximum of
    // 3, only the plain files at index 0 to 2 can stay, even if one of them was itself deleted for
    // its age.
    ++index;
  }
}
