/*
 * Runs the command line and passes its result to queues::finish().
 */
#include <cstdio>

#include "services/hitchtrace/Platform/Queues.h"
#include "services/hitchtrace/Sources/Subcommands.h"

int main(int argc, char** argv) {
  hitchtrace::queues::finish(hitchtrace::hitchtrace_main(argc, argv));
}
