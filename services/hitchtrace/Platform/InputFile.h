#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// The files the tool and its stand-ins read besides trace files: the
// capture configuration, the kernel buffer and settings, the daemon's
// process list and the log archive. Like trace files they must be regular
// files, opened without blocking and read within a size limit, so that a
// FIFO, a device or a huge file in their place is an error, never a hang or
// an exhausted memory.
namespace hitchtrace {

// Size limits of the files above.
inline constexpr size_t kMaxConfigBytes = 1 << 20;            // configuration, settings
inline constexpr size_t kMaxKernelBufferBytes = size_t(1) << 30;  // the kernel buffer
inline constexpr size_t kMaxListBytes = 256 << 20;            // process list, log files

// The whole content of `path`, or nullopt with `err` set: ENOENT when the
// file is missing, EFBIG when it is larger than `maxBytes`, EINVAL when it
// cannot be read otherwise (not a regular file, no permission, an I/O
// error). `why`, when given, gets a text naming the file and the reason.
std::optional<std::string> readInputFile(const std::filesystem::path& path, size_t maxBytes, int& err,
                                         std::string* why = nullptr);

}  // namespace hitchtrace
