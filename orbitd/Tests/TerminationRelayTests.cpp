// Termination signals reach the client manager also when they come while
// it is being built.
#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/TerminationRelay.h"

TEST(TerminationRelayTest, ASignalBeforeTheHandlerIsSetReachesItOnce) {
  TerminationRelay relay;
  int handled = 0;
  relay.signal();
  relay.signal();  // kept signals count once
  EXPECT_EQ(handled, 0);
  relay.set([&] { ++handled; });
  EXPECT_EQ(handled, 1);
  relay.set([&] { ++handled; });  // nothing kept any more
  EXPECT_EQ(handled, 1);
}

TEST(TerminationRelayTest, SignalsGoStraightToASetHandlerAndAreKeptAfterClear) {
  TerminationRelay relay;
  int handled = 0;
  relay.set([&] { ++handled; });
  relay.signal();
  relay.signal();
  EXPECT_EQ(handled, 2);
  relay.clear();
  relay.signal();
  EXPECT_EQ(handled, 2);
  int later = 0;
  relay.set([&] { ++later; });
  EXPECT_EQ(later, 1);
}
