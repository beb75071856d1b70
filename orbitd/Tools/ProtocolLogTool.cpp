// Writes protocol-log records into a directory: SESSIONS sessions of a START
// request and its response, RECORDS position indications whose payload
// holds frame-start and stuffing bytes, a STOP request and the STOP response
// that closes the file. Prints the files of the directory. DIR is taken as
// given, relative to the working directory or absolute, also under
// LUMARO_ROOT.
//
//   orbitd_protolog_tool --dir DIR --records N [--sessions S] [--compression lz4|none]
// Exit status 0 (1 when DIR cannot be listed); --help prints the usage, bad arguments give 64.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/ProtobufLogger.h"
#include "orbitd/Sources/Protobuf/Generated/VeskLogEntry.pb.h"
#include "platform/log/Log.h"
#include "platform/prefs/Store.h"
#include "platform/system/DeviceIdentity.h"
#include "platform/system/Usage.h"

namespace {

constexpr const char* kUsage =
    "usage: orbitd_protolog_tool --dir DIR --records N [--sessions S] [--compression lz4|none]\n";

int usage() { return platform::system::usageError(kUsage); }

Vesk::LogEntry::LogEntry stamped(double seconds) {
  Vesk::LogEntry::LogEntry record;
  record.mutable_event_record_time()->set_continuous_time_s(seconds);
  record.mutable_event_record_time()->set_absolute_time_s(seconds);
  record.mutable_event_record_time()->set_calendar_time_s(800'000'000.0 + seconds);
  record.mutable_private_data_capture()->mutable_orbitd_log_entry()->set_print_time_continuous_ns(
      static_cast<uint64_t>(seconds * 1e9));
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  std::string directory;
  long long records = -1, sessions = 1;
  bool lz4 = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    const bool numeric = end != value.c_str() && *end == '\0' && number >= 0;
    if (option == "--dir") directory = value;
    else if (option == "--records" && numeric) records = number;
    else if (option == "--sessions" && numeric) sessions = number;
    else if (option == "--compression" && (value == "lz4" || value == "none")) lz4 = value == "lz4";
    else return usage();
  }
  if (argc % 2 == 0 || directory.empty() || records < 0) return usage();
  platform::log::setStderrEnabled(false);

  // Settings of the tool's own in a scratch directory.
  std::string scratch = (std::filesystem::temp_directory_path() / "orbitd-protolog-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) return 1;
  {
    platform::system::DeviceIdentity identity;
    identity.hardwareNumber = 33;
    OrbitdPlatformInfo platform(OrbitdPlatformInfo::Hardware(33), identity);
    platform::prefs::Store store("orbitd-protolog-tool", std::filesystem::path(scratch) / "prefs");
    // The logger resolves its directory preference like every fixed path,
    // under LUMARO_ROOT, and leaves a relative one as it is: given relative
    // to the working directory, DIR is the directory the user named.
    store.setValue("ProtobufLogDirectory", platform::Value(std::filesystem::proximate(directory).string()));
    store.setValue("VendorLogLz4", platform::Value(lz4));
    OrbitdPreferences preferences(OrbitdPreferences::kOrbitd, store, platform,
                                  std::filesystem::path(scratch) / "managed.plist", false);

    ProtobufLogger logger(preferences, platform, VendorLogger::Services());
    std::string payload;
    for (int i = 0; i < 64; ++i) payload += "\x7E\x7D\x5D\x01"[i % 4];
    double time = 1;
    for (long long session = 0; session < sessions; ++session) {
      auto start = stamped(time++);
      start.mutable_private_data_capture()->mutable_orbitd_log_entry()->mutable_request()->set_type(
          proto::orbitd::Request::START);
      logger.log(start);
      auto accepted = stamped(time++);
      accepted.mutable_private_data_capture()->mutable_orbitd_log_entry()->mutable_response()->set_request_type(
          proto::orbitd::Request::START);
      logger.log(accepted);
      for (long long i = 0; i < records; ++i) {
        auto fix = stamped(time++);
        auto* indication = fix.mutable_private_data_capture()->mutable_orbitd_log_entry()->mutable_indication();
        indication->set_type(proto::orbitd::Indication::PVTM);
        fix.mutable_private_data_capture()->mutable_orbitd_log_entry()->set_comment(payload);
        logger.log(fix);
      }
      auto stop = stamped(time++);
      stop.mutable_private_data_capture()->mutable_orbitd_log_entry()->mutable_request()->set_type(
          proto::orbitd::Request::STOP);
      logger.log(stop);
      auto stopped = stamped(time++);
      stopped.mutable_private_data_capture()->mutable_orbitd_log_entry()->mutable_response()->set_request_type(
          proto::orbitd::Request::STOP);
      logger.log(stopped);
    }
    logger.writer().prepareForTermination();
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  std::error_code error;
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::printf("%s\n", entry->path().c_str());
  }
  if (error) {
    std::fprintf(stderr, "orbitd_protolog_tool: %s: %s\n", directory.c_str(), error.message().c_str());
    return 1;
  }
  return 0;
}
