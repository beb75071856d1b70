#include <gtest/gtest.h>

#include <ctime>

#include "platform/log/Log.h"
#include "statistics/tallyrunner/ObrinRLDEvaluationDataSource.h"
#include "statistics/tallyrunner/tests/TestSupport.h"

namespace tallyrunner {
namespace {

using testing::floatsData;
using testing::TempDir;

std::unique_ptr<ObrinRLDEvaluationDataSource> make(const Value& recipe, const Value& infos = Value::array(),
                                                   std::vector<DataRef> datas = {},
                                                   std::optional<Error>* error = nullptr) {
  return ObrinRLDEvaluationDataSource::initWithRecipe(recipe, infos, std::move(datas), error);
}

// Records with the given infos and two floats of data each.
std::unique_ptr<ObrinRLDEvaluationDataSource> makeRecords(Value recipe, const Value& infos) {
  if (!recipe.contains("InputSplice")) recipe["InputSplice"] = {0, 1};
  std::vector<DataRef> datas(infos.size(), floatsData({0, 0}));
  return make(recipe, infos, std::move(datas));
}

TEST(DataSourceTest, DefaultsAreKeptUnderAPartialRecipe) {
  auto ds = make({{"LearningRate", 0.01}, {"ModelType", "GBDT"}});
  ASSERT_TRUE(ds);
  EXPECT_FLOAT_EQ(ds->learningRate(), 0.01f);
  EXPECT_EQ(ds->numLocalIterations(), 1);
  EXPECT_EQ(ds->batchSize(), 1);
  EXPECT_EQ(ds->classThreshold(), 13);
  EXPECT_EQ(ds->gradNormType(), "NoGradNorm");
  EXPECT_EQ(ds->objectiveFunction(), "xent");
  EXPECT_EQ(ds->freezeComponents(), "");
  EXPECT_FLOAT_EQ(ds->learningRateDecay(), 1.0f);
  EXPECT_FLOAT_EQ(ds->gradNormFactor(), -1.0f);
  EXPECT_FLOAT_EQ(ds->l2NormBound(), 0.1f);
  EXPECT_EQ(ds->labelMap(), Value::object());
  EXPECT_TRUE(ds->layersToTrain().empty());
  EXPECT_EQ(ds->GBDTQuestions(), Value::array({Value::object()}));
  EXPECT_TRUE(ds->computeFirstOrderGradients());
  EXPECT_TRUE(ds->computeSecondOrderGradients());
  EXPECT_TRUE(ds->reportGradientsBothSidesOfSplit());
  EXPECT_TRUE(ds->reportNodeSumGradients());
  EXPECT_FALSE(ds->reportPerFeatureResultDifference());
  EXPECT_FALSE(ds->reportPerNodeResultDifference());
  EXPECT_TRUE(ds->weightVector().empty());
  EXPECT_TRUE(ds->translateVector().empty());
  // The request's own keys stay in the recipe untouched.
  EXPECT_EQ(ds->recipe()["ModelType"], "GBDT");
}

TEST(DataSourceTest, ValuesOfAnotherKindAreConverted) {
  auto ds = make({{"LearningRate", "0.5"},
                  {"BatchSize", "8"},
                  {"ComputeFirstOrderGradients", 0},
                  {"ComputeSecondOrderGradients", "YES"},
                  {"ReportNodeSumGradients", "no"},
                  {"NumLocalIterations", 3.9}});
  ASSERT_TRUE(ds);
  EXPECT_FLOAT_EQ(ds->learningRate(), 0.5f);
  EXPECT_EQ(ds->batchSize(), 8);
  EXPECT_FALSE(ds->computeFirstOrderGradients());
  EXPECT_TRUE(ds->computeSecondOrderGradients());
  EXPECT_FALSE(ds->reportNodeSumGradients());
  EXPECT_EQ(ds->numLocalIterations(), 3);
}

TEST(DataSourceTest, SpliceCheck) {
  struct Case {
    const char* name;
    Value splice;
    std::vector<size_t> floatsPerRecord;
    bool ok;
  };
  std::vector<Case> cases = {
      {"6 floats pass [2,5]", {2, 5}, {6}, true},
      {"5 floats fail [2,5]", {2, 5}, {5}, false},
      {"one short record among good ones", {2, 5}, {6, 8, 5}, false},
      {"reversed bounds", {5, 2}, {8}, false},
      {"equal bounds", {2, 2}, {8}, false},
      {"one bound", {2}, {8}, false},
      {"default empty splice", Value::array(), {8}, false},
      {"empty record", {0, 1}, {0}, false},
      {"no record data is not checked", {5, 2}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DataRef> datas;
    Value infos = Value::array();
    for (size_t n : c.floatsPerRecord) {
      datas.push_back(floatsData(std::vector<float>(n, 1.0f)));
      infos.push_back(Value::object());
    }
    std::optional<Error> error;
    auto ds = make({{"InputSplice", c.splice}}, infos, datas, &error);
    EXPECT_EQ(ds != nullptr, c.ok);
    if (!c.ok) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->domain, "RLD Obrin Evaluator");
      EXPECT_EQ(error->code, 0);
      EXPECT_EQ(error->description, "Bad InputSplice (" + c.splice.dump() + ") for data of size (" +
                                        std::to_string(c.floatsPerRecord.front() * 4) + ")");
    }
  }
}

TEST(DataSourceTest, MoreInfosThanDatasAreRefused) {
  std::optional<Error> error;
  Value infos = Value::array({Value::object(), Value::object()});
  EXPECT_FALSE(make({{"InputSplice", {0, 1}}}, infos, {floatsData({1, 2})}, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 0);
  // Fewer infos than datas is fine: the record count is the number of infos.
  auto ds = make({{"InputSplice", {0, 1}}}, Value::array({Value::object()}), {floatsData({1, 2}), floatsData({3, 4})});
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->recordCount(), 1u);
  EXPECT_EQ(ds->dataForRecord(5), nullptr);
}

TEST(DataSourceTest, ClassFromLetter) {
  struct Case {
    Value info;
    int64_t expected;
  };
  std::vector<Case> cases = {
      {{{"Class", "A"}}, 0}, {{{"Class", "B"}}, 1}, {{{"Class", "C"}, {"Name", "Ann"}, {"Age", 30}}, 2},
      {{{"Class", "D"}}, 3}, {{{"Class", "E"}}, 4}, {{{"Class", "c"}}, 5},
      {{{"Class", "F"}}, 5}, {Value::object(), 5}, {{{"Name", "Ann"}}, 5},
      {{{"Age", 9}}, 5},
  };
  Value infos = Value::array();
  for (const Case& c : cases) infos.push_back(c.info);
  auto ds = makeRecords(Value::object(), infos);
  ASSERT_TRUE(ds);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].info.dump());
    EXPECT_EQ(ds->classificationForRecord(i), cases[i].expected);
  }
}

