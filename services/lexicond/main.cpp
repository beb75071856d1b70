#include "platform/ipc/Zyphlink.h"
#include "platform/log/Log.h"
#include "services/lexicond/Service.h"

int main() {
  platform::log::handle("", "").notice("lexicond main!!!");
  return platform::ipc::serviceMain(kLexicondServiceName, lexicond_new_connection);
}
