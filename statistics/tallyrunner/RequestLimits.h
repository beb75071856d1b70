#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tallyrunner {

// The work one network recipe may ask for: epochs ("NumLocalIterations"),
// and records times epochs, each record of an epoch being one pass through
// the network. Without records there is nothing to train and no limit.
inline constexpr int64_t kMaxLocalIterations = 10000;
inline constexpr int64_t kMaxRecordEpochs = 10000000;

// Why a recipe asks for too much training, or nullopt.
inline std::optional<std::string> trainingLimitProblem(uint64_t records, int32_t iterations) {
  if (records == 0 || iterations <= 0) return std::nullopt;
  if (iterations > kMaxLocalIterations)
    return "NumLocalIterations " + std::to_string(iterations) + " is above the limit of " +
           std::to_string(kMaxLocalIterations);
  if (records > static_cast<uint64_t>(kMaxRecordEpochs / iterations))
    return "Records times NumLocalIterations (" + std::to_string(records) + " x " + std::to_string(iterations) +
           ") is above the limit of " + std::to_string(kMaxRecordEpochs);
  return std::nullopt;
}

// The work one network recipe may ask for in all: every record of every
// epoch passes through the whole network, frozen layers included, so records
// times epochs times the network's parameters (about the multiply-adds of the
// passes) is bounded too: at a few billion a second, a minute or so of one
// core.
inline constexpr uint64_t kMaxTrainingWork = 100000000000ull;

// Why a recipe's training would cost too much for its network, or nullopt.
inline std::optional<std::string> trainingWorkProblem(uint64_t records, int32_t iterations, uint64_t parameters) {
  if (records == 0 || iterations <= 0) return std::nullopt;
  const unsigned __int128 work =
      static_cast<unsigned __int128>(records) * static_cast<uint64_t>(iterations) * parameters;
  if (work <= kMaxTrainingWork) return std::nullopt;
  return "Records times NumLocalIterations times model parameters (" + std::to_string(records) + " x " +
         std::to_string(iterations) + " x " + std::to_string(parameters) + ") is above the limit of " +
         std::to_string(kMaxTrainingWork);
}

// Requests evaluated at the same time, whatever the number of connections:
// the others wait their turn on their connection's queue, so the memory
// limits of one evaluation hold for the whole service within this factor.
inline constexpr int64_t kMaxConcurrentEvaluations = 2;

// The largest mapping file ("VocalClassifierMapFileName") that is read.
inline constexpr size_t kMaxMappingFileBytes = 16u << 20;

}  // namespace tallyrunner
