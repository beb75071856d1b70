#include "statistics/tallyrunner/ObrinRLDZyphlink.h"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>

#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"
#include "statistics/tallyrunner/GBDTEvaluator.h"
#include "statistics/tallyrunner/ObrinRLDEvaluationDataSource.h"
#include "statistics/tallyrunner/ObrinRLDKaldiEvaluator.h"
#include "statistics/tallyrunner/ObrinRLDNeurolithEvaluator.h"
#include "statistics/tallyrunner/Platform/Neurolith/Network.h"
#include "statistics/tallyrunner/Platform/Security/Crypto.h"
#include "statistics/tallyrunner/Platform/Spreadtally/Spreadtally.h"
#include "statistics/tallyrunner/RequestLimits.h"
#include "statistics/tallyrunner/SharedloreFramework.h"

namespace tallyrunner {

namespace {

const platform::log::Handle& logHandle() { return platform::log::handle(kLogSubsystem, "RemoteEvaluator"); }

// Strict base64 (no whitespace, padding required): nullopt for anything else.
std::optional<Data> decodeBase64(const std::string& text) {
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  Data out;
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;
      v[k] = digit(c);
      if (v[k] < 0) return std::nullopt;
    }
    uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n));
  }
  return out;
}

std::string lastPathComponent(std::string url) {
  if (url.rfind("file://", 0) == 0) url = url.substr(7);
  while (url.size() > 1 && url.back() == '/') url.pop_back();
  size_t slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string filePath(const std::string& url) { return url.rfind("file://", 0) == 0 ? url.substr(7) : url; }

// A recipe number: a number, or a string that is wholly one ("10", "1e3"),
// as the recipe's other parameters read numeric strings.
std::optional<double> recipeNumber(const Value& v) {
  if (plist::isNumber(v)) return plist::doubleValue(v);
  if (!v.is_string()) return std::nullopt;
  const std::string& text = v.get_ref<const std::string&>();
  double d = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return d;
}

// Values of the reply besides the deltas and the per-layer lists: the result
// dictionary's other entries and the reply's own framing.
constexpr size_t kReplyOverhead = 64;

// Why a network recipe's training would cost too much, or its deltas could
// not be carried back by the reply, or nullopt. The training work counts
// every parameter of the network, since each record passes through all its
// layers.
//
// The deltas The deltas travel once ("$local_only.VocalClassiferModelUpdate"),
// or three times on an internal build (raw and noisy too), beside one training
// loss per epoch (Backprop) and the names of the trained layers, and the IPC
// codec carries a bounded number of values. Checked before any training, from
// the layer sizes of the model file; a model that cannot be read meets the
// evaluator's own error.
std::optional<std::string> networkRecipeProblem(const std::string& modelType, const std::string& modelPath,
                                                const ObrinRLDEvaluationDataSource& dataSource, bool internal) {
  std::string why;
  auto shapes = neurolith::Network::shapeOfFile(modelPath, &why);
  if (!shapes) return std::nullopt;
  auto size = [](const neurolith::Network::LayerShape& l) { return l.outputs * (l.inputs + 1); };
  uint64_t networkParameters = 0;
  for (const auto& shape : *shapes) networkParameters += size(shape);
  if (auto problem = trainingWorkProblem(dataSource.recordCount(), dataSource.numLocalIterations(), networkParameters))
    return problem;
  size_t parameters = 0, layers = 0, losses = 0;
  if (modelType == "Backprop") {
    std::vector<bool> frozen(shapes->size(), false);
    std::string spaced = dataSource.freezeComponents();
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    std::istringstream in(spaced);
    std::string token;
    while (in >> token) {
      size_t index = 0;
      auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
      if (ec != std::errc() || end != token.data() + token.size() || index >= frozen.size()) return std::nullopt;
      frozen[index] = true;
    }
    for (size_t l = 0; l < shapes->size(); ++l) {
      if (frozen[l]) continue;
      parameters += size((*shapes)[l]);
      ++layers;
    }
    if (dataSource.recordCount() > 0 && dataSource.numLocalIterations() > 0)
      losses = static_cast<size_t>(dataSource.numLocalIterations());
  } else {
    for (const std::string& name : dataSource.layersToTrain()) {
      for (const auto& shape : *shapes) {
        if (shape.name != name) continue;
        parameters += size(shape);
        ++layers;
      }
    }
  }
  const size_t copies = internal ? 3 : 1;
  const size_t budget = platform::CodecLimits{}.maxElements;
  const size_t fixed = kReplyOverhead + (layers + 1) + losses;
  const size_t perCopy = fixed < budget ? (budget - fixed) / copies : 0;
  const size_t capacity = perCopy > layers + 1 ? perCopy - (layers + 1) : 0;
  if (parameters <= capacity) return std::nullopt;
  return "Model too large for the reply: " + std::to_string(parameters) + " parameters to report, at most " +
         std::to_string(capacity) + " fit in the reply's " + std::to_string(budget) + " values";
}

// Why the result vector of a GBDT recipe could not be carried back by the
// reply, or nullopt: its length follows from the questions alone, so it is
// known before any record is scored. The vector travels once, as the one
// layer of "$local_only.VocalClassiferModelUpdate".
std::optional<std::string> gbdtReplyProblem(ObrinRLDEvaluationDataSource& dataSource) {
  const uint64_t length = GBDTEvaluator::resultLengthForDataSource(dataSource);
  const size_t budget = platform::CodecLimits{}.maxElements;
  const size_t capacity = budget - kReplyOverhead - 2;
  if (length <= capacity) return std::nullopt;
  return "GBDT result too large for the reply: " + std::to_string(length) + " values to report, at most " +
         std::to_string(capacity) + " fit in the reply's " + std::to_string(budget) + " values";
}

// Why a request's recipe or record infos cannot be evaluated, or nullopt.
// The interface lets any property-list value through, and a field of the
// wrong kind must not read as 0 or the empty string.
std::optional<std::string> requestProblem(const Value& recipe, const Value& recordInfos) {
  if (!recipe.is_object()) return "Recipe is not a dictionary";
  // A key or model type of another kind meets its own error further on.
  for (const char* key : {"ModelFileName", "VocalClassifierMapFileName"}) {
    const Value* v = plist::find(recipe, key);
    if (v && !v->is_string()) return std::string("Recipe value of ") + key + " is not a string";
  }
  if (const Value* v = plist::find(recipe, "maxNorm"); v) {
    auto norm = recipeNumber(*v);
    if (!norm || !std::isfinite(*norm)) return "Recipe value of maxNorm is not a finite number";
    // The mechanism refuses these, but only after the whole evaluation.
    if (*norm < 0) return "Recipe value of maxNorm is negative";
  }
  if (const Value* v = plist::find(recipe, "normBinCount"); v) {
    const double count = recipeNumber(*v).value_or(-1);
    if (!(count >= 0 && count <= UINT32_MAX && count == std::floor(count)))
      return "Recipe value of normBinCount is not an unsigned 32-bit integer";
    if (count == 0) return "Recipe value of normBinCount is 0: the norm needs at least one level";
  }
  if (!recordInfos.is_array()) return "Record infos are not an array";
  for (const Value& info : recordInfos)
    if (!info.is_object()) return "Record infos are not all dictionaries";
  return std::nullopt;
}

uint32_t nonBlockingRandom32() {
  uint32_t v = 0;
  if (getrandom(&v, sizeof v, GRND_NONBLOCK) != sizeof v) {
    // Entropy not ready yet: the kernel's urandom pool never blocks.
    if (getrandom(&v, sizeof v, GRND_INSECURE) != sizeof v) v = 0;
  }
  return v;
}

}  // namespace

