#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace GnssHal {

// The cellular baseband's PCIe transport library, as the PCIe byte
// transport uses it: create a transport, write asynchronously, ask for a
// time-sync measurement, free the transport. The library calls the status,
// read-completion and write-completion handlers and the time-sync completion
// on threads of its own; the read and write completions carry no context.
//
// Implementations: every operation may be called from any thread.
class BasebandLink {
 public:
  // A fatal link event. `first` and `second` are the library's opaque
  // values, only ever logged.
  using StatusHandler = void (*)(void* context, uint32_t status, const void* first, const void* second);
  // A received buffer (allocated with malloc). With status 0 it passes to
  // the handler, which must free() it.
  using ReadCompletion = void (*)(uint32_t status, uint8_t* buffer, uint32_t size);
  using WriteCompletion = void (*)(uint32_t status, uint32_t size);

  // The create operation's parameters. The field comments give the byte
  // offsets of the library's own record.
  struct Parameters {
    uint32_t kind = 0;                 // 0x00
    StatusHandler statusHandler = nullptr;  // 0x10
    void* statusContext = nullptr;
    uint32_t openTimeoutMs = 0;        // 0x18
    uint32_t options = 0;              // 0x20
    uint32_t readQueueDepth = 0;       // 0x24
    uint32_t readBufferSize = 0;       // 0x28
    ReadCompletion readCompletion = nullptr;    // 0x30
    WriteCompletion writeCompletion = nullptr;  // 0x38
    uint32_t writeQueueDepth = 0;      // 0x50
  };

  // The library's transport record, filled by create. Its write operation
  // takes the data, its length, an out word, a mode value, a timeout in
  // milliseconds and a context, and returns true when the write was queued;
  // the outcome arrives in the write completion.
  struct Transport {
    std::function<bool(const uint8_t* data, uint32_t length, uint32_t* out, uint32_t mode, uint32_t timeoutMs,
                       void* context)>
        write;
    uint64_t handle = 0;
  };

  // A time-sync measurement as the library delivers it (24 bytes).
  struct TimeSyncMeasurement {
    uint32_t reserved = 0;
    uint32_t widthAbsTicks = 0;     // offset 4
    uint64_t startAbsTicks = 0;     // offset 8
    uint64_t startContTicks = 0;    // offset 16
  };
  // Status 0 with a measurement, or a failure status (measurement null).
  using TimeSyncCompletion = std::function<void(uint32_t status, const TimeSyncMeasurement* measurement)>;

  virtual ~BasebandLink() = default;

  // Fills the parameters with the library's defaults.
  virtual void initParameters(Parameters& parameters) = 0;
  // Creates the transport; blocks up to the open timeout. True on success.
  virtual bool create(Transport& transport, const Parameters& parameters) = 0;
  // Asks for one time-sync measurement; the completion runs later, once.
  virtual void requestTimeSync(Transport& transport, uint32_t first, uint32_t second,
                               TimeSyncCompletion completion) = 0;
  // Frees a created transport; no handler runs after it returned. True on
  // success.
  virtual bool free(Transport& transport) = 0;

  // The platform's library. This system has no baseband PCIe link: its
  // create always fails. Never null.
  static std::shared_ptr<BasebandLink> system();
};

}  // namespace GnssHal
