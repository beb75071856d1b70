#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Platform/Neurolith/Network.h"

namespace neurolith {

// A float tensor copied out of the model: dims {d0, d1} for weights (outputs
// by inputs), {d0} for biases; data in row-major order.
struct HVTensor {
  std::vector<size_t> dims;
  std::vector<float> data;
};

// A network model and the set of its layers that training may change.
// Not thread-safe: the task that trains it and the caller share one thread.
class HVModelDef {
 public:
  // Loads the network file; nullptr with the reason when it is not a valid network.
  static std::shared_ptr<HVModelDef> initWithNetwork(const std::filesystem::path& path, std::string* why);
  explicit HVModelDef(Network network);

  // Restricts training to the named layers (every layer is trainable until
  // this is called). Refuses, changing nothing, when a name is unknown.
  // With reinitializeVariables the named layers get fresh seeded weights.
  bool configureLayersToTrain(const std::vector<std::string>& names, bool reinitializeVariables,
                              std::string* why);

  // Copies of a layer's weights and biases; nullopt for an unknown name.
  std::optional<HVTensor> weightsForLayer(const std::string& name) const;
  std::optional<HVTensor> biasesForLayer(const std::string& name) const;

  Network& network() { return fNetwork; }
  const Network& network() const { return fNetwork; }
  const std::vector<bool>& trainable() const { return fTrainable; }

 private:
  Network fNetwork;
  std::vector<bool> fTrainable;
};

}  // namespace neurolith
