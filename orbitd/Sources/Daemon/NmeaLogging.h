#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/log/Log.h"

// The NMEA log: the engine's sentences in the structured log's "NMEA"
// category as "<family letter>,NMEA:<sentence>", each public or private and
// at a level chosen by its address (and, for the "PFPEX" and "PGLOR"
// containers, by its kind).
//
// Threads: append() runs on the engine's NMEA callback thread; it touches
// only the strings handed to it and two values computed once per process
// (thread-safe).
class NmeaLogging {
 public:
  struct Context {
    // "f" Tarnik family, "k" Quillo family, "u" any other hardware.
    char familyLetter = 'u';
    // The system is an internal build with diagnostics.
    bool internalDiagnostics = false;
  };

  struct Classification {
    bool isPublic = false;
    platform::log::Level level = platform::log::Level::Debug;
  };

  // Logs every sentence with the process's context; shortens the strings in
  // place (line ends stripped).
  static void append(std::vector<std::string>&& sentences);
  // The same with a given context (tests).
  static void append(std::vector<std::string>& sentences, const Context& context);

  // How a sentence (line ends already stripped) is logged.
  static Classification classify(const std::string& sentence, bool internalDiagnostics);
  static char familyLetter(int32_t hardware);
  // Removes up to 8 trailing line feeds and carriage returns.
  static void stripLineEnds(std::string& sentence);
};
