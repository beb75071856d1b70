#include "statistics/tallyrunner/ObrinRLDEvaluationDataSource.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/log/Log.h"
#include "platform/root/Root.h"
#include "statistics/tallyrunner/Platform/Health/WJHealthStore.h"
#include "statistics/tallyrunner/Platform/RegularFile.h"
#include "statistics/tallyrunner/RecordFeatures.h"
#include "statistics/tallyrunner/RequestLimits.h"

namespace tallyrunner {

namespace {

const platform::log::Handle& logHandle() { return platform::log::handle(kLogSubsystem, "EvaluationDataSource"); }

constexpr size_t kClassCount = 6;
constexpr double kHot = 0.9999;
constexpr double kCold = 0.0001;

const Value& defaults() {
  static const Value kDefaults = {
      {"LabelMap", Value::object()},
      {"TrainLayers", Value::array()},
      {"InputSplice", Value::array()},
      {"ClassLearningRates", Value::array()},
      {"NumLocalIterations", 1},
      {"LearningRate", 0.0001},
      {"LearningRateDecay", 1.0},
      {"GradientNormFactor", -1.0},
      {"BatchSize", 1},
      {"L2NormBound", 0.1},
      {"GradientNormType", "NoGradNorm"},
      {"ObjectiveFunction", "xent"},
      {"FrozenComponentIds", ""},
      {"ClassThreshold", 13},
      {"GBDTQuestions", Value::array({Value::object()})},
      {"ComputeFirstOrderGradients", true},
      {"ComputeSecondOrderGradients", true},
      {"ReportGradientsBothSidesOfSplit", true},
      {"ReportNodeSumGradients", true},
      {"ReportPerFeatureResultDifference", false},
      {"ReportPerNodeResultDifference", false},
      {"WeightVector", Value::array()},
      {"TranslateVector", Value::array()},
  };
  return kDefaults;
}

std::string lowercased(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string uppercased(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// A slot index of the label map: a decimal integer, spaces around allowed.
std::optional<int64_t> slotIndex(const std::string& text) {
  size_t i = 0, end = text.size();
  while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (i == end || end - i > 9) return std::nullopt;
  int64_t v = 0;
  for (; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// Label-map detail lines ("Label-merge", "Label-drop") one request writes at
// debug level; the counts go to one info line.
constexpr size_t kMaxLabelMapDetailLines = 64;

// The last parsed mapping file; it is used while the file keeps its path,
// modification time and size, so a request never sees another file's
// mapping. One entry only: a host that downloads each recipe into a new
// folder replaces it rather than growing the cache.
struct MappingCache {
  std::mutex mutex;
  std::filesystem::path path;
  std::filesystem::file_time_type modified;
  uintmax_t size = 0;
  std::shared_ptr<const ClassificationMapping> mapping;
};

MappingCache& mappingCache() {
  static MappingCache* cache = new MappingCache;  // process-wide, never released
  return *cache;
}

// The medical identity, or nullopt when the store gives none within 5 seconds.
std::optional<health::WJMedicalIDData> fetchMedicalID() {
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::optional<health::WJMedicalIDData> data;
  };
  auto state = std::make_shared<State>();
  health::WJHealthStore store;
  store.fetchMedicalIDDataWithCompletion([state](std::optional<health::WJMedicalIDData> data) {
    std::lock_guard lock(state->mutex);
    state->data = std::move(data);
    state->done = true;
    state->cv.notify_all();
  });
  std::unique_lock lock(state->mutex);
  if (!state->cv.wait_for(lock, std::chrono::seconds(5), [&] { return state->done; })) return std::nullopt;
  return state->data;
}

}  // namespace

std::unique_ptr<ObrinRLDEvaluationDataSource> ObrinRLDEvaluationDataSource::initWithRecipe(
    const Value& recipe, const Value& infos, std::vector<DataRef> datas, std::optional<Error>* error) {
  std::unique_ptr<ObrinRLDEvaluationDataSource> source(new ObrinRLDEvaluationDataSource);
  source->fRecordInfos = infos.is_array() ? infos : Value::array();
  source->fRecordDatas = std::move(datas);
  for (DataRef& data : source->fRecordDatas) {
    if (!data) data = std::make_shared<const Data>();
  }
  Value merged = defaults();
  if (recipe.is_object()) {
    for (auto it = recipe.begin(); it != recipe.end(); ++it) merged[it.key()] = it.value();
  }
  source->fRecipe = std::move(merged);
  if (source->fRecordInfos.size() > source->fRecordDatas.size()) {
    setError(error, inputError("Record infos (" + std::to_string(source->fRecordInfos.size()) +
                               ") outnumber record datas (" + std::to_string(source->fRecordDatas.size()) + ")"));
    return nullptr;
  }
  if (!source->fRecordDatas.empty() && !source->validateSplice()) {
    setError(error, inputError("Bad InputSplice (" + source->inputSplice().dump() + ") for data of size (" +
                               std::to_string(source->fRecordDatas.front()->size()) + ")"));
    return nullptr;
  }
  // A value that is not a finite float would train or sum into infinities
  // and void the whole result; such a record is refused by name.
  if (auto bounds = spliceBounds(source->inputSplice())) {
    for (uint64_t i = 0; i < source->fRecordInfos.size() && i < source->fRecordDatas.size(); ++i) {
      std::vector<float> values = recordFloats(*source->fRecordDatas[i]);
      for (uint64_t k = bounds->first; k <= bounds->second && k < values.size(); ++k) {
        if (std::isfinite(values[k])) continue;
        setError(error, inputError("Record " + std::to_string(i) + ": value " + std::to_string(k) +
                                   " of its data is not a finite number"));
        return nullptr;
      }
    }
  }
  return source;
}

bool ObrinRLDEvaluationDataSource::validateSplice() const {
  Value splice = inputSplice();
  if (splice.size() != 2) return false;
  uint32_t s0 = plist::uint32Value(splice[0]);
  uint32_t s1 = plist::uint32Value(splice[1]);
  if (s0 >= s1) return false;
  for (const DataRef& data : fRecordDatas) {
    uint64_t n = data->size() / sizeof(float);
    if (n == 0 || static_cast<uint64_t>(s1) > n - 1) return false;
  }
  return true;
}

const Value& ObrinRLDEvaluationDataSource::parameter(const char* key) const {
  if (const Value* v = plist::find(fRecipe, key)) return *v;
  return defaults()[key];
}

Value ObrinRLDEvaluationDataSource::arrayParameter(const char* key) const {
  const Value& v = parameter(key);
  return v.is_array() ? v : Value::array();
}

Value ObrinRLDEvaluationDataSource::labelMap() const {
  const Value& v = parameter("LabelMap");
  return v.is_object() ? v : Value::object();
}

std::vector<std::string> ObrinRLDEvaluationDataSource::layersToTrain() const {
  std::vector<std::string> names;
  for (const Value& v : arrayParameter("TrainLayers")) {
    if (v.is_string()) names.push_back(v.get<std::string>());
  }
  return names;
}

Value ObrinRLDEvaluationDataSource::inputSplice() const { return arrayParameter("InputSplice"); }
Value ObrinRLDEvaluationDataSource::classLearningRates() const { return arrayParameter("ClassLearningRates"); }
int32_t ObrinRLDEvaluationDataSource::numLocalIterations() const { return plist::int32Value(parameter("NumLocalIterations")); }
float ObrinRLDEvaluationDataSource::learningRate() const { return plist::floatValue(parameter("LearningRate")); }
float ObrinRLDEvaluationDataSource::learningRateDecay() const { return plist::floatValue(parameter("LearningRateDecay")); }
float ObrinRLDEvaluationDataSource::gradNormFactor() const { return plist::floatValue(parameter("GradientNormFactor")); }
int32_t ObrinRLDEvaluationDataSource::batchSize() const { return plist::int32Value(parameter("BatchSize")); }
float ObrinRLDEvaluationDataSource::l2NormBound() const { return plist::floatValue(parameter("L2NormBound")); }
std::string ObrinRLDEvaluationDataSource::gradNormType() const { return plist::stringValue(parameter("GradientNormType")); }
std::string ObrinRLDEvaluationDataSource::objectiveFunction() const { return plist::stringValue(parameter("ObjectiveFunction")); }
std::string ObrinRLDEvaluationDataSource::freezeComponents() const { return plist::stringValue(parameter("FrozenComponentIds")); }
int32_t ObrinRLDEvaluationDataSource::classThreshold() const { return plist::int32Value(parameter("ClassThreshold")); }
Value ObrinRLDEvaluationDataSource::GBDTQuestions() const { return arrayParameter("GBDTQuestions"); }
bool ObrinRLDEvaluationDataSource::computeFirstOrderGradients() const { return plist::boolValue(parameter("ComputeFirstOrderGradients")); }
bool ObrinRLDEvaluationDataSource::computeSecondOrderGradients() const { return plist::boolValue(parameter("ComputeSecondOrderGradients")); }
bool ObrinRLDEvaluationDataSource::reportGradientsBothSidesOfSplit() const { return plist::boolValue(parameter("ReportGradientsBothSidesOfSplit")); }
bool ObrinRLDEvaluationDataSource::reportNodeSumGradients() const { return plist::boolValue(parameter("ReportNodeSumGradients")); }
bool ObrinRLDEvaluationDataSource::reportPerFeatureResultDifference() const { return plist::boolValue(parameter("ReportPerFeatureResultDifference")); }
bool ObrinRLDEvaluationDataSource::reportPerNodeResultDifference() const { return plist::boolValue(parameter("ReportPerNodeResultDifference")); }
Value ObrinRLDEvaluationDataSource::weightVector() const { return arrayParameter("WeightVector"); }
Value ObrinRLDEvaluationDataSource::translateVector() const { return arrayParameter("TranslateVector"); }

uint64_t ObrinRLDEvaluationDataSource::recordCount() const { return fRecordInfos.size(); }

DataRef ObrinRLDEvaluationDataSource::dataForRecord(uint64_t index) const {
  logHandle().info("Asked for data in record %lu", static_cast<unsigned long>(index));
  if (index >= fRecordDatas.size()) return nullptr;
  return fRecordDatas[index];
}

std::optional<Value> ObrinRLDEvaluationDataSource::infoForRecord(uint64_t index) const {
  if (!fRecords) {
    if (index >= fRecordInfos.size()) return std::nullopt;
    return fRecordInfos[index];
  }
  if (index >= fRecords->size()) return std::nullopt;
  const std::string& name = (*fRecords)[index];
  // A record name is one file name inside the records folder, never a path.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return std::nullopt;
  std::ifstream in(platform::rootPath("/var/user/Library/KWX/com.orvane.quorumplug") / (name + ".json"));
  if (!in) return std::nullopt;
  Value info = Value::parse(in, nullptr, false);
  if (info.is_discarded()) return std::nullopt;
  return info;
}

int64_t ObrinRLDEvaluationDataSource::classificationForRecord(uint64_t index) {
  auto info = infoForRecord(index);
  if (!info || !info->is_object()) return 5;
  if (const Value* letter = plist::find(*info, "Class")) return classificationFromString(plist::stringValue(*letter));
  const Value* name = plist::find(*info, "Name");
  const Value* age = plist::find(*info, "Age");
  if (name && age) {
    int32_t years = plist::int32Value(*age);
    std::string lowered = lowercased(plist::stringValue(*name));
    auto nameClass = classificationMappedFromName(lowered);
    // Record contents stay out of the log.
    logHandle().info("Using recorded info");
    return classificationWithInteger(years, nameClass);
  }
  return 5;
}

int64_t ObrinRLDEvaluationDataSource::classificationFromString(const std::string& letter) {
  if (letter == "A") return 0;
  if (letter == "B") return 1;
  if (letter == "C") return 2;
  if (letter == "D") return 3;
  if (letter == "E") return 4;
  return 5;
}

int64_t ObrinRLDEvaluationDataSource::classificationWithInteger(int32_t age,
                                                                const std::optional<std::string>& nameClass) const {
  int32_t threshold = classThreshold();
  std::string upper = nameClass ? uppercased(*nameClass) : std::string();
  if (nameClass && upper == "A") return age < threshold ? 2 : 0;
  if (nameClass && upper == "B") return age < threshold ? 3 : 1;
  return age >= threshold ? 5 : 4;
}

ClassificationMapping ClassificationMapping::parse(std::string_view text) {
  ClassificationMapping mapping;
  // Entries never grow beyond the text: each is a line's two fields with one
  // separator and one terminator, and offsets fit 32 bits for any file read.
  mapping.fEntries.reserve(std::min<size_t>(text.size(), kMaxMappingFileBytes));
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    size_t comma = line.find(',');
    if (line.empty() || comma == std::string_view::npos) continue;
    std::string_view letter = line.substr(0, comma);
    std::string_view name = line.substr(comma + 1);
    name = name.substr(0, name.find(','));
    if (mapping.fEntries.size() + name.size() + letter.size() + 2 > UINT32_MAX) break;
    mapping.fOffsets.push_back(static_cast<uint32_t>(mapping.fEntries.size()));
    for (char c : name) mapping.fEntries += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    mapping.fEntries += ',';
    for (char c : letter) mapping.fEntries += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    mapping.fEntries += '\n';
  }
  // Sorted by name, and of equal names only the last line's entry is kept.
  std::stable_sort(mapping.fOffsets.begin(), mapping.fOffsets.end(),
                   [&](uint32_t a, uint32_t b) { return mapping.nameAt(a) < mapping.nameAt(b); });
  std::vector<uint32_t> kept;
  kept.reserve(mapping.fOffsets.size());
  for (size_t i = 0; i < mapping.fOffsets.size(); ++i) {
    if (i + 1 < mapping.fOffsets.size() &&
        mapping.nameAt(mapping.fOffsets[i]) == mapping.nameAt(mapping.fOffsets[i + 1]))
      continue;
    kept.push_back(mapping.fOffsets[i]);
  }
  mapping.fOffsets = std::move(kept);
  mapping.fEntries.shrink_to_fit();
  return mapping;
}

std::string_view ClassificationMapping::nameAt(uint32_t offset) const {
  std::string_view rest(fEntries.data() + offset, fEntries.size() - offset);
  return rest.substr(0, rest.find(','));
}

std::optional<std::string_view> ClassificationMapping::find(std::string_view name) const {
  // No name of a mapping holds a separator.
  if (name.find_first_of(",\n") != std::string_view::npos) return std::nullopt;
  auto it = std::lower_bound(fOffsets.begin(), fOffsets.end(), name,
                             [&](uint32_t offset, std::string_view key) { return nameAt(offset) < key; });
  if (it == fOffsets.end() || nameAt(*it) != name) return std::nullopt;
  std::string_view rest(fEntries.data() + *it + name.size() + 1, fEntries.size() - *it - name.size() - 1);
  return rest.substr(0, rest.find('\n'));
}

std::shared_ptr<const ClassificationMapping> ObrinRLDEvaluationDataSource::classificationMappingFromURL(
    const std::optional<std::filesystem::path>& url) {
  if (!url) return nullptr;
  std::string why;
  auto text = readRegularFile(*url, kMaxMappingFileBytes, &why);
  if (!text) {
    logHandle().error("Failed to read mapping file: %@", why.c_str());
    return nullptr;
  }
  return std::make_shared<const ClassificationMapping>(ClassificationMapping::parse(*text));
}

std::optional<std::string> ObrinRLDEvaluationDataSource::classificationMappedFromName(
    const std::optional<std::string>& name) const {
  if (!name) return std::string("unknown");
  const ClassificationMapping* mapping = nullptr;
  if (fMappingFileURL) {
    // The file's state decides which parse serves: the one this request
    // holds, the cached one, or a new one that then replaces the cached.
    std::error_code ec;
    auto modified = std::filesystem::last_write_time(*fMappingFileURL, ec);
    auto size = ec ? 0 : std::filesystem::file_size(*fMappingFileURL, ec);
    if (ec || !fMapping || fMapping->modified != modified || fMapping->size != size) {
      fMapping.reset();
      MappingCache& cache = mappingCache();
      std::shared_ptr<const ClassificationMapping> found;
      if (!ec) {
        std::lock_guard lock(cache.mutex);
        if (cache.mapping && cache.path == *fMappingFileURL && cache.modified == modified && cache.size == size)
          found = cache.mapping;
      }
      if (!found) {
        // Parsed outside the lock: other requests' lookups go on meanwhile.
        found = classificationMappingFromURL(fMappingFileURL);
        // A failed load is not kept, so the next call tries again.
        if (found && !ec) {
          std::lock_guard lock(cache.mutex);
          cache.path = *fMappingFileURL;
          cache.modified = modified;
          cache.size = size;
          cache.mapping = found;
        }
      }
      if (found) fMapping = HeldMapping{found, modified, size};
    }
    if (fMapping) mapping = fMapping->mapping.get();
  }
  std::string word = name->substr(0, name->find(' '));
  if (word.empty()) return std::string("unknown");
  if (!mapping) return std::nullopt;
  auto letter = mapping->find(lowercased(word));
  if (!letter) return std::nullopt;
  return std::string(*letter);
}

std::optional<Value> ObrinRLDEvaluationDataSource::vectorForClassification(int64_t classification,
                                                                           const Value& labelMap,
                                                                           std::optional<Error>* error) const {
  if (classification < 0 || classification >= static_cast<int64_t>(kClassCount)) {
    setError(error, inputError("Bad class (" + std::to_string(classification) + ")"));
    return std::nullopt;
  }
  std::vector<double> v(kClassCount, kCold);
  v[classification] = kHot;
  std::vector<bool> drop(kClassCount, false);
  size_t merges = 0, drops = 0;
  if (labelMap.is_object()) {
    for (auto it = labelMap.begin(); it != labelMap.end(); ++it) {
      auto k = slotIndex(it.key());
      if (!k || *k >= static_cast<int64_t>(kClassCount) || !it.value().is_string()) {
        setError(error, inputError("Bad LabelMap entry (" + it.key() + ")"));
        return std::nullopt;
      }
      const std::string& text = it.value().get_ref<const std::string&>();
      if (text.empty()) {
        drop[*k] = true;
        continue;
      }
      for (const std::string& part : split(text, ',')) {
        auto p = slotIndex(part);
        if (!p || *p >= static_cast<int64_t>(kClassCount)) {
          setError(error, inputError("Bad LabelMap entry (" + it.key() + ")"));
          return std::nullopt;
        }
        ++merges;
        if (fLabelMapDetailLines < kMaxLabelMapDetailLines) {
          ++fLabelMapDetailLines;
          logHandle().debug("Label-merge %lu into %lu", static_cast<unsigned long>(*p), static_cast<unsigned long>(*k));
        }
        if (v[*p] == kHot) v[*k] = kHot;
      }
    }
  }
  Value result = Value::array();
  for (size_t slot = 0; slot < kClassCount; ++slot) {
    if (drop[slot]) {
      ++drops;
      if (fLabelMapDetailLines < kMaxLabelMapDetailLines) {
        ++fLabelMapDetailLines;
        logHandle().debug("Label-drop at index %lu", static_cast<unsigned long>(slot));
      }
      continue;
    }
    result.push_back(v[slot]);
  }
  // The label map is the request's, the same for every record: one line
  // says what it does, where a line per part would let a recipe size the log.
  if (!fLabelMapSummaryLogged && (merges > 0 || drops > 0)) {
    fLabelMapSummaryLogged = true;
    logHandle().info("Label map: %lu merges and %lu drops for each record (details at debug level, at most %lu lines)",
                     static_cast<unsigned long>(merges), static_cast<unsigned long>(drops),
                     static_cast<unsigned long>(kMaxLabelMapDetailLines));
  }
  return result;
}

int ObrinRLDEvaluationDataSource::wholeYearsBetween(int birthYear, int birthMonth, int birthDay, int year, int month,
                                                    int day) {
  int years = year - birthYear;
  if (month < birthMonth || (month == birthMonth && day < birthDay)) --years;
  return years;
}

std::optional<int> ObrinRLDEvaluationDataSource::medicalIDAge() const {
  auto data = fetchMedicalID();
  if (!data || !data->gregorianBirthday) {
    logHandle().error("Error getting dob");
    return std::nullopt;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const health::DateComponents& b = *data->gregorianBirthday;
  return wholeYearsBetween(b.year, b.month, b.day, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::optional<std::string> ObrinRLDEvaluationDataSource::medicalIDName() const {
  auto data = fetchMedicalID();
  if (!data || !data->name) return std::nullopt;
  return data->name->substr(0, data->name->find(' '));
}

}  // namespace tallyrunner
