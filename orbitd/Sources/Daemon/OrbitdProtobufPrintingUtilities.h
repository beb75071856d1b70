#pragma once

#include <cstdint>
#include <sstream>

namespace google::protobuf {
class Message;
}

// Prints any Protocol Buffers message as indented, JSON-like text by walking
// its descriptor and reflection (the text protocol log, "ProtoJson: %s").
// Sub-messages are labelled with their type's short name, repeated fields
// with the field's name; strings and bytes are written raw, unescaped.
//
// Threads: reentrant; keeps no state.
class OrbitdProtobufPrintingUtilities {
 public:
  // A conversion from the continuous clock to GPS time.
  struct ConversionsFromCont {
    // Added to a continuous-clock time in ns, gives GPS time in ns.
    uint64_t contToGpsOffsetNs = 0;
  };

  // Appends the text of `message` to `out`. `dataTime` receives the first
  // uint64 "continuous_time_ns" met within each message printed at depth 1
  // (it restarts from 0 at depths 0 and 1); with `conversions`, GPS times of
  // "print_time_continuous_ns" and of the data time are added. Callers pass
  // depth 0 and inArray false. Sets precision 12 on `out` and leaves it so.
  // False, writing nothing, when the message has no descriptor or
  // reflection.
  static bool printMessageInJson(const google::protobuf::Message& message, std::ostringstream& out, uint64_t& dataTime,
                                 const ConversionsFromCont* conversions, int depth, bool inArray);
};
