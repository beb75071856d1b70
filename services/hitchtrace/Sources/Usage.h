#pragma once

#include <string>
#include <vector>

#include "services/hitchtrace/Platform/TraceFile.h"

// The tool's usage text, error tag and option-parser plumbing.
namespace hitchtrace {

// Opens every error message.
inline constexpr const char* kErrorTag = "\033[1;31mERROR:\033[0m ";

// What the error messages say of a damaged trace file: "the file is damaged
// (<what>); reading stopped at byte <offset>".
std::string damageText(const Damage& damage);

// The usage text, as the strings it is written in.
const std::vector<const char*>& usageStrings();

// Writes the usage text to standard error and ends the process with 64.
[[noreturn]] void print_usage();

// The name that the option parser's messages carry ("hitchtrace CLI" once
// the entry point set it).
void setprogname(const char* name);
const char* getprogname();

// A copy of a handler's arguments for getopt: the same strings with the
// program name as argument 0, and a terminating null. Resets getopt.
class OptionArgs {
 public:
  OptionArgs(int argc, char** argv);
  int argc() const { return int(fArgs.size()) - 1; }
  char** argv() { return fArgs.data(); }

 private:
  std::vector<char*> fArgs;
};

}  // namespace hitchtrace
