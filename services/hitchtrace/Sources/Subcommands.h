#pragma once

// The subcommands of hitchtrace. Each handler gets the arguments from the
// subcommand on (argv[0] is the subcommand). A handler either returns the
// process's exit status or ends the process itself; those that start an
// asynchronous operation park the main thread and let its completion, on
// the main queue (or the global queue for save), end the process.
namespace hitchtrace {

int info_subcommand(int argc, char** argv);
[[noreturn]] void enablement_subcommand(int argc, char** argv, bool enable);
[[noreturn]] void reset_all_subcommand(int argc, char** argv);
[[noreturn]] void set_setting_subcommand(int argc, char** argv, bool resetMode);
int test_symbolicate_subcommand(int argc, char** argv);
int reboot_subcommand(int argc, char** argv);
int save_subcommand(int argc, char** argv);
[[noreturn]] void augment_subcommand(int argc, char** argv);
int symbolicate_subcommand(int argc, char** argv);
int stat_subcommand(int argc, char** argv);

// The entry point's work: dispatches a full command line (argv[0] is the
// tool) and returns the exit status of handlers that return.
int hitchtrace_main(int argc, char** argv);

}  // namespace hitchtrace
