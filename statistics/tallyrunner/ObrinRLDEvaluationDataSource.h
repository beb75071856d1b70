#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statistics/tallyrunner/ObrinRLDEvaluatorDataSource.h"

namespace tallyrunner {

// A parsed mapping file: lowercased name to lowercased class letter. The
// entries are kept as one buffer of "name,letter\n" and their offsets sorted
// by name, so a mapping takes about its file's size (plus 4 bytes a name),
// and a lookup is a binary search that copies nothing. Immutable.
class ClassificationMapping {
 public:
  // Lines of two or more comma-separated fields; a later line for the same
  // name wins.
  static ClassificationMapping parse(std::string_view text);
  // The letter of a lowercased name, or nullopt.
  std::optional<std::string_view> find(std::string_view name) const;
  size_t size() const { return fOffsets.size(); }
  // The memory the entries take.
  size_t bytes() const { return fEntries.capacity() + fOffsets.capacity() * sizeof(uint32_t); }

 private:
  std::string_view nameAt(uint32_t offset) const;
  std::string fEntries;
  std::vector<uint32_t> fOffsets;
};

// The data source of one request: the recipe's parameters over their
// defaults, the records, their classes and target vectors.
//
// Threads: created and used on the request's connection queue; not changed
// after the request flow sets the mapping-file URL. A parsed mapping file is
// shared, never copied: the data source holds the one it uses, and a
// process-wide cache under a lock keeps the last one loaded (by path,
// modification time and size) for the next request, so at most one mapping
// stays in memory besides those of the requests being evaluated.
class ObrinRLDEvaluationDataSource : public ObrinRLDEvaluatorDataSource {
 public:
  // Copies the infos (an array of dictionaries) and datas, lays the recipe over
  // the defaults and checks the splice when there is record data. nullptr with
  // an error of code 0 when the splice is unusable or there are more infos
  // than datas.
  static std::unique_ptr<ObrinRLDEvaluationDataSource> initWithRecipe(const Value& recipe, const Value& infos,
                                                                      std::vector<DataRef> datas,
                                                                      std::optional<Error>* error);

  // Whether the splice holds two bounds s0 < s1 and every record has at least s1 + 1 values.
  bool validateSplice() const;

  Value labelMap() const override;
  std::vector<std::string> layersToTrain() const override;
  Value inputSplice() const override;
  Value classLearningRates() const override;
  int32_t numLocalIterations() const override;
  float learningRate() const override;
  float learningRateDecay() const override;
  float gradNormFactor() const override;
  int32_t batchSize() const override;
  float l2NormBound() const override;
  std::string gradNormType() const override;
  std::string objectiveFunction() const override;
  std::string freezeComponents() const override;
  int32_t classThreshold() const override;
  Value GBDTQuestions() const override;
  bool computeFirstOrderGradients() const override;
  bool computeSecondOrderGradients() const override;
  bool reportGradientsBothSidesOfSplit() const override;
  bool reportNodeSumGradients() const override;
  bool reportPerFeatureResultDifference() const override;
  bool reportPerNodeResultDifference() const override;
  Value weightVector() const override;
  Value translateVector() const override;

  uint64_t recordCount() const override;
  DataRef dataForRecord(uint64_t index) const override;
  int64_t classificationForRecord(uint64_t index) override;
  std::optional<Value> vectorForClassification(int64_t classification, const Value& labelMap,
                                               std::optional<Error>* error) const override;

  // The device owner's age in whole years and first name from the health
  // store's medical identity; each waits up to 5 seconds for the store.
  std::optional<int> medicalIDAge() const;
  std::optional<std::string> medicalIDName() const;

  const Value& recipe() const { return fRecipe; }
  void setRecipe(const Value& recipe) { fRecipe = recipe; }
  // Record names: when set, record i's info is read from the file
  // "<name>.json" in "/var/user/Library/KWX/com.orvane.quorumplug".
  const std::optional<std::vector<std::string>>& records() const { return fRecords; }
  void setRecords(std::optional<std::vector<std::string>> records) { fRecords = std::move(records); }
  const Value& recordInfos() const { return fRecordInfos; }
  void setRecordInfos(const Value& infos) { fRecordInfos = infos; }
  const std::vector<DataRef>& recordDatas() const { return fRecordDatas; }
  void setRecordDatas(std::vector<DataRef> datas) { fRecordDatas = std::move(datas); }
  const std::optional<std::filesystem::path>& mappingFileURL() const { return fMappingFileURL; }
  void setMappingFileURL(std::optional<std::filesystem::path> url) {
    fMappingFileURL = std::move(url);
    fMapping.reset();
  }

  // Record classes by letter: "A" 0 ... "E" 4, anything else 5 (case-sensitive).
  static int64_t classificationFromString(const std::string& letter);
  // Class from an age and the name's mapped letter (see the class threshold).
  int64_t classificationWithInteger(int32_t age, const std::optional<std::string>& nameClass) const;
  // Parses a mapping file: lowercased second field to lowercased first field.
  static std::shared_ptr<const ClassificationMapping> classificationMappingFromURL(
      const std::optional<std::filesystem::path>& url);
  // The mapped letter of a name's first word: "unknown" for no name or an
  // empty first word, nullopt when the mapping has no entry or cannot be read.
  std::optional<std::string> classificationMappedFromName(const std::optional<std::string>& name) const;

  // Whole years from a birthday to a date (both year, month, day).
  static int wholeYearsBetween(int birthYear, int birthMonth, int birthDay, int year, int month, int day);

 private:
  ObrinRLDEvaluationDataSource() = default;
  const Value& parameter(const char* key) const;
  Value arrayParameter(const char* key) const;
  std::optional<Value> infoForRecord(uint64_t index) const;

  Value fRecipe = Value::object();
  std::optional<std::vector<std::string>> fRecords;
  Value fRecordInfos = Value::array();
  std::vector<DataRef> fRecordDatas;
  std::optional<std::filesystem::path> fMappingFileURL;
  // The mapping in use, with the file state it was read at.
  struct HeldMapping {
    std::shared_ptr<const ClassificationMapping> mapping;
    std::filesystem::file_time_type modified;
    uintmax_t size = 0;
  };
  mutable std::optional<HeldMapping> fMapping;
  // Label-map lines written for this request (the summary once, details capped).
  mutable bool fLabelMapSummaryLogged = false;
  mutable size_t fLabelMapDetailLines = 0;
};

}  // namespace tallyrunner
