#pragma once

// The shared helpers of orbitd (namespace orbitd::util), one header each:
// clocks and time conversions, the truncated SHA-256, whole-file reads and
// the crash-safe write, diagnostic reports, hexadecimal dumps, log names of
// protocol values and the engine library's version queries.
#include "orbitd/Sources/Daemon/OrbitdDiagnosticReport.h"
#include "orbitd/Sources/Daemon/OrbitdDynlibVersion.h"
#include "orbitd/Sources/Daemon/OrbitdFiles.h"
#include "orbitd/Sources/Daemon/OrbitdHash.h"
#include "orbitd/Sources/Daemon/OrbitdHex.h"
#include "orbitd/Sources/Daemon/OrbitdStringify.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
