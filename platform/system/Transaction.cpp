#include "platform/system/Transaction.h"

#include <algorithm>
#include <mutex>

#include "platform/system/SystemLog.h"

namespace platform::system {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::string> names;  // one entry per open transaction
};

Registry& registry() {
  static Registry* instance = new Registry();  // never destroyed: used during exit
  return *instance;
}

}  // namespace

Transaction::Transaction(std::string name) : fName(std::move(name)), fOpen(true) {
  Registry& r = registry();
  size_t count;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.names.push_back(fName);
    count = r.names.size();
  }
  systemLog().info("transaction,open,%{public}s,count,%zu", fName.c_str(), count);
}

Transaction::~Transaction() { release(); }

Transaction::Transaction(Transaction&& other) noexcept
    : fName(std::move(other.fName)), fOpen(other.fOpen) {
  other.fOpen = false;
}

Transaction& Transaction::operator=(Transaction&& other) noexcept {
  if (this != &other) {
    release();
    fName = std::move(other.fName);
    fOpen = other.fOpen;
    other.fOpen = false;
  }
  return *this;
}

void Transaction::release() {
  if (!fOpen) return;
  fOpen = false;
  Registry& r = registry();
  size_t count;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = std::find(r.names.begin(), r.names.end(), fName);
    if (it != r.names.end()) r.names.erase(it);
    count = r.names.size();
  }
  systemLog().info("transaction,close,%{public}s,count,%zu", fName.c_str(), count);
}

size_t openTransactionCount() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.names.size();
}

std::vector<std::string> openTransactionNames() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.names;
}

}  // namespace platform::system