std::optional<std::string> attachmentURLWithName(const std::vector<std::string>& urls,
                                                 const std::optional<std::string>& name) {
  if (!name || urls.empty()) return std::nullopt;
  for (const std::string& url : urls) {
    if (lastPathComponent(url) == *name) return url;
  }
  return std::nullopt;
}

ObrinRLDZyphlink::ObrinRLDZyphlink(bool internalInstall) : fInternalInstall(internalInstall) {}

void ObrinRLDZyphlink::evaluateRecipe(const Value& recipe, const Value& recordInfos, std::vector<DataRef> recordDatas,
                                      const std::vector<std::string>& attachments, Completion completion) const {
  // Every path ends here, exactly once.
  auto done = std::make_shared<std::atomic<bool>>(false);
  Completion complete = [&completion, done](std::optional<Value> result, std::optional<Data> data,
                                            std::optional<Error> error) {
    if (done->exchange(true)) return;
    completion(std::move(result), std::move(data), std::move(error));
  };
  // Whatever a recipe, a model or a record makes the evaluation throw (a
  // shape no check foresaw, memory that ran out) ends this request with its
  // error; the service and its other requests go on.
  try {
    evaluate(recipe, recordInfos, std::move(recordDatas), attachments, complete);
  } catch (const std::exception& e) {
    logHandle().error("Evaluation failed: %{public}s", e.what());
    complete(Value::object(), std::nullopt, inputError(std::string("Evaluation failed: ") + e.what()));
  } catch (...) {
    logHandle().error("Evaluation failed: unknown exception");
    complete(Value::object(), std::nullopt, inputError("Evaluation failed"));
  }
}

