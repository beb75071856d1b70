#pragma once

namespace gnss {

// The result of every receiver-engine and daemon operation, in the engine's
// own numbering (the wire numbers the same names differently; see
// gnss::Convert). Engine libraries are built against these values.
enum Result {
  kDropped = 0,
  kSuccess = 1,
  kAborted = 2,
  kInUse = 3,
  kInvalidArgument = 4,
  kPermissionDenied = 5,
  kTimeout = 6,
  kUnavailable = 7,
  kCompletedWithFailure = 8,
};

}  // namespace gnss
