/*
 * Turns a model source file into a compiled folder, loads compiled tree folders and runs
 * predictions on them. Compiling offers the text to the network parser first and goes on to the
 * tree parser when that one reports a tree model; either result is written into a fresh temporary
 * folder, which is removed again if the write fails. Loading reads only the tree form. A
 * prediction lays the given features out as one row of floats, with NaN for the absent ones, for
 * the ensemble to walk.
 */
#include "statistics/tallyrunner/Platform/Inferix/MDModel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "platform/core/OpenFile.h"
#include "statistics/tallyrunner/Platform/Neurolith/Network.h"
#include "statistics/tallyrunner/Platform/RegularFile.h"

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
  // mkdtemp replaces the six X in place and creates the folder for its owner only, so pattern
  // holds the real path afterwards. A source price.json gives a name such as price.mdc-a1B2c3.
  if (!mkdtemp(pattern.data())) return std::nullopt;
  return std::filesystem::path(pattern);
}

void removeFolder(const std::filesystem::path& folder) {
  // Taking the error code keeps a file system failure here from throwing and hiding the error the
  // caller is about to report.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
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
    // The first value that is not a number fails the whole dictionary, so a partly filled provider
    // is not returned.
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
  std::string why;
  // The network limit is the larger: a tree model is held to its own once
  // its kind is known, before it is parsed.
  auto text = tallyrunner::readRegularFile(url, neurolith::Network::kMaxFileBytes, &why);
  if (!text) {
    tallyrunner::setError(error, frameworkError(1, "cannot read model file: " + why));
    return std::nullopt;
  }
  // Both kinds are read as they stream by, each within its own limits; the
  // network parser stops at the key that marks a tree model.
  bool isTreeModel = false;
  auto network = neurolith::Network::fromText(*text, &why, &isTreeModel);
  // Tested before the network result, because for a tree model the absent network is not an error.
  if (isTreeModel) {
    auto ensemble = TreeEnsemble::fromXGBoostText(*text, &why);
    // The ensemble holds its own copies of names and nodes, so the source text can be released
    // before the compiled file is written.
    text.reset();
    if (!ensemble) {
      tallyrunner::setError(error, frameworkError(2, why == "model file is not JSON" ? why : "invalid tree model: " + why));
      return std::nullopt;
    }
    auto folder = makeCompiledFolder(url);
    if (!folder) {
      tallyrunner::setError(error, frameworkError(1, "cannot make the compiled model folder"));
      return std::nullopt;
    }
    if (!ensemble->writeCompiled(*folder / "model.trees", &why)) {
      removeFolder(*folder);
      tallyrunner::setError(error, frameworkError(1, "cannot write compiled model"));
      return std::nullopt;
    }
    return folder;
  }
  text.reset();
  if (!network) {
    tallyrunner::setError(error, frameworkError(2, why == "network file is not JSON" ? "model file is not JSON"
                                                                                      : "invalid model: " + why));
    return std::nullopt;
  }
  auto folder = makeCompiledFolder(url);
  if (!folder) {
    tallyrunner::setError(error, frameworkError(1, "cannot make the compiled model folder"));
    return std::nullopt;
  }
  platform::FileStatus written;
  {
    const std::string compiled = network->toText();
    // Dropped once serialized, so the network and its text are not both held in memory during the
    // write.
    network.reset();
    // O_EXCL and O_NOFOLLOW refuse a name that already exists or is a link, and mode 0600 leaves
    // the file to its owner.
    int fd = ::open((*folder / "model.neurolith.net").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    platform::OpenFile out = fd >= 0 ? platform::OpenFile(fd, "model.neurolith.net")
                                     : platform::OpenFile(platform::FileStatus::failure(errno, "open"));
    written = out.ok() ? out.write(compiled) : out.status();
    // A write error may surface only on close, so its status decides too, but it does not replace
    // an earlier failure.
    if (written.ok()) written = out.close();
  }
  if (!written.ok()) {
    removeFolder(*folder);
    tallyrunner::setError(error, frameworkError(1, "cannot write compiled model"));
    return std::nullopt;
  }
  return folder;
}

std::shared_ptr<MDModel> MDModel::modelWithContentsOfURL(const std::filesystem::path& compiledURL,
                                                         std::optional<Error>* error) {
  std::string why;
  // A folder compiled from a network holds no model.trees and is refused here. An unreadable file
  // is reported under code 2 as well.
  auto ensemble = TreeEnsemble::readCompiled(compiledURL / "model.trees", &why);
  if (!ensemble) {
    tallyrunner::setError(error, frameworkError(2, "invalid compiled model: " + why));
    return nullptr;
  }
  return std::make_shared<MDModel>(std::move(*ensemble));
}

MDModel::MDModel(TreeEnsemble ensemble) : fEnsemble(std::move(ensemble)) {}

// A provider carries either indexed values or named ones, so just one of the two passes below
// fills the row; known counts the values that found a place in it.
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
  // NaN marks a feature as missing, and predict sends it to the default side of a split.
  std::fill(row, row + count, std::numeric_limits<float>::quiet_NaN());
  size_t known = 0;
  if (const float* values = features.indexedValues()) {
    const size_t given = features.indexedCount();
    if (!fEnsemble.namedFeatures()) {
      // Position is the feature number here. Three values for a model of five features fill 0 to 2
      // and leave 3 and 4 missing; surplus values are ignored.
      known = std::min<size_t>(given, count);
      std::copy(values, values + known, row);
    } else {
      // Model features whose names are indices of the row.
      const std::vector<int64_t>& indices = fEnsemble.featureNameIndices();
      for (uint32_t f = 0; f < count; ++f) {
        // With model features named "2" and "0" and a row {5, 7}, index 2 lies beyond the row and
        // stays NaN, while "0" takes 5, so the result is {NaN, 5}.
        if (indices[f] < 0 || static_cast<uint64_t>(indices[f]) >= given) continue;
        row[f] = values[indices[f]];
        ++known;
      }
    }
  }
  for (const auto& [name, value] : features.features()) {
    uint32_t index = 0;
    if (!fEnsemble.namedFeatures()) {
      auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
      // The whole name must be a decimal number below count: "12" can match, "12a" and "-1" are
      // skipped like any unknown feature.
      if (ec != std::errc() || end != name.data() + name.size() || index >= count) continue;
      // "007" is not the name of feature 7.
      if (name.size() > 1 && name[0] == '0') continue;
    } else {
      auto found = fEnsemble.featureIndex(name);
      if (!found) continue;
      index = *found;
    }
    row[index] = static_cast<float>(value);
    ++known;
  }
  // A model without features needs no input, so it still predicts from an empty dictionary.
  if (known == 0 && count > 0) {
    tallyrunner::setError(error, frameworkError(3, "no input feature of the model was given"));
    return std::nullopt;
  }
  return MDPrediction({{"predictedValue", static_cast<double>(fEnsemble.predict(row))}});
}

}  // namespace inferix
