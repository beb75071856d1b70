#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "statistics/tallyrunner/Platform/Error.h"

namespace tallyrunner {

// The domain of every error that the service itself makes.
inline constexpr const char* kEvaluatorErrorDomain = "RLD Obrin Evaluator";
// Bad or missing input.
inline constexpr int64_t kEvaluatorErrorCodeInput = 0;
// The privatization mechanism failed.
inline constexpr int64_t kEvaluatorErrorCodePrivatization = 1001;

// An error of the service's domain with code 0 (bad or missing input).
inline Error inputError(std::string description) {
  return Error{kEvaluatorErrorDomain, kEvaluatorErrorCodeInput, std::move(description)};
}

// The subsystem under which the service and the plug-in log.
inline constexpr const char* kLogSubsystem = "com.orvane.quorumplug";

}  // namespace tallyrunner
