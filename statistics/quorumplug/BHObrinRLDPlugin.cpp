/*
 * Runs one evaluation by collecting the host's records of a single type and handing them, with the
 * recipe and its attachments, to the remote evaluator service. Before connecting, it reads one
 * randomly chosen record as a probe and gives up if that fails. The client's completion stores the
 * outcome in locals, which are then turned into the return value and the two out parameters.
 */
#include "statistics/quorumplug/BHObrinRLDPlugin.h"

#include <sys/random.h>

#include "platform/log/Log.h"
#include "statistics/quorumplug/KWXRemoteEvaluatorClient.h"
#include "statistics/tallyrunner/KWXRemoteEvaluatorInterface.h"

namespace quorumplug {

namespace {

const platform::log::Handle& logHandle() { return platform::log::handle("com.orvane.quorumplug", "EvaluationPlugin"); }

constexpr const char* kRecordType = "com.orvane.quorumplug";

// Uniform below n (n > 0), from the system's generator.
size_t uniformBelow(size_t n) {
  // Plain v % n would favour small results, so values from the largest usable multiple of n
  // upwards are drawn again. For n = 10, UINT64_MAX % 10 is 5 and the limit ends in 610; below it
  // each remainder occurs equally often.
  uint64_t limit = UINT64_MAX - UINT64_MAX % n, v = 0;
  do {
    if (getrandom(&v, sizeof v, 0) != sizeof v) v = 0;
  } while (v >= limit);
  return static_cast<size_t>(v % n);
}

}  // namespace

std::optional<platform::Value> BHObrinRLDPlugin::evaluateRecipe(const spreadtally::KWXRecipe& recipe,
                                                                const spreadtally::KWXRecordSet& recordSet,
                                                                std::optional<platform::Bytes>* binaryResult,
                                                                std::optional<spreadtally::KWXError>* error) {
  const auto& log = logHandle();
  std::vector<std::string> attachments = recipe.attachments();
  log.info("Starting RLD Obrin evaluation");
  log.info("Attachments: %lu", static_cast<unsigned long>(attachments.size()));

  platform::Dictionary infos = recordSet.nativeRecordInfo();
  // Must come before the probe, since uniformBelow() divides by the size.
  if (infos.empty()) {
    // Nothing to probe, nothing to evaluate.
    if (error) *error = spreadtally::KWXError{"com.orvane.quorumplug", 0, "No records to evaluate"};
    return std::nullopt;
  }
  const std::string& probe = infos.entries()[uniformBelow(infos.size())].first;
  // Only the readability of the record counts here and its data is dropped. The record set fills
  // in the error itself.
  if (!recordSet.nativeRecordDataForRecordUUID(probe, error)) return std::nullopt;

  KWXRemoteEvaluatorClient client(tallyrunner::kRemoteEvaluatorServiceName);
  platform::Dictionary records = recordSet.nativeRecords();
  // Counts only: record infos carry personal data.
  log.info("Native records: %lu", static_cast<unsigned long>(records.size()));
  log.info("Record infos: %lu", static_cast<unsigned long>(infos.size()));

  platform::Array infoList, dataList;
  // A record set without this type leaves both lists empty, and the service is still called.
  if (const platform::Value* uuids = records.find(kRecordType)) {
    for (const platform::Value& uuid : uuids->arrayValue()) {
      const platform::Value* info = infos.find(uuid.stringValue());
      auto data = recordSet.nativeRecordDataForRecordUUID(uuid.stringValue(), nullptr);
      // A record lacking its info or data is skipped in both lists, so that infoList[i] and
      // dataList[i] always describe the same record.
      if (!info || !data) continue;
      log.info("Add Record UUID %@", uuid.stringValue().c_str());
      dataList.push_back(platform::Value::ofData(std::move(*data)));
      infoList.push_back(*info);
    }
  }

  std::optional<platform::Value> keptResult;
  std::optional<platform::Bytes> keptData;
  std::optional<spreadtally::KWXError> keptError;
  // The lambda may capture locals by reference because the completion runs before this call
  // returns.
  client.synchronouslyEvaluateRecipe(
      recipe.recipeUserInfo(), infoList, dataList, attachments,
      [&](std::optional<platform::Value> result, std::optional<platform::Bytes> data,
          std::optional<platform::ipc::Error> e) {
        if (e) {
          log.error("Failed evaluation with error: %{public}s", e->description.c_str());
          keptError = std::move(e);
          return;
        }
        keptResult = std::move(result);
        keptData = std::move(data);
      });
  // Assigned on success too, which clears an error the caller's variable held before.
  if (error) *error = keptError;
  if (binaryResult) *binaryResult = keptData;
  return keptError ? std::nullopt : keptResult;
}

// Evaluating a single record is not supported here; the call is logged and yields no result.
std::optional<platform::Value> BHObrinRLDPlugin::evaluateRecipe(const spreadtally::KWXRecipe&, const platform::Value&,
                                                                const platform::Bytes&,
                                                                const std::vector<std::string>&,
                                                                std::optional<spreadtally::KWXError>*) {
  logHandle().error("Calling unused evaluation method");
  return std::nullopt;
}

}  // namespace quorumplug
