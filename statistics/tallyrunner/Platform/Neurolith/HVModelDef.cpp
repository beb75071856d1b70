/*
 * Couples a loaded network with a flag for each layer saying whether training may change it, and
 * hands out copies of the weights. The flags are indexed like the network's layers, so they fit
 * only while the number and order of the layers stay the same.
 */
#include "statistics/tallyrunner/Platform/Neurolith/HVModelDef.h"

namespace neurolith {

std::shared_ptr<HVModelDef> HVModelDef::initWithNetwork(const std::filesystem::path& path, std::string* why) {
  auto network = Network::load(path, why);
  if (!network) return nullptr;
  return std::make_shared<HVModelDef>(std::move(*network));
}

HVModelDef::HVModelDef(Network network)
    : fNetwork(std::move(network)), fTrainable(fNetwork.layers().size(), true) {}

bool HVModelDef::configureLayersToTrain(const std::vector<std::string>& names, bool reinitializeVariables,
                                        std::string* why) {
  // Filled apart from fTrainable, so that an unknown name in mid-list leaves the old choice in
  // force. An empty list freezes every layer.
  std::vector<bool> trainable(fNetwork.layers().size(), false);
  for (const std::string& name : names) {
    auto index = fNetwork.layerIndex(name);
    if (!index) {
      if (why) *why = "unknown layer";
      return false;
    }
    trainable[*index] = true;
  }
  fTrainable = std::move(trainable);
  if (reinitializeVariables) {
    for (size_t l = 0; l < fTrainable.size(); ++l) {
      // The seed differs by layer and is the same on each run.
      if (fTrainable[l]) fNetwork.reinitialize(l, 0x5eed + l);
    }
  }
  return true;
}

std::optional<HVTensor> HVModelDef::weightsForLayer(const std::string& name) const {
  auto index = fNetwork.layerIndex(name);
  if (!index) return std::nullopt;
  const DenseLayer& l = fNetwork.layers()[*index];
  return HVTensor{{l.outputs, l.inputs}, l.weights};
}

std::optional<HVTensor> HVModelDef::biasesForLayer(const std::string& name) const {
  auto index = fNetwork.layerIndex(name);
  if (!index) return std::nullopt;
  const DenseLayer& l = fNetwork.layers()[*index];
  return HVTensor{{l.outputs}, l.biases};
}

}  // namespace neurolith
