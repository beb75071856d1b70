#include "statistics/tallyrunner/Platform/Inferix/MDModel.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "statistics/tallyrunner/Platform/Neurolith/Network.h"

namespace inferix {

using tallyrunner::Error;
using tallyrunner::Value;

namespace {

Error frameworkError(int64_t code, const std::string& description) { return Error{kErrorDomain, code, description}; }

// A fresh folder "<tmp>/<stem>.mdc-XXXXXX".
std::optional<std::filesystem::path> makeCompiledFolder(const std::filesystem::path& source) {
  std::error_code ec;
  auto tmp = std::filesystem::temp_directory_path(ec);
  if (ec) return std::nullopt;
  std::string pattern = (tmp / (source.stem().string() + ".mdc-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return std::nullopt;
  return std::filesystem::path(pattern);
}

}  // namespace

std::optional<MDDictionaryFeatureProvider> MDDictionaryFeatureProvider::initWithDictionary(
    const Value& dictionary, std::optional<Error>* error) {
  if (!dictionary.is_object()) {
    tallyrunner::setError(error, frameworkError(2, "features are not a dictionary"));
    return std::nullopt;
  }
  std::vector<std::pair<std::string, double>> features;
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    if (!it.value().is_number()) {
      tallyrunner::setError(error, frameworkError(2, "feature value is not a number"));
      return std::nullopt;
    }
    features.emplace_back(it.key(), it.value().get<double>());
  }
  return MDDictionaryFeatureProvider(std::move(features));
}

std::optional<std::filesystem::path> MDModel::compileModelAtURL(const std::filesystem::path& url,
                                                                std::optional<Error>* error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(url, ec);
  if (ec) {
    tallyrunner::setError(error, frameworkError(1, "cannot read model file"));
    return std::nullopt;
  }
  if (size > TreeEnsemble::kMaxSourceBytes) {
    tallyrunner::setError(error, frameworkError(2, "model file too large"));
    return std::nullopt;
  }
  std::ifstream in(url, std::ios::binary);
  Value json = Value::parse(in, nullptr, false);
  if (json.is_discarded()) {
    tallyrunner::setError(error, frameworkError(2, "model file is not JSON"));
    return std::nullopt;
  }
  std::string why;
  if (json.is_object() && json.contains("learner")) {
    auto ensemble = TreeEnsemble::fromXGBoostJson(json, &why);
    if (!ensemble) {
      tallyrunner::setError(error, frameworkError(2, "invalid tree model: " + why));
      return std::nullopt;
    }
    auto folder = makeCompiledFolder(url);
    if (!folder || !ensemble->writeCompiled(*folder / "model.trees", &why)) {
      tallyrunner::setError(error, frameworkError(1, "cannot write compiled model"));
      return std::nullopt;
    }
    return folder;
  }
  auto network = neurolith::Network::fromJson(json, &why);
  if (!network) {
    tallyrunner::setError(error, frameworkError(2, "invalid model: " + why));
    return std::nullopt;
  }
  auto folder = makeCompiledFolder(url);
  std::ofstream out;
  if (folder) out.open(*folder / "model.neurolith.net", std::ios::binary | std::ios::trunc);
  out << network->toJson().dump();
  out.close();
  if (!folder || !out) {
    tallyrunner::setError(error, frameworkError(1, "cannot write compiled model"));
    return std::nullopt;
  }
  return folder;
}

std::shared_ptr<MDModel> MDModel::modelWithContentsOfURL(const std::filesystem::path& compiledURL,
                                                         std::optional<Error>* error) {
  std::string why;
  auto ensemble = TreeEnsemble::readCompiled(compiledURL / "model.trees", &why);
  if (!ensemble) {
    tallyrunner::setError(error, frameworkError(2, "invalid compiled model: " + why));
    return nullptr;
  }
  return std::make_shared<MDModel>(std::move(*ensemble));
}

MDModel::MDModel(TreeEnsemble ensemble) : fEnsemble(std::move(ensemble)) {}

std::optional<MDPrediction> MDModel::predictionFromFeatures(const MDDictionaryFeatureProvider& features,
                                                            std::optional<Error>* error) const {
  const uint32_t count = fEnsemble.featureCount();
  // Small rows live on the stack; the prediction path allocates only for wide models.
  constexpr uint32_t kStackRow = 256;
  float stackRow[kStackRow];
  std::vector<float> heapRow;
  float* row = stackRow;
  if (count > kStackRow) {
    heapRow.resize(count);
    row = heapRow.data();
  }
  std::fill(row, row + count, std::numeric_limits<float>::quiet_NaN());
  size_t known = 0;
  for (const auto& [name, value] : features.features()) {
    uint32_t index = 0;
    if (!fEnsemble.namedFeatures()) {
      auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
      if (ec != std::errc() || end != name.data() + name.size() || index >= count) continue;
      // "007" is not the name of feature 7.
      if (name.size() > 1 && name[0] == '0') continue;
    } else {
      const auto& names = fEnsemble.featureNames();
      auto it = std::find(names.begin(), names.end(), name);
      if (it == names.end()) continue;
      index = static_cast<uint32_t>(it - names.begin());
    }
    row[index] = static_cast<float>(value);
    ++known;
  }
  if (known == 0 && count > 0) {
    tallyrunner::setError(error, frameworkError(3, "no input feature of the model was given"));
    return std::nullopt;
  }
  return MDPrediction({{"predictedValue", static_cast<double>(fEnsemble.predict(row))}});
}

}  // namespace inferix
