/*
 * Checks the record of open transactions that all threads share: its count, its list of names and
 * the lines it logs. Each test first asserts a count of zero, because a transaction left open
 * elsewhere would skew every number that follows. The tests then hold transactions in local scopes
 * or vectors and close them by release, destruction, reassignment or removal, comparing the count
 * with what should remain.
 */
#include "platform/system/Transaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"

using platform::system::openTransactionCount;
using platform::system::openTransactionNames;
using platform::system::Transaction;
using testing::ElementsAre;

TEST(Transaction, SeveralOpenTransactionsAreCountedAndLogged) {
  platform::log::Capture capture;
  ASSERT_EQ(openTransactionCount(), 0u);
  {
    Transaction first("OrbitdActive");
    Transaction second("OrbitdActive");
    Transaction other("Other");
    EXPECT_EQ(openTransactionCount(), 3u);
    EXPECT_THAT(openTransactionNames(), ElementsAre("OrbitdActive", "OrbitdActive", "Other"));

    second.release();
    second.release();  // a second release closes nothing more
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(openTransactionCount(), 2u);
    EXPECT_THAT(openTransactionNames(), ElementsAre("OrbitdActive", "Other"));
  }
  EXPECT_EQ(openTransactionCount(), 0u);
  EXPECT_EQ(capture.count("transaction,open,OrbitdActive,count,"), 2u);
  EXPECT_TRUE(capture.contains("transaction,open,Other,count,3"));
  // One close comes from the explicit release and two from leaving the scope; destroying the
  // already released transaction logs no fourth.
  EXPECT_EQ(capture.count("transaction,close,"), 3u);
  EXPECT_TRUE(capture.contains("transaction,close,Other,count,0") ||
              capture.contains("transaction,close,OrbitdActive,count,0"));
}

TEST(Transaction, MovingTransfersTheOpenTransaction) {
  ASSERT_EQ(openTransactionCount(), 0u);
  Transaction a("A");
  Transaction moved(std::move(a));
  EXPECT_FALSE(a.isOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  EXPECT_TRUE(moved.isOpen());
  EXPECT_EQ(openTransactionCount(), 1u);

  // Assigning over an open transaction closes it first.
  Transaction b("B");
  moved = std::move(b);
  EXPECT_EQ(moved.name(), "B");
  EXPECT_THAT(openTransactionNames(), ElementsAre("B"));

  moved.release();
  EXPECT_EQ(openTransactionCount(), 0u);
}

TEST(Transaction, CountsAcrossThreads) {
  ASSERT_EQ(openTransactionCount(), 0u);
  std::vector<std::thread> threads;
  // Each thread touches only its own vector, so the vectors need no lock.
  std::vector<Transaction> held[4];
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&held, t] {
      const std::string name = std::to_string(t);
      for (int i = 0; i < 50; ++i) held[t].emplace_back(name);
      for (int i = 0; i < 25; ++i) held[t].pop_back();
    });
  }
  for (auto& thread : threads) thread.join();
  // Each thread keeps 50 - 25 = 25 transactions open, and 4 * 25 = 100.
  EXPECT_EQ(openTransactionCount(), 100u);
  for (auto& list : held) list.clear();
  EXPECT_EQ(openTransactionCount(), 0u);
}
