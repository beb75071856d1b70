#pragma once

#include "platform/axruntime/Value.h"

#include <cstdint>

// The section of the preferred-languages list that holds the device's
// languages.
extern "C" AX_EXPORT const int64_t kDeviceLanguageSection;

namespace regionsetup {

// Tags a table cell with its language: the identification "LanguageCell"
// and the code (a string, or nil) retained under "axLanguage", for readers
// outside this plug-in. Main thread.
void tagLanguageCell(const ax::Value& cell, const ax::Value& languageCode);

}  // namespace regionsetup