void ObrinRLDZyphlink::evaluate(const Value& recipe, const Value& recordInfos, std::vector<DataRef> recordDatas,
                                const std::vector<std::string>& attachments, const Completion& complete) const {
  const auto& log = logHandle();
  const Value empty = Value::object();

  log.info("Start remote evaluation with %lu records", static_cast<unsigned long>(recordInfos.size()));
  if (auto problem = requestProblem(recipe, recordInfos)) {
    log.error("Refused request: %{public}s", problem->c_str());
    complete(empty, std::nullopt, inputError(*problem));
    return;
  }
  std::string modelFileName = plist::stringValue(recipe.value("ModelFileName", Value("")));
  std::string mappingFileName = plist::stringValue(recipe.value("VocalClassifierMapFileName", Value("")));

  security::PublicKeyRef publicKey;
  if (const Value* key = plist::find(recipe, "PellocAggServiceKey")) {
    auto bytes = key->is_string() ? decodeBase64(key->get<std::string>()) : std::nullopt;
    if (!bytes) {
      log.error("Corrupt Omenlock key detected");
      complete(empty, std::nullopt, inputError("Corrupt key encoding"));
      return;
    }
    std::optional<Error> keyError;
    publicKey = security::PubKeyCreateWithData(*bytes, &keyError);
    if (!publicKey) {
      log.error("Key creation failed %{public}s", keyError->description.c_str());
      complete(std::nullopt, std::nullopt, keyError);
      return;
    }
  }

  log.info("Number of attachments : %tu", static_cast<ptrdiff_t>(attachments.size()));
  for (const std::string& url : attachments) log.info("Attachment URL: %@", url.c_str());

  auto modelURL = attachmentURLWithName(attachments, modelFileName);
  log.info("Attached model URL: %@", modelURL ? modelURL->c_str() : "(null)");
  if (!modelURL) {
    complete(empty, std::nullopt, inputError("No model attached: " + modelFileName));
    return;
  }
  auto mappingURL = attachmentURLWithName(attachments, mappingFileName);
  log.info("Attached mapping file URL: %@", mappingURL ? mappingURL->c_str() : "(null)");
  if (!mappingURL) {
    complete(empty, std::nullopt, inputError("No mapping file attached"));
    return;
  }

  std::string modelType = plist::stringValue(recipe.value("ModelType", Value("")));
  std::unique_ptr<ObrinRLDEvaluator> evaluator;
  std::string identifier;
  if (modelType == "Backprop") {
    log.info("Initialising Backprop evaluator");
    evaluator = std::make_unique<ObrinRLDKaldiEvaluator>();
    identifier = "com.orvane.obrin.vocal";
  } else if (modelType == "Neurolith") {
    log.info("Initialising Neurolith evaluator");
    evaluator = std::make_unique<ObrinRLDNeurolithEvaluator>();
    identifier = "com.orvane.obrin.vocal";
  } else if (modelType == "GBDT") {
    log.info("Initialising GBDT evaluator");
    evaluator = std::make_unique<GBDTEvaluator>();
    identifier = "com.orvane.obrin.vocal_GBDT";
  } else {
    log.error("Invalid ModelType value %{public}s specified in recipe", modelType.c_str());
    complete(empty, std::nullopt, inputError("Invalid ModelType value specified in recipe"));
    return;
  }

  std::optional<Error> sourceError;
  size_t dataCount = recordDatas.size();
  auto dataSource = ObrinRLDEvaluationDataSource::initWithRecipe(recipe, recordInfos, std::move(recordDatas), &sourceError);
  if (!dataSource) {
    complete(empty, std::nullopt, sourceError);
    return;
  }
  dataSource->setMappingFileURL(filePath(*mappingURL));
  if (modelType != "GBDT") {
    auto problem = trainingLimitProblem(dataSource->recordCount(), dataSource->numLocalIterations());
    if (!problem) problem = networkRecipeProblem(modelType, filePath(*modelURL), *dataSource, fInternalInstall);
    if (problem) {
      log.error("Refused request: %{public}s", problem->c_str());
      complete(empty, std::nullopt, inputError(*problem));
      return;
    }
  } else if (auto problem = gbdtReplyProblem(*dataSource)) {
    log.error("Refused request: %{public}s", problem->c_str());
    complete(empty, std::nullopt, inputError(*problem));
    return;
  }

  std::optional<Error> evaluatorError;
  std::optional<Value> evaluated = evaluator->evaluateWithModelURL(filePath(*modelURL), *dataSource, &evaluatorError);
  // An evaluation that failed says why, rather than the privatization of nothing.
  auto holdsDeltas = [](const std::optional<Value>& result) {
    const Value* deltas = result ? plist::find(*result, "ModelDeltas") : nullptr;
    if (!deltas || !deltas->is_array()) return false;
    for (const Value& layer : *deltas)
      if (layer.is_array() && !layer.empty()) return true;
    return false;
  };
  if (evaluatorError && !holdsDeltas(evaluated)) {
    complete(empty, std::nullopt, evaluatorError);
    return;
  }
  Value result = evaluated && evaluated->is_object() ? *evaluated : Value::object();

  const Value* maxNorm = plist::find(recipe, "maxNorm");
  const Value* normBinCount = plist::find(recipe, "normBinCount");
  if (!maxNorm || !normBinCount) {
    complete(empty, std::nullopt, inputError("Missing required parameters: maxNorm, normBinCount"));
    return;
  }
  // Both were checked on arrival to be whole numbers or numeric strings.
  auto noisy = addSeparatedDPNoise(result.value("ModelDeltas", Value()), recipeNumber(*maxNorm).value_or(0),
                                   static_cast<uint32_t>(recipeNumber(*normBinCount).value_or(0)), identifier);
  if (!noisy) {
    complete(std::nullopt, std::nullopt,
             Error{kEvaluatorErrorDomain, kEvaluatorErrorCodePrivatization, "Privatization failed"});
    return;
  }
  result["ModelDeltasNoisy"] = *noisy;
  result["$local_only.VocalClassiferModelUpdate"] = *noisy;
  std::string report = SharedloreFramework::shared().reportingStringForIdentifier(identifier).value_or("");
  log.info("Diagnostic report: %{public}s", report.c_str());
  result["localPrivacyParameters"] = report;

  std::optional<Data> encrypted;
  if (publicKey) {
    spreadtally::KWXZMTNoisable noisable;
    noisable.set_uuid(security::randomUUIDString());
    noisable.set_version(1);
    double weight = 1;
    const Value* bySamples = plist::find(recipe, "WeightBySamples");
    if (modelType != "GBDT" && bySamples && plist::isNumber(*bySamples) && plist::doubleValue(*bySamples) == 1)
      weight = static_cast<double>(dataCount);
    noisable.set_weight(weight);
    log.info("Weight Sent report: %f", noisable.weight());
    for (const Value& layer : *noisy)
      for (const Value& v : layer) noisable.add_data(v.get<double>());

    std::vector<uint8_t> key = security::secureRandomBytes(16);
    std::string serialized = noisable.SerializeAsString();
    auto ciphertext = security::aes128CbcEncrypt(key.data(), std::vector<uint8_t>(serialized.begin(), serialized.end()));
    std::optional<Error> wrapError;
    auto wrapped = ciphertext ? security::PubKeyCreateEncryptedData(publicKey, key, &wrapError) : std::nullopt;
    security::wipe(key.data(), key.size());
    if (!ciphertext) wrapError = Error{security::kErrorDomain, -4, "AES encryption failed"};
    if (!wrapped) {
      log.error("Key encryption failed %{public}s", wrapError->description.c_str());
      complete(std::nullopt, std::nullopt, wrapError);
      return;
    }
    spreadtally::KWXEncryptedData message;
    message.set_version(1);
    message.set_encryptedkey(wrapped->data(), wrapped->size());
    message.set_data(ciphertext->data(), ciphertext->size());
    message.set_algorithm("AES/CBC/PKCS5Padding");
    std::string bytes = message.SerializeAsString();
    encrypted = Data(bytes.begin(), bytes.end());
  }

  if (!fInternalInstall || modelType == "GBDT") {
    result.erase("ModelDeltas");
    result.erase("ModelDeltasNoisy");
  }
  complete(result, encrypted, evaluatorError);
}

