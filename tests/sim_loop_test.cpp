// The simulated message queue and process: posted before input, quit rules, timers, what
// happens while GetMessage sleeps, idle steps once the program has settled, failures, exit
// codes, and the characters TranslateMessage makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/sim_support.h"

namespace simtest {
namespace {

using MessageLoop = SimTest;

// Empties the queue without dispatching and returns the message numbers in the order they were
// taken. It stops at WM_QUIT, so a second call shows whether anything was left behind it.
std::vector<UINT> Drain() {
  std::vector<UINT> got;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    got.push_back(msg.message);
    if (msg.message == WM_QUIT) break;
  }
  return got;
}

TEST_F(MessageLoop, QuitComesOnlyAfterThePostedMessagesAndOnceForManyCalls) {
  HWND a = MakeTopLevel("A");
  // A quit request is a flag and not a place in the queue: both messages posted after this call
  // still come out before WM_QUIT.
  PostQuitMessage(3);
  PostMessageA(a, WM_USER + 1, 0, 0);
  PostQuitMessage(4);
  PostMessageA(nullptr, WM_USER + 2, 0, 0);

  MSG peek;
  // The filter hides the two posted messages, so the quit shows at once. PM_NOREMOVE leaves it
  // there for Drain.
  ASSERT_TRUE(PeekMessageA(&peek, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_EQ(peek.message, static_cast<UINT>(WM_QUIT));  // with nothing else in the filter's range
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
  // The second PostQuitMessage did not add another WM_QUIT.
  EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageLoop, PeekWithoutRemoveKeepsTheQuitFlag) {
  PostQuitMessage(9);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  // GetMessageA returns FALSE for WM_QUIT, puts the exit code in wParam and takes the flag away,
  // so the last peek finds nothing.
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageLoop, APeekForPostedMessagesOnlyServesNothingSent) {
  HWND a = MakeTopLevel("A");
  PostMessageA(a, WM_CLOSE, 0, 0);
  // Due at once, but it runs only when the program next looks at its queue.
  desk.otherProgramAt(0, [&] { desk.send(a, WM_USER + 7, 0, 0); });
  // A sent message goes straight to the window procedure and never comes back in a MSG, so g_seen
  // is the only place to look for it.
  auto sentSeen = [] {
    return std::count_if(g_seen.begin(), g_seen.end(),
                         [](const Seen& s) { return s.message == WM_USER + 7; });
  };
  MSG msg;
  // PM_QS_POSTMESSAGE limits the peek to posted messages, so the waiting send must stay unserved
  // here.
  ASSERT_TRUE(PeekMessageA(&msg, a, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_QS_POSTMESSAGE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
  EXPECT_EQ(sentSeen(), 0);
  // Without PM_QS_ flags, or with PM_QS_SENDMESSAGE, the send is served first.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  EXPECT_EQ(sentSeen(), 1);
}

TEST_F(MessageLoop, PostedMessagesAreTakenBeforeKeyboardInputThatCameEarlier) {
  HWND a = MakeTopLevel("A");
  ShowWindow(a, SW_SHOW);
  // The key is first in time, yet the order expected below puts the posted message ahead of it.
  desk.press('Q');
  PostMessageA(a, WM_USER, 0, 0);
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(MessageLoop, ATimerComesAfterEverythingElseOnceHoweverLateAndUntilKilled) {
  HWND a = MakeTopLevel("A");
  ASSERT_NE(SetTimer(a, 5, 100, nullptr), 0u);
  // One millisecond short of the period: the timer is not due yet.
  desk.advance(99);
  EXPECT_TRUE(Drain().empty());
  desk.advance(251);  // more than two periods late
  PostMessageA(a, WM_USER, 0, 0);
  // The clock is at 350 with a period of 100, and still a single WM_TIMER comes out: missed
  // periods do not pile up.
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER, WM_TIMER}));
  // The message carries the time at which it was taken, not the time at which it fell due.
  EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), desk.now());
  // The next one is due a period after this one was taken; with nothing else to
  // do, GetMessageA sleeps until then.
  const DWORD taken = desk.now();
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.hwnd, a);
  EXPECT_EQ(msg.wParam, 5u);
  // Counted from the moment the late timer was taken, not from the original grid of 100, 200, 300.
  EXPECT_EQ(desk.now() - taken, 100u);
  // Set again, the period starts anew.
  desk.advance(60);
  SetTimer(a, 5, 100, nullptr);
  // 120 have passed since the last tick but only 60 since SetTimer, so nothing is due.
  desk.advance(60);
  EXPECT_TRUE(Drain().empty());
  EXPECT_TRUE(KillTimer(a, 5));
  desk.advance(500);
  EXPECT_TRUE(Drain().empty());
  // The timer is already gone, which KillTimer reports as FALSE.
  EXPECT_FALSE(KillTimer(a, 5));
}

