#pragma once

#include <cstdint>
#include <vector>

namespace GnssHal {

// The receiver engine's non-volatile storage: byte blobs under numbered or
// named ids, in a session cache (for the life of the process) and a
// permanent cache (kept across restarts). The engine owns the one store it
// is given and calls it from its own threads; the daemon also flushes and
// clears it. The order of the virtual operations is part of the contract
// with the engine libraries: never reorder, insert or remove one.
class NvStorage {
 public:
  // Values chosen by the engine; the store treats them as 32-bit integers.
  enum class NamedType : int32_t {};

  virtual ~NvStorage() = default;

  // Store a copy of `data` under the id in the session or permanent cache.
  // False, leaving the caches unchanged, when the other cache holds the id
  // with data or the cache would reach its size limit.
  virtual bool storeSession(int id, std::vector<uint8_t>&& data) = 0;
  virtual bool storeSession(NamedType type, std::vector<uint8_t>&& data) = 0;
  virtual bool storePermanent(int id, std::vector<uint8_t>&& data) = 0;
  virtual bool storePermanent(NamedType type, std::vector<uint8_t>&& data) = 0;
  // Write a cache to its file (the session cache has none).
  virtual void flushSession() = 0;
  virtual void flushPermanent() = 0;
  // The stored bytes (the session cache first), empty when absent.
  virtual std::vector<uint8_t> recall(int id) = 0;
  virtual std::vector<uint8_t> recall(NamedType type) = 0;
  // Empty one item's blob in both caches and write them.
  virtual bool clear(int id) = 0;
  virtual bool clear(NamedType type) = 0;
  // Empty a whole cache and write it.
  virtual bool clearSessionStorage() = 0;
  virtual bool clearPermanentStorage() = 0;
};

}  // namespace GnssHal
