#pragma once

#include "platform/ipc/Interface.h"

// The IPC interface of the remote evaluator, compiled into the service and
// into the evaluation-host plug-in.
namespace tallyrunner {

inline constexpr const char* kRemoteEvaluatorServiceName = "com.orvane.obrin.tallyrunner";
inline constexpr const char* kEvaluateRecipeMethod =
    "evaluateRecipe:multipleRecordInfo:multipleData:attachments:completion:";
// The entitlement a client needs, as the boolean true.
inline constexpr const char* kRemoteEvaluatorEntitlement = "com.orvane.private.kwx-service";

// Protocol _KWXRemoteEvaluator: one method taking (recipe, record infos,
// record datas, attachment URLs) whose reply carries (result dictionary,
// result data, error). Each call gets its reply exactly once.
platform::ipc::Interface KWXRemoteEvaluatorInterface();

}  // namespace tallyrunner
