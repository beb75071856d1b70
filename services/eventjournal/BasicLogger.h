#pragma once

#include <memory>
#include <string>

#include "services/eventjournal/EventTracking/EventTracking.h"
#include "services/eventjournal/Tandemor/TDXTypes.h"

// Turns one piece of expert feedback into scalar and goal-conversion events.
// Keeps no mutable state between calls; the expert center calls it on its
// own queue.
class BasicLogger : public tandemor::TDXFeedbackLogger {
 public:
  BasicLogger();

  void logForExpert(const std::string& expert, const tandemor::TDXFeedback& feedback, uint64_t category,
                    uint64_t consumer) override;

  const std::shared_ptr<eventtracking::ScalarTracker>& bllAppSuggestion() const { return fBllAppSuggestion; }
  void setBllAppSuggestion(std::shared_ptr<eventtracking::ScalarTracker> tracker) {
    fBllAppSuggestion = std::move(tracker);
  }
  const std::shared_ptr<eventtracking::ScalarTracker>& heroAppSuggestion() const { return fHeroAppSuggestion; }
  void setHeroAppSuggestion(std::shared_ptr<eventtracking::ScalarTracker> tracker) {
    fHeroAppSuggestion = std::move(tracker);
  }

 private:
  std::shared_ptr<eventtracking::ScalarTracker> fBllAppSuggestion;
  std::shared_ptr<eventtracking::ScalarTracker> fHeroAppSuggestion;
};