TEST_F(MessageLoop, ATimerForAnotherWindowDoesNotKeepAWaitGoing) {
  HWND a = MakeTopLevel("A");
  HWND b = MakeTopLevel("B");
  SetTimer(a, 1, 100, nullptr);
  MSG msg;
  try {
    // The filter on b excludes the timer of a. Nothing else is scheduled, so the call could never
    // return, and the simulation throws instead of hanging the test.
    GetMessageA(&msg, b, 0, 0);
    FAIL() << "GetMessageA returned";
  } catch (const sim::Failure& e) {
    EXPECT_NE(e.what().find("wait forever"), std::string::npos) << e.what();
  }
}

// ---- GetMessage asleep: what happens meanwhile, in time order

TEST_F(MessageLoop, GetMessageSleepsUntilTheUsersStepAndReturnsWhatItMade) {
  HWND a = MakeTopLevel("A");
  ShowWindow(a, SW_SHOW);
  const DWORD start = desk.now();
  DWORD pressedAt = 0;
  // Runs inside GetMessageA once the clock has moved on by 50. The key it presses is what ends the
  // sleep.
  desk.whileProgramWaits(50, [&] {
    pressedAt = desk.now();
    desk.press('Q');
  });
  bool idleRan = false;
  desk.onIdle([&] { idleRan = true; });
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Q'));
  EXPECT_EQ(pressedAt - start, 50u);
  // The clock stops at the step that made a message and goes no further.
  EXPECT_EQ(desk.now() - start, 50u);
  EXPECT_FALSE(idleRan);  // something was coming: the program had not settled
}

TEST_F(MessageLoop, StepsAndTimersComeInTheOrderOfTheirTimes) {
  HWND a = MakeTopLevel("A");
  const DWORD start = desk.now();
  // Given out of order; at 30 the user's step comes before another program's,
  // at 40 a step's message before the timer due then.
  desk.whileProgramWaits(50, [&] { PostMessageA(a, WM_USER + 50, 0, 0); });
  desk.otherProgramAt(30, [&] { desk.post(a, WM_USER + 30, 0, 0); });
  desk.whileProgramWaits(30, [&] { PostMessageA(a, WM_USER + 31, 0, 0); });
  desk.otherProgramAt(40, [&] { desk.post(a, WM_USER + 40, 0, 0); });
  // Each tick is taken as soon as it is due, so the timer comes at 20, 40 and 60. Three ticks and
  // four posted messages make the seven rounds of the loop.
  ASSERT_NE(SetTimer(a, 1, 20, nullptr), 0u);
  std::vector<std::pair<UINT, DWORD>> got;
  MSG msg;
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    // Times are kept relative to start, so the expected list does not depend on where the clock
    // begins.
    got.emplace_back(msg.message, msg.time - start);
  }
  EXPECT_EQ(got, (std::vector<std::pair<UINT, DWORD>>{{WM_TIMER, 20},
                                                      {WM_USER + 31, 30},
                                                      {WM_USER + 30, 30},
                                                      {WM_USER + 40, 40},
                                                      {WM_TIMER, 40},
                                                      {WM_USER + 50, 50},
                                                      {WM_TIMER, 60}}));
}

