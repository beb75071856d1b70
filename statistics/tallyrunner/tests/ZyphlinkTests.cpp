#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "statistics/tallyrunner/ObrinRLDZyphlink.h"
#include "statistics/tallyrunner/Platform/Security/Crypto.h"
#include "statistics/tallyrunner/tests/ServiceTestSupport.h"

namespace tallyrunner {
namespace {

using testing::floatsData;
using testing::KeyPair;
using testing::ServiceRoot;

struct Reply {
  int calls = 0;
  std::optional<Value> result;
  std::optional<Data> data;
  std::optional<Error> error;
};

// A request over a GBDT stump, a Backprop network (2 -> 6) and a mapping file.
struct Request {
  ServiceRoot root;
  std::vector<std::string> attachments;
  Value infos = Value::array({{{"Class", "A"}}, {{"Class", "B"}}, {{"Class", "D"}}});
  std::vector<DataRef> datas = {floatsData({1.4f, 0}), floatsData({1.5f, 1}), floatsData({1.6f, 2})};

  Request() {
    attachments = {root.dir().write("attachments/stump.json", testing::stumpModel(2).dump()).string(),
                   "file://" + root.dir().write("attachments/speech.net", testing::zeroNetwork(2, {6})).string(),
                   root.dir().write("attachments/map.txt", "a,ann\n").string()};
  }

  static Value gbdtRecipe() {
    return {{"ModelType", "GBDT"},
            {"ModelFileName", "stump.json"},
            {"VocalClassifierMapFileName", "map.txt"},
            {"InputSplice", {0, 1}},
            {"GBDTQuestions", {{{"splits", {{"0", {1.5}}, {"1", {0.5, 1.5}}}}}}},
            {"maxNorm", 10.0},
            {"normBinCount", 1000}};
  }
  static Value backpropRecipe() {
    Value r = gbdtRecipe();
    r["ModelType"] = "Backprop";
    r["ModelFileName"] = "speech.net";
    return r;
  }

