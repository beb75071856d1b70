#pragma once

#include "statistics/quorumplug/Spreadtally/KWXRecipeEvaluation.h"

namespace quorumplug {

// The plug-in's principal object: hands the host's recipe and this plug-in's
// records to the remote evaluator service and returns its answer. Keeps no
// state between evaluations; an evaluation blocks the host's calling thread
// until the service answered.
class BHObrinRLDPlugin : public spreadtally::KWXRecipeEvaluation {
 public:
  // The result dictionary, or nullopt with the error out set (a record set
  // without records, an unreadable probe record, a failed connection or the
  // service's error). The result data goes to binaryResult.
  std::optional<platform::Value> evaluateRecipe(const spreadtally::KWXRecipe& recipe,
                                                const spreadtally::KWXRecordSet& recordSet,
                                                std::optional<platform::Bytes>* binaryResult,
                                                std::optional<spreadtally::KWXError>* error) override;
  platform::Value serverSafeRecordInfoWithRecordInfo(const platform::Value& info) override { return info; }
  bool shouldDownloadAttachmentWithURL(const std::string&, const spreadtally::KWXRecipe&,
                                       const platform::Value&) override {
    return true;
  }
  std::optional<platform::Value> evaluateRecipe(const spreadtally::KWXRecipe& recipe, const platform::Value& recordInfo,
                                                const platform::Bytes& recordData,
                                                const std::vector<std::string>& attachments,
                                                std::optional<spreadtally::KWXError>* error) override;
};

}  // namespace quorumplug
