/*
 * Starts the daemon and serves its connections. The start check comes first: a status of zero or
 * more ends the process with that value, and only a negative one leads on to serviceMain.
 */
#include "platform/ipc/Listener.h"
#include "platform/ipc/Zyphlink.h"
#include "platform/log/Log.h"
#include "platform/system/DaemonUsage.h"
#include "services/lexicond/Service.h"

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "lexicond",
    "The dictionary preference service.\n",
    ""};
}  // namespace

int main(int argc, char** argv) {
  const int status = platform::system::checkDaemonStart(argc, argv, kUsage, platform::ipc::Listener::runtimeDirectory());
  if (status >= 0) return status;
  platform::log::handle("", "").notice("lexicond main!!!");
  return platform::ipc::serviceMain(kLexicondServiceName, lexicond_new_connection);
}
