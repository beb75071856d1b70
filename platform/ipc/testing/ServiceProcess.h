#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starting the real service programs of the build from a test.
namespace platform::ipc::testing {

// A program of the build: LUMARO_BIN_DIR/<name> (the current folder when
// the variable is unset).
std::string buildProgram(const std::string& name);

// Starts `program` with this process's environment, its log lines kept off
// standard error ("LUMARO_LOG_STDERR=0") and the `extra` entries
// ("NAME=value"), which replace inherited ones of the same name. Returns
// its pid, or -1 when it could not be started.
pid_t spawnService(const std::string& program, const std::vector<std::string>& extra = {});

// Waits, up to `seconds`, until the named service's socket exists.
bool waitForService(const std::string& serviceName, double seconds = 30);

}  // namespace platform::ipc::testing
