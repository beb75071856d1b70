#pragma once

#include <memory>
#include <string>
#include <vector>

#include "services/eventjournal/Tandemor/TDXTypes.h"

// The plug-in's principal class: hands each feedback to its loggers, in
// order. Called by the expert center on its own queue.
class Eventjournal : public tandemor::TDXFeedbackLogger {
 public:
  Eventjournal();

  void logForExpert(const std::string& expert, const tandemor::TDXFeedback& feedback, uint64_t category,
                    uint64_t consumer) override;

  const std::vector<std::unique_ptr<tandemor::TDXFeedbackLogger>>& loggers() const { return fLoggers; }

 private:
  std::vector<std::unique_ptr<tandemor::TDXFeedbackLogger>> fLoggers;
};

// The plug-in's entry point: a new principal object that the caller owns.
extern "C" tandemor::TDXFeedbackLogger* EventjournalCreatePrincipal();