TEST(DataSourceTest, ClassFromNameAndAgeThroughMappingFile) {
  struct Case {
    const char* mapping;
    int age;
    int64_t expected;
  };
  std::vector<Case> cases = {
      {"a,Ann\n", 9, 2},       {"a,Ann\n", 30, 0},         {"B,ann\n", 9, 3},          {"b,Ann\n", 30, 1},
      {"a,Bob\n", 9, 4},       {"a,Bob\n", 30, 5},         {"a,Ann,extra\n", 9, 2},    {"Ann\n\nb,ann\n", 13, 1},
      {"c,Ann\n", 9, 4},       {"a,Ann\n", 13, 0},
  };
  TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mapping) + " age " + std::to_string(c.age));
    // Each case gets a file of its own: the cache is by file.
    auto path = dir.write("map" + std::to_string(n++) + ".txt", c.mapping);
    auto ds = makeRecords(Value::object(), Value::array({{{"Name", "Ann Lee"}, {"Age", c.age}}}));
    ASSERT_TRUE(ds);
    ds->setMappingFileURL(path);
    EXPECT_EQ(ds->classificationForRecord(0), c.expected);
  }
}

TEST(DataSourceTest, MappingOfALaterRequestIsNotIgnored) {
  TempDir dir;
  auto first = dir.write("first.txt", "a,ann\n");
  auto second = dir.write("second.txt", "b,ann\n");
  auto ds = makeRecords(Value::object(), Value::array({{{"Name", "Ann"}, {"Age", 30}}}));
  ds->setMappingFileURL(first);
  EXPECT_EQ(ds->classificationForRecord(0), 0);
  auto later = makeRecords(Value::object(), Value::array({{{"Name", "Ann"}, {"Age", 30}}}));
  later->setMappingFileURL(second);
  EXPECT_EQ(later->classificationForRecord(0), 1);
  // A rewritten file is read again.
  std::filesystem::last_write_time(first, std::filesystem::last_write_time(first) - std::chrono::hours(1));
  dir.write("first.txt", "b,ann\nzz,other\n");
  EXPECT_EQ(ds->classificationForRecord(0), 1);
}