// The application in front gets to a Ctrl+V later; its request for the
// promised text reaches the owner while the owner sleeps in GetMessage, before
// the user looks again. One that never gets to it leaves nothing to sleep for.
struct LateReadCase {
  const char* name;
  // Milliseconds from the paste key to the read; INFINITE means that the read never comes.
  DWORD readsAfter;
  // When the owner is asked to render, counted from the start of the test. It is empty if that
  // never happens.
  std::optional<DWORD> renderedAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LateReadCase. Without it, a failure would print the raw bytes of the parameter.
void PrintTo(const LateReadCase& c, std::ostream* os) { *os << c.name; }

class LateRead : public SimTest, public ::testing::WithParamInterface<LateReadCase> {};

TEST_P(LateRead, TheReadOfTheApplicationInFrontReachesAnOwnerInGetMessage) {
  const LateReadCase& c = GetParam();
  HWND owner = MakeTopLevel("Owner");
  const DWORD start = desk.now();
  std::optional<DWORD> renderedAfter;
  // Plays the owner's part in delayed rendering: wParam names the format wanted, and the data is
  // supplied while the message is being handled. That is why the clipboard is not opened here.
  g_onMessage = [&](const Seen& s) {
    if (s.message != WM_RENDERFORMAT) return;
    renderedAfter = desk.now() - start;
    SetClipboardData(static_cast<UINT>(s.wParam), TextBlock("late"));
  };
  ASSERT_TRUE(OpenClipboard(owner));
  // Emptying the clipboard makes the window that opened it the owner, and WM_RENDERFORMAT goes to
  // the owner.
  EmptyClipboard();
  SetClipboardData(CF_TEXT, nullptr);  // promised
  CloseClipboard();
  // The other program has to be in front before the keys are pressed, or Ctrl+V would not go to
  // it.
  desk.activate(desk.otherProgramWindow("Editor"));
  desk.otherProgramReadsAfter(c.readsAfter);
  desk.press({VK_CONTROL, 'V'});
  std::optional<DWORD> lookedAfter;
  // Posts a message because GetMessageA would otherwise have nothing to return: WM_RENDERFORMAT is
  // served inside the call and does not end it.
  desk.onIdle([&] {
    lookedAfter = desk.now() - start;
    PostMessageA(owner, WM_USER, 0, 0);
  });
  MSG msg;
  // In the first case this one call sleeps until 30, serves the render request, then lets the idle
  // step run at the same time and returns the WM_USER it posted.
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(renderedAfter, c.renderedAfter);
  // If the read never comes, there is nothing to wait for and the user looks at once, at 0.
  EXPECT_EQ(lookedAfter, c.renderedAfter.value_or(0));
  // One entry for each paste that was carried out, so a read that never comes gives an empty list,
  // not an entry without text.
  const std::vector<std::optional<std::string>> pasted =
      c.renderedAfter ? std::vector<std::optional<std::string>>{"late"}
                      : std::vector<std::optional<std::string>>{};
  EXPECT_EQ(desk.pastesOfOtherProgram(), pasted);
  // Nothing at all is left to happen.
  try {
    // The idle step has been used up, so this second call has nothing left to wake it.
    GetMessageA(&msg, nullptr, 0, 0);
    FAIL() << "GetMessageA returned";
  } catch (const sim::Failure& e) {
    EXPECT_NE(e.what().find("wait forever"), std::string::npos) << e.what();
  }
}

// The last argument names each test after its row, so the first one ends in /ReadsAfter30.
INSTANTIATE_TEST_SUITE_P(MessageLoop, LateRead,
                         ::testing::Values(LateReadCase{"ReadsAfter30", 30, 30},
                                           LateReadCase{"NeverReads", INFINITE, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wait of the program's own (as a message loop keeping a deadline makes):
// what it asks for ends it, anything else only the time, what the test
// scheduled whatever it asks for.
struct WaitCase {
  const char* name;
  // The QS_ flags passed to the wait.
  DWORD wakeMask;
  UINT timerMs;  // 0: no timer
  bool posted;   // a message posted before the wait
  // When another program's step is scheduled, counted from the start of the wait; empty for none.
  std::optional<DWORD> stepAt;
  DWORD result;
  // How far the clock must have moved when the wait returns.
  DWORD after;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class Waits : public SimTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(Waits, MsgWaitForMultipleObjectsEndsForWhatItAsksFor) {
  const WaitCase& c = GetParam();
  HWND a = MakeTopLevel("A");
  if (c.timerMs) SetTimer(a, 1, c.timerMs, nullptr);
  if (c.posted) PostMessageA(a, WM_USER, 0, 0);
  bool stepRan = false;
  // The step touches neither queue nor window, so if the wait ends at its time, the step alone is
  // the cause.
  if (c.stepAt) desk.otherProgramAt(*c.stepAt, [&] { stepRan = true; });
  const DWORD start = desk.now();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, c.wakeMask), c.result);
  EXPECT_EQ(desk.now() - start, c.after);
  // A step must have run if it was due by the end of the wait: 20 <= 20 holds in
  // StepBeforeTheTimer, while 50 <= 30 does not in TimerBeforeTheStep.
  EXPECT_EQ(stepRan, c.stepAt && *c.stepAt <= c.after);
}

// The timeout is 100 in every row, so 100 means that nothing ended the wait early. In
// PostedNotAskedFor a message is in the queue all that time. In StepBeforeTheTimer the wait asks
// for timers only, and the step at 20 ends it before the timer due at 30.
INSTANTIATE_TEST_SUITE_P(
    MessageLoop, Waits,
    ::testing::Values(
        WaitCase{"TimerAskedFor", QS_TIMER, 30, false, {}, WAIT_OBJECT_0, 30},
        WaitCase{"TimerNotAskedFor", QS_KEY, 30, false, {}, WAIT_TIMEOUT, 100},
        WaitCase{"PostedAskedFor", QS_POSTMESSAGE, 0, true, {}, WAIT_OBJECT_0, 0},
        WaitCase{"PostedNotAskedFor", QS_KEY | QS_TIMER, 0, true, {}, WAIT_TIMEOUT, 100},
        WaitCase{"StepBeforeTheTimer", QS_TIMER, 30, false, 20, WAIT_OBJECT_0, 20},
        WaitCase{"TimerBeforeTheStep", QS_ALLINPUT, 30, false, 50, WAIT_OBJECT_0, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageLoop, AThreadMessageIsDispatchedNowhere) {
  HWND a = MakeTopLevel("A");
  // Without a window the message belongs to the thread: GetMessageA returns it, but
  // DispatchMessageA has no procedure to call and gives 0.
  PostMessageA(nullptr, WM_USER, 1, 2);
  g_seen.clear();
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_TRUE(g_seen.empty());
  (void)a;
}

TEST_F(MessageLoop, MessagesOfADestroyedWindowLeaveTheQueue) {
  HWND a = MakeTopLevel("A");
  PostMessageA(a, WM_USER, 0, 0);
  DestroyWindow(a);
  // Drain sees neither the WM_USER posted before nor anything else for the destroyed window.
  EXPECT_TRUE(Drain().empty());
}

// ---- the process

int g_loops = 0;

// The program's main function in several tests, run by the desktop. GetMessageA can return -1,
// which a plain truth test would take for a message, so it is singled out and ends the loop with
// -100. WM_QUIT ends the loop before the counter, so g_loops leaves it out.
int LoopUntilQuit() {
  MSG msg;
  BOOL got;
  while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) return -100;
    ++g_loops;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

TEST(Process, IdleStepsRunWhenTheQueueIsEmptyAndTheQuitCodeIsReturned) {
  sim::Desktop desk;
  g_loops = 0;
  int steps = 0;
  // One idle step runs each time the queue is empty. The message this one posts takes the loop
  // through its single round; then the queue is empty again and the second step quits with 7.
  desk.onIdle([&] {
    ++steps;
    PostMessageA(nullptr, WM_USER, 0, 0);
  });
  desk.onIdle([&] {
    ++steps;
    PostQuitMessage(7);
  });
  EXPECT_EQ(desk.run(&LoopUntilQuit), 7);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(g_loops, 1);
}

TEST(Process, WaitingWithNothingLeftToHappenFailsTheRunClearly) {
  sim::Desktop desk;
  try {
    // No window, timer or step exists, so the very first GetMessageA has nothing to wait for, and
    // the error comes out of run().
    desk.run(&LoopUntilQuit);
    FAIL() << "run() returned";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("wait forever"), std::string::npos) << e.what();
  }
}

// A program whose window's timer ticks `g_ticksToRun` times (for ever when 0)
// and then stops.
int g_ticksToRun = 0;
int g_ticks = 0;

// The counter is raised before it is compared, so its first value is 1 and a g_ticksToRun of 0 is
// not matched: the timer goes on. wParam holds the timer's id.
LRESULT CALLBACK TickingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && ++g_ticks == g_ticksToRun) KillTimer(hwnd, wParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The whole program under test: one window with a timer of 10 ms, then the loop. It reads its
// settings from the globals, which the test has to set before run().
int Ticks() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &TickingProc;
  wc.lpszClassName = "Ticking";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "Ticking", "T", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  SetTimer(hwnd, 1, 10, nullptr);
  return LoopUntilQuit();
}

// The user looks at the program only once it has settled: its timer stopped
// and what was scheduled done.
struct SettleCase {
  const char* name;
  int ticks;
  // When the user's scheduled step is due; empty for none.
  std::optional<DWORD> userStepAt;
  // When the idle step must run, counted from the start of the test.
  DWORD idleAt;
};

void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

// Not built on SimTest, because each test makes its own Desktop and runs a complete program on it.
class Settling : public ::testing::TestWithParam<SettleCase> {};

TEST_P(Settling, AnIdleStepWaitsForTheTimerToStopAndTheStepsComing) {
  const SettleCase& c = GetParam();
  sim::Desktop desk;
  // Both counters outlive a test, so they are set anew before the program starts.
  g_ticksToRun = c.ticks;
  g_ticks = 0;
  const DWORD start = desk.now();
  bool stepRan = false;
  if (c.userStepAt) desk.whileProgramWaits(*c.userStepAt, [&] { stepRan = true; });
  DWORD idleAt = 0;
  int ticksAtIdle = 0;
  desk.onIdle([&] {
    idleAt = desk.now() - start;
    ticksAtIdle = g_ticks;
    // Checked at the idle moment itself: a scheduled step must already be done by then.
    EXPECT_EQ(stepRan, c.userStepAt.has_value());
    // Ends the loop; otherwise run() would have nothing more to wait for and would fail.
    PostQuitMessage(0);
  });
  EXPECT_EQ(desk.run(&Ticks), 0);
  EXPECT_EQ(ticksAtIdle, c.ticks);
  EXPECT_EQ(idleAt, c.idleAt);
}

// The idle step waits for whichever ends last. Three ticks of 10 end at 30. With a step at 100,
// the timer's end at 30 is not enough. Five ticks end at 50, by which time the step at 15 is long
// done.
INSTANTIATE_TEST_SUITE_P(Process, Settling,
                         ::testing::Values(SettleCase{"TimerOnly", 3, std::nullopt, 30},
                                           SettleCase{"StepAfterTheTimer", 3, 100, 100},
                                           SettleCase{"StepDuringTheTimer", 5, 15, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Process, AProgramWhoseTimerNeverStopsNeverSettles) {
  sim::Desktop desk;
  g_ticksToRun = 0;
  g_ticks = 0;
  bool idleRan = false;
  // Would end the program if it ever ran. Since the timer keeps ticking, it must not, and the run
  // has to fail instead of going on for ever.
  desk.onIdle([&] {
    idleRan = true;
    PostQuitMessage(0);
  });
  try {
    desk.run(&Ticks);
    FAIL() << "run() returned";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("nothing but its own timers"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(idleRan);
}

int g_failures = 0;

// Unlike LoopUntilQuit it carries on after -1, so a failure that came back on the next call would
// be counted again.
int CountsFailures() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) ++g_failures;
  }
}

TEST(Process, AnInjectedGetMessageFailureReturnsMinusOneOnce) {
  sim::Desktop desk;
  g_failures = 0;
  desk.failNextGetMessage();
  // Comes after the failure: the program must still be able to wait normally and receive its quit
  // code.
  desk.onIdle([] { PostQuitMessage(2); });
  EXPECT_EQ(desk.run(&CountsFailures), 2);
  EXPECT_EQ(g_failures, 1);
}

// No return is needed after ExitProcess, as it does not come back. Its 42 wins over the quit code
// 1 that was posted but never fetched.
int ExitsHalfway() {
  PostQuitMessage(1);
  ExitProcess(42);
}

// A return value of 1 would show that the handler had caught the exit; the test expects 5.
int SwallowsEverything() {
  try {
    ExitProcess(5);
  } catch (const std::exception&) {
    return 1;
  }
}

TEST(Process, ExitProcessEndsTheRunWithItsCodeAndTheWindowsVanish) {
  {
    sim::Desktop desk;
    EXPECT_EQ(desk.run(&ExitsHalfway), 42);
    EXPECT_TRUE(desk.exited());
  }
  {
    sim::Desktop desk;
    EXPECT_EQ(desk.run(&SwallowsEverything),
              5);  // not a std::exception: no handler of the program takes it
  }
}

// Global because the test needs the handle after the program that created the window has ended.
HWND g_window = nullptr;

int ShowsAWindowAndLoops() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = "Proc";
  RegisterClassA(&wc);
  g_window = CreateWindowExA(0, "Proc", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
  ShowWindow(g_window, SW_SHOW);
  return LoopUntilQuit();
}

TEST(Process, WhenTheProcessEndsItsWindowsAreGoneWithoutMessages) {
  sim::Desktop desk;
  // This test does not use the SimTest fixture, so it clears the shared record itself, before and
  // after the run.
  g_seen.clear();
  desk.onIdle([] { PostQuitMessage(0); });
  EXPECT_EQ(desk.run(&ShowsAWindowAndLoops), 0);
  EXPECT_FALSE(desk.exists(g_window));
  // -1 means not found: the window went away without being sent WM_DESTROY.
  EXPECT_EQ(IndexOf(g_window, WM_DESTROY), -1);
  g_seen.clear();
}

// ---- characters from keys

struct CharCase {
  const char* name;
  std::vector<BYTE> chord;  // all down in order, then up in reverse
  // The characters expected, in order; empty if the keys make none.
  std::vector<WPARAM> chars;
  // WM_CHAR, or WM_SYSCHAR for a letter typed with Alt held. Only messages of this kind are
  // compared.
  UINT charMessage;
};

class Characters : public SimTest, public ::testing::WithParamInterface<CharCase> {};

TEST_P(Characters, TranslateMessageMakesTheCharacterOfAUsKeyboard) {
  const CharCase& c = GetParam();
  HWND a = MakeTopLevel("A");
  HWND target = MakeChild(a, 1);
  ShowWindow(a, SW_SHOW);
  SetFocus(target);
  g_seen.clear();
  // The keys of a chord are written out for each size. Chords here have one to three keys; a
  // longer one needs a branch of its own.
  if (c.chord.size() == 1) {
    desk.press(c.chord[0]);
  } else if (c.chord.size() == 2) {
    desk.press({c.chord[0], c.chord[1]});
  } else {
    desk.press({c.chord[0], c.chord[1], c.chord[2]});
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // TranslateMessage posts the character message, which a later round of this loop fetches and
    // dispatches. Only then does it show up in g_seen.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  std::vector<WPARAM> chars;
  for (const Seen& s : Only(c.charMessage)) {
    // Characters go to the window with the focus, not to its parent.
    EXPECT_EQ(s.hwnd, target);
    chars.push_back(s.wParam);
  }
  EXPECT_EQ(chars, c.chars);
}

// With Ctrl, a letter becomes its control code: V is 0x56, and its low five bits give 0x16. Ctrl
// and Alt together make no character for Q, and F5 makes none either.
INSTANTIATE_TEST_SUITE_P(
    UsLayout, Characters,
    ::testing::Values(CharCase{"Letter", {'A'}, {'a'}, WM_CHAR},
                      CharCase{"ShiftLetter", {VK_SHIFT, 'A'}, {'A'}, WM_CHAR},
                      CharCase{"ShiftDigit", {VK_SHIFT, '1'}, {'!'}, WM_CHAR},
                      CharCase{"Punctuation", {VK_OEM_1}, {';'}, WM_CHAR},
                      CharCase{"ShiftPunctuation", {VK_SHIFT, VK_OEM_7}, {'"'}, WM_CHAR},
                      CharCase{"Enter", {VK_RETURN}, {'\r'}, WM_CHAR},
                      CharCase{"Tab", {VK_TAB}, {'\t'}, WM_CHAR},
                      CharCase{"Escape", {VK_ESCAPE}, {0x1B}, WM_CHAR},
                      CharCase{"Backspace", {VK_BACK}, {8}, WM_CHAR},
                      CharCase{"CtrlV", {VK_CONTROL, 'V'}, {0x16}, WM_CHAR},
                      CharCase{"FunctionKey", {VK_F5}, {}, WM_CHAR},
                      CharCase{"CtrlAltLetter", {VK_CONTROL, VK_MENU, 'Q'}, {}, WM_CHAR},
                      CharCase{"AltLetter", {VK_MENU, 'X'}, {'x'}, WM_SYSCHAR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageLoop, KeyStateFollowsTheMessagesTheProgramHasTaken) {
  HWND a = MakeTopLevel("A");
  ShowWindow(a, SW_SHOW);
  desk.press({VK_CONTROL, 'V'});
  // The keys are already up again on the desktop, while GetKeyState shows only what the program
  // has taken from its queue. Before the first message is taken, both say up.
  EXPECT_FALSE(desk.keyIsDown(VK_CONTROL));
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));  // Ctrl down
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));  // V down
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('V'));
  // Bit 0x8000 means down. The release of Ctrl is still in the queue, so the program sees Ctrl
  // held although the user has let go.
  EXPECT_NE(GetKeyState(VK_CONTROL) & 0x8000, 0);  // as it was when V went down
  // The releases of V and Ctrl. Taking them brings GetKeyState up to date.
  EXPECT_EQ(Drain().size(), 2u);
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
}

TEST_F(MessageLoop, VkKeyScanExAGivesTheKeyAndTheShiftState) {
  HKL layout = GetKeyboardLayout(0);
  // The low byte is the virtual key and the high byte the shift state, where 1 means Shift. 'A' is
  // therefore 0x100 + 0x41 = 0x141, and '&' is Shift with the 7 key, 0x137.
  EXPECT_EQ(VkKeyScanExA('a', layout), 0x41);
  EXPECT_EQ(VkKeyScanExA('A', layout), 0x141);
  EXPECT_EQ(VkKeyScanExA('7', layout), 0x37);
  EXPECT_EQ(VkKeyScanExA('&', layout), 0x137);
  EXPECT_EQ(VkKeyScanExA(' ', layout), VK_SPACE);
  EXPECT_EQ(VkKeyScanExA('?', layout), 0x100 | VK_OEM_2);
  // No key of this layout makes the character, which gives -1.
  EXPECT_EQ(VkKeyScanExA(static_cast<CHAR>(0xD6), layout), -1);
}

}  // namespace
}  // namespace simtest
