#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Error.h"
#include "statistics/tallyrunner/Platform/PropertyList.h"

namespace tallyrunner {

// The first attachment whose last path component is `name`; nullopt for no
// name or no attachments. Attachments are file paths or "file://" URLs.
std::optional<std::string> attachmentURLWithName(const std::vector<std::string>& urls,
                                                 const std::optional<std::string>& name);

// The exported object of one accepted connection: evaluates a recipe over the
// request's records, privatizes the deltas and encrypts the update.
//
// Threads: requests run synchronously on the connection's queue, one after
// another; the object keeps no state between them.
class ObrinRLDZyphlink {
 public:
  // (result dictionary or none, result data or none, error or none).
  using Completion = std::function<void(std::optional<Value>, std::optional<Data>, std::optional<Error>)>;

  // internalInstall: whether the device runs an internal build (raw deltas
  // stay in the reply for the network model types).
  explicit ObrinRLDZyphlink(bool internalInstall);

  // Calls the completion exactly once; an exception of the evaluation
  // becomes the request's error (code 0, "Evaluation failed: ...").
  void evaluateRecipe(const Value& recipe, const Value& recordInfos, std::vector<DataRef> recordDatas,
                      const std::vector<std::string>& attachments, Completion completion) const;

  // The deltas (layers of numbers) privatized with the framework's custom-norm
  // mechanism, as layers of the same sizes; nullopt when there is nothing to
  // privatize or the mechanism fails.
  std::optional<Value> addSeparatedDPNoise(const Value& deltas, double maxNorm, uint32_t normBinCount,
                                           const std::string& privatizeIdentifier) const;

  // The Gaussian mechanism (not used by the request flow).
  static float computeSigma(float delta, float sensitivity, float epsilon);
  static float sampleRandomGaussian(float sigma, float mean);
  static Value clipL2(const Value& values, float globalNorm, float clipNorm);
  static float computeL2Norm(const Value& values);
  static Value clipL2AndAddGaussianNoise(const Value& layers, float sigma, float clipNorm);

 private:
  // The request flow; evaluateRecipe runs it under the catch that turns any
  // exception into the request's error.
  void evaluate(const Value& recipe, const Value& recordInfos, std::vector<DataRef> recordDatas,
                const std::vector<std::string>& attachments, const Completion& complete) const;

  bool fInternalInstall;
};

}  // namespace tallyrunner