TEST(DataSourceTest, MappingsKeepTheLastLineOfANameAndTakeAboutTheirFilesSize) {
  auto mapping = ClassificationMapping::parse("a,Ann\nb,bob,extra\n\nlonely\nB,ann\nc,\n");
  EXPECT_EQ(mapping.size(), 3u);  // ann (last line wins), bob, and the empty name
  EXPECT_EQ(mapping.find("ann"), "b");
  EXPECT_EQ(mapping.find("bob"), "b");
  EXPECT_EQ(mapping.find("extra"), std::nullopt);
  EXPECT_EQ(mapping.find("lonely"), std::nullopt);
  EXPECT_EQ(mapping.find("ann,b"), std::nullopt);

  // 1.4 M names in 14 MB: the parse holds little more than the text.
  std::string text;
  char line[32];
  for (int i = 0; i < 1400000; ++i) text.append(line, std::snprintf(line, sizeof line, "a,N%07d\n", i));
  auto large = ClassificationMapping::parse(text);
  EXPECT_EQ(large.size(), 1400000u);
  EXPECT_EQ(large.find("n0123456"), "a");
  EXPECT_LT(large.bytes(), text.size() * 3 / 2);
}

TEST(DataSourceTest, UnreadableMappingFileClassesByAgeAndLogsNoName) {
  platform::log::Capture capture;
  auto ds = makeRecords(Value::object(), Value::array({{{"Name", "Ann"}, {"Age", 9}}, {{"Name", "Ann"}, {"Age", 40}}}));
  ds->setMappingFileURL("/nonexistent/mapping.txt");
  EXPECT_EQ(ds->classificationForRecord(0), 4);
  EXPECT_EQ(ds->classificationForRecord(1), 5);
  EXPECT_TRUE(capture.contains("Failed to read mapping file: "));
  for (const std::string& m : capture.messages()) EXPECT_EQ(m.find("Ann"), std::string::npos) << m;
}

TEST(DataSourceTest, MappedNameUsesTheFirstWord) {
  TempDir dir;
  auto path = dir.write("map.txt", "a,ann\n");
  auto ds = make(Value::object());
  ds->setMappingFileURL(path);
  EXPECT_EQ(ds->classificationMappedFromName(std::string("ann lee")), "a");
  EXPECT_EQ(ds->classificationMappedFromName(std::string(" ann")), "unknown");
  EXPECT_EQ(ds->classificationMappedFromName(std::nullopt), "unknown");
  EXPECT_EQ(ds->classificationMappedFromName(std::string("bob")), std::nullopt);
}

TEST(DataSourceTest, TargetVectorsWithMergeAndDrop) {
  struct Case {
    const char* name;
    int64_t classification;
    Value labelMap;
    std::vector<double> expected;
  };
  const double h = 0.9999, c = 0.0001;
  std::vector<Case> cases = {
      {"plain class 3", 3, Value::object(), {c, c, c, h, c, c}},
      {"merge 3 into 1, drop 5", 3, {{"1", "3"}, {"5", ""}}, {c, h, c, h, c}},
      {"merge of a cold slot changes nothing", 2, {{"1", "3"}}, {c, c, h, c, c, c}},
      {"merge list", 4, {{"0", "3,4"}}, {h, c, c, c, h, c}},
      {"merges see earlier merges", 5, {{"1", "5"}, {"2", "1"}}, {c, h, h, c, c, h}},
      {"drop the hot slot", 0, {{"0", ""}}, {c, c, c, c, c}},
  };
  auto ds = make(Value::object());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::optional<Error> error;
    auto v = ds->vectorForClassification(k.classification, k.labelMap, &error);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), k.expected.size());
    for (size_t i = 0; i < k.expected.size(); ++i) EXPECT_EQ((*v)[i].get<double>(), k.expected[i]) << i;
  }
}

