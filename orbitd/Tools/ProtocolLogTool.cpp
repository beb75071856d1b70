// Writes protocol-log records into a directory: SESSIONS sessions of a START
// request and its response, RECORDS position indications whose payload
// holds frame-start and stuffing bytes, a STOP request and the STOP response
// that closes the file. Prints the files of the directory. DIR is taken as
// given, relative to the working directory or absolute, also under
// LUMARO_ROOT.
//
//   orbitd_protolog_tool --dir DIR --records N [--sessions S] [--compression lz4|none]
// Numbers are whole, in the ranges the usage states. Exit status 0 when
// every record reached the files; 1, with the reason, when DIR could not be
// written, listed or resolved; --help prints the usage, bad arguments give
// 64 with the reason.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/ProtobufLogger.h"
#include "orbitd/Sources/Protobuf/Generated/VeskLogEntry.pb.h"
#include "orbitd/Tools/LogToolSupport.h"
#include "platform/log/Log.h"
#include "platform/prefs/Store.h"
#include "platform/system/DeviceIdentity.h"
#include "platform/system/Usage.h"

namespace {

constexpr const char* kTool = "orbitd_protolog_tool";
constexpr const char* kUsage =
    "usage: orbitd_protolog_tool --dir DIR --records N [--sessions S] [--compression lz4|none]\n"
    "  N from 0 to 1000000 records a session, S from 1 to 1000 sessions\n";

int usage(const std::string& why) { return platform::system::usageError(kUsage, kTool, why.c_str()); }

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
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option != "--dir" && option != "--records" && option != "--sessions" && option != "--compression")
      return usage("unknown option " + option);
    if (i + 1 >= argc) return usage(option + " takes a value");
    const std::string value = argv[i + 1];
    if (option == "--dir") {
      if (value.empty()) return usage("--dir takes a folder");
      directory = value;
    } else if (option == "--records") {
      if (!platform::system::parseWholeNumber(value.c_str(), 0, 1'000'000, &records))
        return usage("--records takes a whole number from 0 to 1000000");
    } else if (option == "--sessions") {
      if (!platform::system::parseWholeNumber(value.c_str(), 1, 1000, &sessions))
        return usage("--sessions takes a whole number from 1 to 1000");
    } else if (value == "lz4" || value == "none") {
      lz4 = value == "lz4";
    } else {
      return usage("--compression takes lz4 or none");
    }
  }
  if (directory.empty()) return usage("--dir is required");
  if (records < 0) return usage("--records is required");
  platform::log::setStderrEnabled(false);

  // The logger resolves its directory preference like every fixed path,
  // under LUMARO_ROOT, and leaves a relative one as it is: given relative
  // to the working directory, DIR is the directory the user named. The
  // path is made relative by its names alone, so a link DIR stays a link,
  // which the logger refuses, and is not replaced by where it leads.
  std::error_code resolved;
  const std::filesystem::path workingDirectory = std::filesystem::current_path(resolved);
  const std::string relative =
      resolved ? std::string() : (workingDirectory / directory).lexically_proximate(workingDirectory).string();
  if (resolved) {
    std::fprintf(stderr, "%s: cannot resolve %s from the working directory: %s\n", kTool, directory.c_str(),
                 resolved.message().c_str());
    return 1;
  }

  // Settings of the tool's own in a scratch directory.
  std::error_code noTemporary;
  std::string scratch = (std::filesystem::temp_directory_path(noTemporary) / "orbitd-protolog-XXXXXX").string();
  if (noTemporary || ::mkdtemp(scratch.data()) == nullptr) {
    std::fprintf(stderr, "%s: no scratch folder for the tool's settings (%s)\n", kTool, std::strerror(errno));
    return 1;
  }
  platform::log::Capture capture;
  {
    platform::system::DeviceIdentity identity;
    identity.hardwareNumber = 33;
    OrbitdPlatformInfo platform(OrbitdPlatformInfo::Hardware(33), identity);
    platform::prefs::Store store("orbitd-protolog-tool", std::filesystem::path(scratch) / "prefs");
    store.setValue("ProtobufLogDirectory", platform::Value(relative));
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
  size_t listed = 0;
  const bool listable = orbitd::tools::listDirectory(kTool, directory, &listed);
  if (orbitd::tools::reportWriterFailures(kTool, directory, listed > 0, orbitd::tools::writerFailures(capture)) ||
      !listable)
    return 1;
  return 0;
}
