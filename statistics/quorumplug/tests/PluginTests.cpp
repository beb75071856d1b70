// The plug-in against a stand-in service in this process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Listener.h"
#include "platform/log/Log.h"
#include "statistics/quorumplug/BHObrinRLDPlugin.h"
#include "statistics/tallyrunner/KWXRemoteEvaluatorInterface.h"

namespace quorumplug {
namespace {

using platform::Value;

// A fixed recipe. The attachment path need not exist, because FakeService records the URL without
// opening it.
class Recipe : public spreadtally::KWXRecipe {
 public:
  Value recipeUserInfo() const override { return platform::Dictionary{{"ModelType", "GBDT"}}; }
  std::vector<std::string> attachments() const override { return {"file:///a/model.json"}; }
};

// The tests fill the three dictionaries independently, so that a uuid can be listed without an
// info, have an info without data, or belong to another plug-in.
class RecordSet : public spreadtally::KWXRecordSet {
 public:
  platform::Dictionary infos, records, datas;
  mutable int reads = 0;
  platform::Dictionary nativeRecordInfo() const override { return infos; }
  platform::Dictionary nativeRecords() const override { return records; }
  std::optional<platform::Bytes> nativeRecordDataForRecordUUID(const std::string& uuid,
                                                               std::optional<spreadtally::KWXError>* error) const override {
    ++reads;
    // The error names the uuid, which lets a test tell that a failure came from here and for which
    // record.
    const Value* d = datas.find(uuid);
    if (!d) {
      if (error) *error = spreadtally::KWXError{"com.orvane.spreadtally", 2, "unreadable " + uuid};
      return std::nullopt;
    }
    // Entries of datas have to be data values, made with Value::ofData; the pointer is not tested.
    return *d->dataValue();
  }
};

// Serves the remote-evaluator interface, records what it got and answers
// with a fixed reply.
class FakeService {
 public:
  explicit FakeService(platform::ipc::Arguments reply) : fReply(std::move(reply)) {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/quorumplug-unit-XXXXXX";
    fRoot = mkdtemp(pattern);
    // Set before the listener is made, so that the service and the plug-in under test meet in this
    // temporary root. A test therefore creates its FakeService before it evaluates anything.
    setenv("LUMARO_ROOT", fRoot.c_str(), 1);
    fListener = platform::ipc::Listener::forService(tallyrunner::kRemoteEvaluatorServiceName);
    // The listener and its connections share one serial queue, so their handlers run one after
    // another.
    auto queue = platform::dispatch::Queue::serial("fake-tallyrunner");
    fListener->setTargetQueue(queue);
    fListener->setAcceptHandler([this, queue](const std::shared_ptr<platform::ipc::Connection>& c) {
      c->setTargetQueue(queue);
      c->setExportedInterface(tallyrunner::KWXRemoteEvaluatorInterface());
      auto object = std::make_shared<platform::ipc::ExportedObject>();
      object->implement(tallyrunner::kEvaluateRecipeMethod, [this](const platform::ipc::Call& call) {
        {
          // The call is stored before the reply goes out, so a test that has its answer also finds
          // the call in calls(). The mutex is needed because the queue writes the list while the
          // test's thread reads it.
          std::lock_guard lock(fMutex);
          fCalls.push_back(call.arguments());
        }
        call.reply(fReply);
      });
      c->setExportedObject(object);
      return true;
    });
    // Resumed last, with the accept handler already in place for the first connection.
    fListener->resume();
  }
  ~FakeService() {
    // The listener stops before its root is deleted. The error_code overload below keeps a failed
    // removal from throwing out of the destructor.
    fListener->cancel();
    unsetenv("LUMARO_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(fRoot, ec);
  }
  std::vector<platform::ipc::Arguments> calls() {
    std::lock_guard lock(fMutex);
    // Returns a copy made under the lock, so the caller can read it while the service goes on.
    return fCalls;
  }

 private:
  std::filesystem::path fRoot;
  platform::ipc::Arguments fReply;
  std::shared_ptr<platform::ipc::Listener> fListener;
  std::mutex fMutex;
  std::vector<platform::ipc::Arguments> fCalls;
};

// The reply holds three arguments in order: the result dictionary, the binary result and the
// error, which is empty here.
platform::ipc::Arguments okReply() {
  return {Value(platform::Dictionary{{"L1Norm", 1.5}}), Value::ofData(std::string_view("cipher")), {}};
}

TEST(PluginTest, SendsOnlyItsRecordsWithBothInfoAndData) {
  FakeService service(okReply());
  RecordSet set;
  set.infos = {{"a", platform::Dictionary{{"Class", "A"}}}, {"b", platform::Dictionary{{"Class", "B"}}},
               {"o", platform::Dictionary{{"Class", "C"}}}, {"u", platform::Dictionary{{"Class", "D"}}}};
  // "u" has an info but no data, "n" data but no info, "o" is another plug-in's.
  set.records = {{"com.orvane.quorumplug", platform::Array{"a", "u", "n", "b"}}, {"com.orvane.other", platform::Array{"o"}}};
  // "o" gets data as well as an info, so that its type alone is what keeps it out of the request.
  for (const char* id : {"a", "b", "o", "n"}) set.datas.set(id, Value::ofData(std::string_view(id)));
  BHObrinRLDPlugin plugin;
  std::optional<platform::Bytes> binary;
  std::optional<spreadtally::KWXError> error;
  std::optional<Value> result;
  // The probe picks a random record: retry until it picked a readable one.
  for (int attempt = 0; attempt < 64 && !result; ++attempt) result = plugin.evaluateRecipe(Recipe(), set, &binary, &error);
  ASSERT_TRUE(result);
  // error is not reset between attempts, so after a failed probe this holds only if the later
  // success clears it.
  EXPECT_FALSE(error);
  EXPECT_EQ(result->dictionaryValue().find("L1Norm")->doubleValue(), 1.5);
  ASSERT_TRUE(binary);
  EXPECT_EQ(std::string(binary->begin(), binary->end()), "cipher");
  auto calls = service.calls();
  // A failed probe must not reach the service: however many attempts the loop took, one call
  // arrived.
  ASSERT_EQ(calls.size(), 1u);
  const auto& args = calls[0];
  EXPECT_EQ(args[0].value().dictionaryValue().find("ModelType")->stringValue(), "GBDT");
  // The arguments are the recipe, infos, data and attachments. Infos and data are parallel lists
  // in the order of the uuids: "a", "u", "n", "b" shrinks to "a", "b", so index 1 is "b" in both.
  ASSERT_EQ(args[1].value().arrayValue().size(), 2u);
  EXPECT_EQ(args[1].value().arrayValue()[0].dictionaryValue().find("Class")->stringValue(), "A");
  EXPECT_EQ(args[1].value().arrayValue()[1].dictionaryValue().find("Class")->stringValue(), "B");
  ASSERT_EQ(args[2].value().arrayValue().size(), 2u);
  EXPECT_EQ(*args[2].value().arrayValue()[1].dataValue(), platform::Bytes({'b'}));
  EXPECT_EQ(args[3].value().arrayValue()[0].stringValue(), "file:///a/model.json");
}

TEST(PluginTest, ServiceErrorWinsOverItsDictionary) {
  // The reply fills all three arguments at once. The plug-in has to report the error and drop both
  // the dictionary and the data.
  FakeService service({Value(platform::Dictionary{{"partial", true}}), Value::ofData(std::string_view("x")),
                       platform::ipc::Error{"RLD Obrin Evaluator", 1001, "Privatization failed"}});
  RecordSet set;
  set.infos = {{"a", platform::Dictionary{}}};
  set.records = {{"com.orvane.quorumplug", platform::Array{"a"}}};
  // The one record is readable, so the random probe cannot miss and no retry loop is needed.
  set.datas = {{"a", Value::ofData(std::string_view("a"))}};
  platform::log::Capture capture;
  BHObrinRLDPlugin plugin;
  std::optional<platform::Bytes> binary;
  std::optional<spreadtally::KWXError> error;
  EXPECT_FALSE(plugin.evaluateRecipe(Recipe(), set, &binary, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 1001);
  EXPECT_FALSE(binary);
  EXPECT_TRUE(capture.contains("Failed evaluation with error: Privatization failed"));
}

TEST(PluginTest, UnreadableProbeOrNoRecordsDoNotContactTheService) {
  FakeService service(okReply());
  RecordSet set;
  set.infos = {{"a", platform::Dictionary{}}};
  set.records = {{"com.orvane.quorumplug", platform::Array{"a"}}};
  BHObrinRLDPlugin plugin;
  std::optional<spreadtally::KWXError> error;
  // The one record has no data, so whichever way the probe picks, it fails, and the record set's
  // own error is passed on. The binary output may be null.
  EXPECT_FALSE(plugin.evaluateRecipe(Recipe(), set, nullptr, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description, "unreadable a");
  RecordSet empty;
  // Cleared so that the next check sees an error of the second call and not the one left by the
  // first.
  error.reset();
  EXPECT_FALSE(plugin.evaluateRecipe(Recipe(), empty, nullptr, &error));
  EXPECT_TRUE(error);
  EXPECT_TRUE(service.calls().empty());
}

TEST(PluginTest, MissingServiceFailsWithTheConnectionError) {
  char pattern[] = "/tmp/quorumplug-none-XXXXXX";
  std::filesystem::path root = mkdtemp(pattern);
  // Nothing listens in this new root, so the connection has to fail.
  setenv("LUMARO_ROOT", root.c_str(), 1);
  RecordSet set;
  set.infos = {{"a", platform::Dictionary{}}};
  // No uuid is listed for the plug-in here, yet the test expects a connection attempt: an info
  // with readable data is enough to get that far.
  set.datas = {{"a", Value::ofData(std::string_view("a"))}};
  BHObrinRLDPlugin plugin;
  std::optional<spreadtally::KWXError> error;
  EXPECT_FALSE(plugin.evaluateRecipe(Recipe(), set, nullptr, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, "com.lumaro.zyphlink");
  unsetenv("LUMARO_ROOT");
  std::filesystem::remove_all(root);
}

TEST(PluginTest, OptionalMethods) {
  BHObrinRLDPlugin plugin;
  EXPECT_TRUE(plugin.shouldDownloadAttachmentWithURL("https://example.invalid/x", Recipe(), Value()));
  Value info = platform::Dictionary{{"Name", "Ann"}};
  EXPECT_EQ(plugin.serverSafeRecordInfoWithRecordInfo(info), info);
  platform::log::Capture capture;
  std::optional<spreadtally::KWXError> error;
  // This overload gives no result and leaves error unset, so the log line is what tells a caller
  // that it was reached.
  EXPECT_FALSE(plugin.evaluateRecipe(Recipe(), info, platform::Bytes{}, {}, &error));
  EXPECT_FALSE(error);
  EXPECT_TRUE(capture.contains("Calling unused evaluation method"));
}

}  // namespace
}  // namespace quorumplug