TEST(DataSourceTest, LabelMapsLogOneLineARequestWithTheirCounts) {
  // One entry of 100,000 parts and one drop, over three records.
  std::string parts = "0";
  for (int i = 1; i < 100000; ++i) parts += ",0";
  Value labelMap = {{"1", parts}, {"5", ""}};
  auto ds = make(Value::object());
  platform::log::Capture capture;
  for (int record = 0; record < 3; ++record) {
    std::optional<Error> error;
    ASSERT_TRUE(ds->vectorForClassification(0, labelMap, &error));
  }
  EXPECT_EQ(capture.count("Label map: 100000 merges and 1 drops for each record"), 1u);
  size_t detail = 0;
  for (const platform::log::Record& r : capture.records()) {
    if (r.message.rfind("Label-merge", 0) != 0 && r.message.rfind("Label-drop", 0) != 0) continue;
    EXPECT_EQ(r.level, platform::log::Level::Debug);
    ++detail;
  }
  EXPECT_EQ(detail, 64u);
}

TEST(DataSourceTest, OutOfRangeClassesAndLabelMapIndicesAreRefused) {
  struct Case {
    int64_t classification;
    Value labelMap;
  };
  std::vector<Case> cases = {
      {6, Value::object()}, {-1, Value::object()}, {0, {{"6", "0"}}}, {0, {{"1", "9"}}},
      {0, {{"x", "0"}}},    {0, {{"1", "0,a"}}},   {0, {{"1", 0}}},
  };
  auto ds = make(Value::object());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labelMap.dump() + " class " + std::to_string(c.classification));
    std::optional<Error> error;
    EXPECT_FALSE(ds->vectorForClassification(c.classification, c.labelMap, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "RLD Obrin Evaluator");
  }
}

class RootedDataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("LUMARO_ROOT", fRoot.path().c_str(), 1); }
  void TearDown() override { unsetenv("LUMARO_ROOT"); }
  TempDir fRoot;
};

TEST_F(RootedDataSourceTest, RecordFilesAreReadFromTheRecordsFolderOnly) {
  fRoot.write("var/user/Library/KWX/com.orvane.quorumplug/r1.json", R"({"Class": "B"})");
  fRoot.write("var/user/Library/KWX/outside.json", R"({"Class": "A"})");
  fRoot.write("var/user/Library/KWX/com.orvane.quorumplug/bad.json", "[1, 2]");
  auto ds = makeRecords(Value::object(), Value::array({Value::object(), Value::object(), Value::object(), Value::object()}));
  ds->setRecords(std::vector<std::string>{"r1", "../outside", "missing", "bad"});
  EXPECT_EQ(ds->classificationForRecord(0), 1);
  EXPECT_EQ(ds->classificationForRecord(1), 5);
  EXPECT_EQ(ds->classificationForRecord(2), 5);
  EXPECT_EQ(ds->classificationForRecord(3), 5);
}

TEST_F(RootedDataSourceTest, MedicalIdentity) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Value id = {{"name", "Ann Lee"},
              {"birthday", {{"year", local.tm_year + 1900 - 30}, {"month", local.tm_mon + 1}, {"day", local.tm_mday}}}};
  fRoot.write("var/user/Library/Health/MedicalID.json", id.dump());
  auto ds = make(Value::object());
  EXPECT_EQ(ds->medicalIDAge(), 30);
  EXPECT_EQ(ds->medicalIDName(), "Ann");

  std::filesystem::remove(fRoot.path() / "var/user/Library/Health/MedicalID.json");
  platform::log::Capture capture;
  EXPECT_EQ(ds->medicalIDAge(), std::nullopt);
  EXPECT_TRUE(capture.contains("Error getting dob"));
  EXPECT_EQ(ds->medicalIDName(), std::nullopt);
}

TEST(DataSourceTest, WholeYears) {
  EXPECT_EQ(ObrinRLDEvaluationDataSource::wholeYearsBetween(2000, 5, 10, 2030, 5, 10), 30);
  EXPECT_EQ(ObrinRLDEvaluationDataSource::wholeYearsBetween(2000, 5, 10, 2030, 5, 9), 29);
  EXPECT_EQ(ObrinRLDEvaluationDataSource::wholeYearsBetween(2000, 5, 10, 2030, 4, 30), 29);
  EXPECT_EQ(ObrinRLDEvaluationDataSource::wholeYearsBetween(2000, 2, 29, 2001, 3, 1), 1);
}

}  // namespace
}  // namespace tallyrunner
