// The simulated system timer: Sleep and GetTickCount go by its tick, as on
// Windows, where the default tick is ~15.6 ms.
#include <gtest/gtest.h>

#include "sim/desktop.h"

namespace simtest {
namespace {

TEST(SimTimer, SleepEndsOnATickAndTheTickCountMovesATickAtATime) {
  sim::Desktop desk;
  const DWORD start = desk.now();
  Sleep(10);  // a fresh desktop: a 1 ms tick
  EXPECT_EQ(desk.now() - start, 10u);
  EXPECT_EQ(GetTickCount(), desk.now());

  desk.setTimerTick(16);
  desk.advance(16 - desk.now() % 16);  // on a tick
  const DWORD onTick = desk.now();
  Sleep(10);
  EXPECT_EQ(desk.now() - onTick, 16u);
  Sleep(16);
  EXPECT_EQ(desk.now() - onTick, 32u);
  Sleep(17);
  EXPECT_EQ(desk.now() - onTick, 64u);
  Sleep(0);  // gives up the time slice only
  EXPECT_EQ(desk.now() - onTick, 64u);

  desk.advance(15);
  EXPECT_EQ(GetTickCount(), onTick + 64);  // still the tick before
  desk.advance(1);
  EXPECT_EQ(GetTickCount(), onTick + 80);
}

}  // namespace
}  // namespace simtest
