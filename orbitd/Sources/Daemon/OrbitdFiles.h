#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/TrustedFile.h"

// Whole-file reading and the crash-safe file write of orbitd. Any thread;
// concurrent writers of one target must be serialised by the caller (they
// share the temporary "<target>.tmp").
namespace orbitd::util {

// Reads the whole regular file at `path`, of at most `maxBytes`, as the
// daemon reads its own files: a link at the name is not followed
// (Untrusted), and a FIFO or a device there is neither waited on nor read
// (Failed, "not a regular file"). A missing file or folder is Missing.
platform::FileRead readRegularFile(const std::string& path, size_t maxBytes);

// Reads the whole file at `path` into `out` (as readRegularFile) and returns
// true. Returns false, leaving `out` as it was, when the file cannot be
// opened, is larger than `maxBytes` or a read fails part way.
bool readFileIntoVector(const char* path, std::vector<uint8_t>& out,
                        size_t maxBytes = std::numeric_limits<size_t>::max());

// Creates `path` afresh for reading and writing with exactly `mode` (the
// umask does not apply): a file of that name is removed first and a link
// there is not followed. Returns nullptr with errno set on failure.
FILE* createPrivateFile(const std::string& path, mode_t mode);

// Writes `data` to "<path>.tmp" (mode 0600: only the daemon reads it), gives
// it file-protection class D, fsyncs
// it, renames it over `path` and fsyncs the directory, so after a crash
// `path` holds its old content or the new one. Returns false with an error
// line on any failure; `path` is never touched before the rename (a failed
// write may leave the temporary file behind).
bool writeVectorToClassDFileWithRename(const std::vector<uint8_t>& data, const std::string& path);

// Gives an open file the protection class that keeps it readable at all
// times, also while the device is locked (class D). This system has no
// protection classes: the checks and their error lines remain, nothing is
// changed. The caller goes on in every case.
void changeFileToClassD(FILE* file);

}  // namespace orbitd::util
