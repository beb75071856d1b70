#pragma once

#include <cstddef>
#include <string>
#include <vector>

// OS keep-alive transactions.
//
// While at least one transaction is open the process counts as busy: a
// service manager must not end it as idle. Transactions are named, several
// may be open at once (also with the same name), and each open and close is
// logged on the platform log (subsystem "com.lumaro.platform", category
// "system", info level).
namespace platform::system {

// One open transaction; it closes when the object is destroyed or release()
// is called. Moving transfers the open transaction. Safe to create, move and
// destroy on any thread; one object is used by one thread at a time.
class Transaction {
 public:
  // Opens a transaction named `name` (for logs and openTransactionNames()).
  explicit Transaction(std::string name);
  ~Transaction();

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Closes the transaction now; later calls and the destructor do nothing.
  void release();
  bool isOpen() const { return fOpen; }
  const std::string& name() const { return fName; }

 private:
  std::string fName;
  bool fOpen = false;
};

// Number of transactions open in this process right now. Any thread.
size_t openTransactionCount();

// Names of the open transactions, in opening order (a name appears once per
// open transaction). Any thread.
std::vector<std::string> openTransactionNames();

}  // namespace platform::system