  Reply run(const Value& recipe, bool internal = false) {
    Reply reply;
    ObrinRLDZyphlink(internal).evaluateRecipe(recipe, infos, datas, attachments,
                                              [&](std::optional<Value> r, std::optional<Data> d, std::optional<Error> e) {
                                                ++reply.calls;
                                                reply.result = std::move(r);
                                                reply.data = std::move(d);
                                                reply.error = std::move(e);
                                              });
    return reply;
  }
};

TEST(ZyphlinkTest, AttachmentByName) {
  std::vector<std::string> urls = {"/a/model.json", "file:///b/map.txt", "/c/model.json"};
  EXPECT_EQ(attachmentURLWithName(urls, std::string("model.json")), "/a/model.json");
  EXPECT_EQ(attachmentURLWithName(urls, std::string("map.txt")), "file:///b/map.txt");
  EXPECT_EQ(attachmentURLWithName(urls, std::string("other")), std::nullopt);
  EXPECT_EQ(attachmentURLWithName(urls, std::nullopt), std::nullopt);
  EXPECT_EQ(attachmentURLWithName({}, std::string("model.json")), std::nullopt);
}

TEST(ZyphlinkTest, ErrorTable) {
  KeyPair weak(1024);
  KeyPair smallExponent(2048, 3);
  struct Case {
    const char* name;
    std::function<void(Value&)> change;
    bool emptyDictionary;  // else no dictionary
    std::string domain;
    int64_t code;
    std::string description;  // "" = any
  };
  std::vector<Case> cases = {
      {"key not base64", [](Value& r) { r["PellocAggServiceKey"] = "not base64!"; }, true, "RLD Obrin Evaluator", 0,
       "Corrupt key encoding"},
      {"key bytes not a key", [](Value& r) { r["PellocAggServiceKey"] = "AAAA"; }, false, "com.orvane.security", -50, ""},
      {"key of 1024 bits", [&](Value& r) { r["PellocAggServiceKey"] = weak.publicKeyBase64(); }, false,
       "com.orvane.security", -67, ""},
      {"exponent 3", [&](Value& r) { r["PellocAggServiceKey"] = smallExponent.publicKeyBase64(); }, false,
       "com.orvane.security", -67, ""},
      {"no model", [](Value& r) { r["ModelFileName"] = "other.json"; }, true, "RLD Obrin Evaluator", 0,
       "No model attached: other.json"},
      {"no model name", [](Value& r) { r.erase("ModelFileName"); }, true, "RLD Obrin Evaluator", 0,
       "No model attached: "},
      {"no mapping file", [](Value& r) { r.erase("VocalClassifierMapFileName"); }, true, "RLD Obrin Evaluator", 0,
       "No mapping file attached"},
      {"unknown model type", [](Value& r) { r["ModelType"] = "Forest"; }, true, "RLD Obrin Evaluator", 0,
       "Invalid ModelType value specified in recipe"},
      {"no model type", [](Value& r) { r.erase("ModelType"); }, true, "RLD Obrin Evaluator", 0,
       "Invalid ModelType value specified in recipe"},
      {"bad splice", [](Value& r) { r["InputSplice"] = {0, 5}; }, true, "RLD Obrin Evaluator", 0,
       "Bad InputSplice ([0,5]) for data of size (8)"},
      {"no maxNorm", [](Value& r) { r.erase("maxNorm"); }, true, "RLD Obrin Evaluator", 0,
       "Missing required parameters: maxNorm, normBinCount"},
      {"no normBinCount", [](Value& r) { r.erase("normBinCount"); }, true, "RLD Obrin Evaluator", 0,
       "Missing required parameters: maxNorm, normBinCount"},
      {"recipe is an array", [](Value& r) { r = Value::array({1, 2}); }, true, "RLD Obrin Evaluator", 0,
       "Recipe is not a dictionary"},
      {"recipe is a string", [](Value& r) { r = "GBDT"; }, true, "RLD Obrin Evaluator", 0,
       "Recipe is not a dictionary"},
      {"recipe is a number", [](Value& r) { r = 7; }, true, "RLD Obrin Evaluator", 0, "Recipe is not a dictionary"},
      {"maxNorm a string", [](Value& r) { r["maxNorm"] = "x"; }, true, "RLD Obrin Evaluator", 0,
       "Recipe value of maxNorm is not a finite number"},
      {"maxNorm a dictionary", [](Value& r) { r["maxNorm"] = Value::object(); }, true, "RLD Obrin Evaluator", 0,
       "Recipe value of maxNorm is not a finite number"},
      {"normBinCount not numeric", [](Value& r) { r["normBinCount"] = "1000 bins"; }, true, "RLD Obrin Evaluator", 0,
       "Recipe value of normBinCount is not an unsigned 32-bit integer"},
      {"normBinCount negative", [](Value& r) { r["normBinCount"] = -1; }, true, "RLD Obrin Evaluator", 0,
       "Recipe value of normBinCount is not an unsigned 32-bit integer"},
      {"normBinCount a fraction", [](Value& r) { r["normBinCount"] = 2.5; }, true, "RLD Obrin Evaluator", 0,
       "Recipe value of normBinCount is not an unsigned 32-bit integer"},
      {"normBinCount too large", [](Value& r) { r["normBinCount"] = 4294967296.0; }, true, "RLD Obrin Evaluator", 0,
       "Recipe value of normBinCount is not an unsigned 32-bit integer"},
      {"model file name a number", [](Value& r) { r["ModelFileName"] = 3; }, true, "RLD Obrin Evaluator", 0,
       "Recipe value of ModelFileName is not a string"},
      {"mapping file name an array", [](Value& r) { r["VocalClassifierMapFileName"] = Value::array({"map.txt"}); },
       true, "RLD Obrin Evaluator", 0, "Recipe value of VocalClassifierMapFileName is not a string"},
      {"no deltas", [](Value& r) { r["ComputeFirstOrderGradients"] = false; r["ComputeSecondOrderGradients"] = false; },
       false, "RLD Obrin Evaluator", 1001, "Privatization failed"},
      {"non-finite deltas", [](Value& r) { r["TranslateVector"] = {"inf", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }, false,
       "RLD Obrin Evaluator", 1001, "Privatization failed"},
      {"normBinCount 0", [](Value& r) { r["ModelType"] = "Backprop"; r["ModelFileName"] = "speech.net";
                                          r["normBinCount"] = 0; },
       true, "RLD Obrin Evaluator", 0, "Recipe value of normBinCount is 0: the norm needs at least one level"},
      {"normBinCount \"0\"", [](Value& r) { r["normBinCount"] = "0"; }, true, "RLD Obrin Evaluator", 0,
       "Recipe value of normBinCount is 0: the norm needs at least one level"},
      {"negative maxNorm", [](Value& r) { r["maxNorm"] = -1.0; }, true, "RLD Obrin Evaluator", 0,
       "Recipe value of maxNorm is negative"},
      // Both orders, both sides: 4 values a threshold.
      {"GBDT result beyond the reply", [](Value& r) {
         Value thresholds = Value::array();
         for (int i = 0; i < 270000; ++i) thresholds.push_back(0.5);
         r["GBDTQuestions"] = Value::array({{{"splits", {{"0", thresholds}}}}});
       },
       true, "RLD Obrin Evaluator", 0,
       "GBDT result too large for the reply: 1080000 values to report, at most 1048510 fit in the reply's 1048576 values"},
      {"Backprop model that cannot be trained", [](Value& r) { r = Request::backpropRecipe(); r["ObjectiveFunction"] = "ctc"; },
       true, "RLD Obrin Evaluator", 0, "Backpropagation failed: unknown objective function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request request;
    Value recipe = Request::gbdtRecipe();
    c.change(recipe);
    Reply reply = request.run(recipe);
    EXPECT_EQ(reply.calls, 1);
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->domain, c.domain);
    EXPECT_EQ(reply.error->code, c.code);
    if (!c.description.empty()) {
      EXPECT_EQ(reply.error->description, c.description);
    }
    EXPECT_FALSE(reply.data);
    if (c.emptyDictionary) {
      EXPECT_EQ(reply.result, Value::object());
    } else {
      EXPECT_FALSE(reply.result);
    }
  }
}

TEST(ZyphlinkTest, RecordInfosOfAnotherKindAreRefused) {
  const struct {
    const char* name;
    Value infos;
    std::string description;
  } cases[] = {
      {"a dictionary", Value::object(), "Record infos are not an array"},
      {"a string", "A", "Record infos are not an array"},
      {"an element that is a string", Value::array({{{"Class", "A"}}, "B"}), "Record infos are not all dictionaries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Request request;
    request.infos = c.infos;
    Reply reply = request.run(Request::gbdtRecipe());
    EXPECT_EQ(reply.calls, 1);
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, 0);
    EXPECT_EQ(reply.error->description, c.description);
    EXPECT_EQ(reply.result, Value::object());
  }
}

TEST(ZyphlinkTest, CustomerReplyKeepsOnlyTheLocalNoisyDeltas) {
  for (const char* type : {"GBDT", "Backprop"}) {
    SCOPED_TRACE(type);
    Request request;
    Reply reply = request.run(std::string(type) == "GBDT" ? Request::gbdtRecipe() : Request::backpropRecipe());
    EXPECT_EQ(reply.calls, 1);
    EXPECT_FALSE(reply.error);
    EXPECT_FALSE(reply.data);
    ASSERT_TRUE(reply.result);
    EXPECT_FALSE(reply.result->contains("ModelDeltas"));
    EXPECT_FALSE(reply.result->contains("ModelDeltasNoisy"));
    ASSERT_TRUE(reply.result->contains("$local_only.VocalClassiferModelUpdate"));
    EXPECT_NE((*reply.result)["localPrivacyParameters"].get<std::string>().find("sigma="), std::string::npos);
  }
  Request request;
  Reply gbdt = request.run(Request::gbdtRecipe());
  // One layer: first-order L/R of three splits, then second-order.
  ASSERT_EQ((*gbdt.result)["$local_only.VocalClassiferModelUpdate"].size(), 1u);
  EXPECT_EQ((*gbdt.result)["$local_only.VocalClassiferModelUpdate"][0].size(), 12u);
  EXPECT_EQ((*gbdt.result)["NumberTrainingRecords"], 3);
}

TEST(ZyphlinkTest, InternalBuildKeepsRawDeltasExceptForGBDT) {
  Request request;
  Reply backprop = request.run(Request::backpropRecipe(), true);
  ASSERT_TRUE(backprop.result);
  EXPECT_TRUE(backprop.result->contains("ModelDeltas"));
  EXPECT_TRUE(backprop.result->contains("ModelDeltasNoisy"));
  EXPECT_EQ((*backprop.result)["ModelDeltasNoisy"], (*backprop.result)["$local_only.VocalClassiferModelUpdate"]);
  EXPECT_EQ((*backprop.result)["ModelDeltas"][0].size(), (*backprop.result)["ModelDeltasNoisy"][0].size());
  Reply gbdt = request.run(Request::gbdtRecipe(), true);
  EXPECT_FALSE(gbdt.result->contains("ModelDeltas"));
  EXPECT_FALSE(gbdt.result->contains("ModelDeltasNoisy"));
}

TEST(ZyphlinkTest, EncryptedUpdateAndItsWeight) {
  KeyPair key;
  struct Case {
    const char* name;
    bool gbdt;
    Value weightBySamples;  // null = absent
    double weight;
  };
  std::vector<Case> cases = {
      {"GBDT ignores WeightBySamples", true, 1, 1},
      {"absent", false, nullptr, 1},
      {"number 2", false, 2, 1},
      {"number 1 weighs by the record datas", false, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request request;
    Value recipe = c.gbdt ? Request::gbdtRecipe() : Request::backpropRecipe();
    recipe["PellocAggServiceKey"] = key.publicKeyBase64();
    if (!c.weightBySamples.is_null()) recipe["WeightBySamples"] = c.weightBySamples;
    Reply reply = request.run(recipe);
    ASSERT_TRUE(reply.data);
    EXPECT_FALSE(reply.error);
    auto noisable = key.decrypt(*reply.data);
    ASSERT_TRUE(noisable);
    EXPECT_EQ(noisable->version(), 1u);
    EXPECT_EQ(noisable->uuid().size(), 36u);
    EXPECT_EQ(noisable->weight(), c.weight);
    // The update carries the reply's noisy values, layer after layer.
    std::vector<double> expected;
    for (const Value& layer : (*reply.result)["$local_only.VocalClassiferModelUpdate"])
      for (const Value& v : layer) expected.push_back(v.get<double>());
    EXPECT_EQ(std::vector<double>(noisable->data().begin(), noisable->data().end()), expected);
  }
}

TEST(ZyphlinkTest, CipherSizes) {
  uint8_t key[16] = {1};
  for (auto [in, out] : std::vector<std::pair<size_t, size_t>>{{100, 112}, {96, 112}, {0, 16}, {15, 16}}) {
    EXPECT_EQ(security::aes128CbcOutputSize(in), out);
    EXPECT_EQ(security::aes128CbcEncrypt(key, std::vector<uint8_t>(in, 7))->size(), out);
  }
}

TEST(ZyphlinkTest, PrivatizationKeepsLayerShapes) {
  ServiceRoot root;
  ObrinRLDZyphlink zyphlink(false);
  Value deltas = Value::array({{0.1, 0.2, 0.3}, Value::array(), {1, 2, 3, 4, 5}});
  auto noisy = zyphlink.addSeparatedDPNoise(deltas, 10, 100, "com.orvane.obrin.vocal");
  ASSERT_TRUE(noisy);
  ASSERT_EQ(noisy->size(), 3u);
  EXPECT_EQ((*noisy)[0].size(), 3u);
  EXPECT_EQ((*noisy)[1].size(), 0u);
  EXPECT_EQ((*noisy)[2].size(), 5u);
  platform::log::Capture capture;
  EXPECT_FALSE(zyphlink.addSeparatedDPNoise(Value::array({Value::array()}), 10, 100, "com.orvane.obrin.vocal"));
  EXPECT_TRUE(capture.contains("numParams zero, will not continue"));
  EXPECT_FALSE(zyphlink.addSeparatedDPNoise(Value::array({{1.0}}), 10, 100, "unknown.identifier"));
  EXPECT_TRUE(capture.contains("Privatization of deltas failed."));
}

TEST(ZyphlinkTest, GaussianMechanism) {
  EXPECT_NEAR(ObrinRLDZyphlink::computeSigma(1e-5f, 1.0f, 1.0f), std::sqrt(2 * std::log(1.25e5)), 1e-4);
  EXPECT_FLOAT_EQ(ObrinRLDZyphlink::computeL2Norm({3, 4}), 5);
  EXPECT_EQ(testing::floatsOf(ObrinRLDZyphlink::clipL2({3, 4}, 5, 1)), (std::vector<float>{0.6f, 0.8f}));
  EXPECT_EQ(testing::floatsOf(ObrinRLDZyphlink::clipL2({3, 4}, 5, 10)), (std::vector<float>{3, 4}));
  Value noisy = ObrinRLDZyphlink::clipL2AndAddGaussianNoise(Value::array({{3.0}, {4.0}}), 0, 1);
  EXPECT_NEAR(noisy[0][0].get<double>(), 0.6, 1e-6);
  EXPECT_NEAR(noisy[1][0].get<double>(), 0.8, 1e-6);
  for (int i = 0; i < 100; ++i) {
    // u1 >= 0.00001 bounds the draw: |x| <= sqrt(-2 ln 1e-5) ~ 4.8.
    EXPECT_LE(std::fabs(ObrinRLDZyphlink::sampleRandomGaussian(1, 0)), 4.9f);
  }
}

}  // namespace
}  // namespace tallyrunner
