/*
 * Passes each feedback on to the loggers made in the constructor, here one BasicLogger, and
 * provides the factory through which the plug-in is created.
 */
#include "services/eventjournal/Eventjournal.h"

#include "services/eventjournal/BasicLogger.h"

Eventjournal::Eventjournal() { fLoggers.push_back(std::make_unique<BasicLogger>()); }

void Eventjournal::logForExpert(const std::string& expert, const tandemor::TDXFeedback& feedback, uint64_t category,
                                uint64_t consumer) {
  for (const auto& logger : fLoggers) logger->logForExpert(expert, feedback, category, consumer);
}

// The header's extern "C" declaration gives this its unmangled name for dlsym.
tandemor::TDXFeedbackLogger* EventjournalCreatePrincipal() { return new Eventjournal(); }