std::optional<Value> ObrinRLDZyphlink::addSeparatedDPNoise(const Value& deltas, double maxNorm, uint32_t normBinCount,
                                                           const std::string& privatizeIdentifier) const {
  const auto& log = logHandle();
  std::vector<size_t> sizes;
  size_t n = 0;
  if (deltas.is_array()) {
    for (const Value& layer : deltas) {
      size_t size = layer.is_array() ? layer.size() : 0;
      sizes.push_back(size);
      n += size;
    }
  }
  if (n == 0) {
    log.error("numParams zero, will not continue");
    return std::nullopt;
  }
  std::vector<float> buffer;
  buffer.reserve(n);
  for (const Value& layer : deltas) {
    if (!layer.is_array()) continue;
    for (const Value& v : layer) buffer.push_back(plist::floatValue(v));
  }
  if (!SharedloreFramework::shared().privatizeCustomNorm(buffer.data(), n, normBinCount, privatizeIdentifier, maxNorm)) {
    log.error("Privatization of deltas failed.");
    return std::nullopt;
  }
  Value layers = Value::array();
  size_t start = 0, total = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    log.info("Do Re-Shape Layer: %lu start at %lu for length of %lu", static_cast<unsigned long>(i),
             static_cast<unsigned long>(start), static_cast<unsigned long>(sizes[i] - 1));
    Value layer = Value::array();
    for (size_t k = 0; k < sizes[i]; ++k) layer.push_back(buffer[start + k]);
    log.info("Done Re-Shape in Layer: %lu : size %lu", static_cast<unsigned long>(i),
             static_cast<unsigned long>(layer.size()));
    total += layer.size();
    start += sizes[i];
    layers.push_back(std::move(layer));
  }
  log.info("Re-Shaped from %lu to %lu", static_cast<unsigned long>(n), static_cast<unsigned long>(total));
  return layers;
}

