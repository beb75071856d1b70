#include "consentd/Daemon/RunLoop.h"

int main() {
  consentd::DaemonRunLoop runLoop;
  runLoop.runUntilIdleExit();
  return 0;
}
