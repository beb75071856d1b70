#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ipc/Error.h"

// The evaluation framework's plug-in interface: the host's recipes and record
// sets as the plug-in sees them, and the protocol its principal object adopts
// (every method optional: the defaults answer as a plug-in without it).
namespace spreadtally {

using KWXError = platform::ipc::Error;

class KWXRecipe {
 public:
  virtual ~KWXRecipe() = default;
  // The parameters sent to the evaluator.
  virtual platform::Value recipeUserInfo() const = 0;
  // File URLs of the downloaded attachments.
  virtual std::vector<std::string> attachments() const = 0;
};

class KWXRecordSet {
 public:
  virtual ~KWXRecordSet() = default;
  // Record UUID -> the record's info dictionary.
  virtual platform::Dictionary nativeRecordInfo() const = 0;
  // Record-type key -> array (a set) of record UUIDs.
  virtual platform::Dictionary nativeRecords() const = 0;
  // The record's data, or nullopt with the error (when asked for).
  virtual std::optional<platform::Bytes> nativeRecordDataForRecordUUID(const std::string& uuid,
                                                                       std::optional<KWXError>* error) const = 0;
};

class KWXRecipeEvaluation {
 public:
  virtual ~KWXRecipeEvaluation() = default;
  virtual std::optional<platform::Value> evaluateRecipe(const KWXRecipe&, const KWXRecordSet&,
                                                        std::optional<platform::Bytes>* /*binaryResult*/,
                                                        std::optional<KWXError>* /*error*/) {
    return std::nullopt;
  }
  virtual platform::Value serverSafeRecordInfoWithRecordInfo(const platform::Value& info) { return info; }
  virtual bool shouldDownloadAttachmentWithURL(const std::string&, const KWXRecipe&, const platform::Value&) {
    return false;
  }
  virtual std::optional<platform::Value> evaluateRecipe(const KWXRecipe&, const platform::Value& /*recordInfo*/,
                                                        const platform::Bytes& /*recordData*/,
                                                        const std::vector<std::string>& /*attachments*/,
                                                        std::optional<KWXError>* /*error*/) {
    return std::nullopt;
  }
};

// The plug-in's exported entry point: creates its principal object, which
// the host owns.
using KWXPrincipalFactory = KWXRecipeEvaluation* (*)();
inline constexpr const char* kPrincipalFactorySymbol = "KWXCreatePrincipalObject";

}  // namespace spreadtally