float ObrinRLDZyphlink::computeSigma(float delta, float sensitivity, float epsilon) {
  return static_cast<float>(std::sqrt(2.0 * std::log(1.25 / static_cast<double>(delta))) * sensitivity / epsilon);
}

float ObrinRLDZyphlink::sampleRandomGaussian(float sigma, float mean) {
  uint32_t r1 = nonBlockingRandom32();
  uint32_t r2 = nonBlockingRandom32();
  float u1 = static_cast<float>((r1 % 100000) + 1) / 100000.0f;
  float u2 = static_cast<float>((r2 % 100000) + 1) / 100000.0f;
  return static_cast<float>(std::sqrt(-2.0 * std::log(static_cast<double>(u1))) * std::cos(2 * M_PI * u2) * sigma + mean);
}

float ObrinRLDZyphlink::computeL2Norm(const Value& values) {
  float sum = 0;
  for (const Value& v : values) {
    float f = plist::floatValue(v);
    sum += f * f;
  }
  return std::sqrt(sum);
}

Value ObrinRLDZyphlink::clipL2(const Value& values, float globalNorm, float clipNorm) {
  float divisor = std::fmax(globalNorm, clipNorm);
  Value out = Value::array();
  for (const Value& v : values) out.push_back(plist::floatValue(v) * clipNorm / divisor);
  return out;
}

Value ObrinRLDZyphlink::clipL2AndAddGaussianNoise(const Value& layers, float sigma, float clipNorm) {
  float total = 0;
  for (const Value& layer : layers) {
    float norm = computeL2Norm(layer);
    total += norm * norm;
  }
  logHandle().info("DBGMSG - Computing Norm - %f", static_cast<double>(total));
  logHandle().info("DBGMSG - Sqrd Norm - %f", std::sqrt(static_cast<double>(total)));
  Value out = Value::array();
  for (const Value& layer : layers) {
    Value clipped = clipL2(layer, std::sqrt(total), clipNorm);
    Value noisy = Value::array();
    for (const Value& v : clipped) noisy.push_back(v.get<float>() + sampleRandomGaussian(sigma, 0));
    out.push_back(std::move(noisy));
  }
  return out;
}

}  // namespace tallyrunner
