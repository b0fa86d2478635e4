// Marks for the benchmark's timing build (CMake option VANTREL_TIMING, preset
// win64-timing). In every other build the macros are empty and the release exe
// carries none of this; the build checks that (cmake/check_timing.cmake).
//
// With VANTREL_MARKS set in the environment, a timing build talks to whoever
// started it over its standard handles:
//   VANTREL_MARK(step)   writes "mark STEP\n" and waits for one byte on stdin,
//                        so that the process stands still while the benchmark
//                        reads how much CPU time it has used up to this step;
//   VANTREL_PASTE_BEGIN / VANTREL_PASTE_END
//                        time what lies between them with the performance
//                        counter and write "paste NS memcpy NS\n": the second
//                        figure is a memcpy of VANTREL_MEMCPY_BYTES bytes (0
//                        when unset) in this same process, right after.
//
// Built with VANTREL_CALL_TIMES (bench/tools/pastesteps.exe, which links the
// program's clipboard code), the paste's own code notes what each of its calls
// took:
//   VANTREL_CALL_DONE(call)  the time since the previous note (or since
//                        TimingCallsBegin) goes down under the call's name;
//                        TimingCalls hands out what was noted since.
#pragma once

#ifdef VANTREL_TIMING
namespace vantrel {
void TimingMark(const char* step);
void TimingPasteBegin();
void TimingPasteEnd();
}  // namespace vantrel
#define VANTREL_MARK(step) ::vantrel::TimingMark(step)
#define VANTREL_PASTE_BEGIN() ::vantrel::TimingPasteBegin()
#define VANTREL_PASTE_END() ::vantrel::TimingPasteEnd()
#else
#define VANTREL_MARK(step) static_cast<void>(0)
#define VANTREL_PASTE_BEGIN() static_cast<void>(0)
#define VANTREL_PASTE_END() static_cast<void>(0)
#endif

#ifdef VANTREL_CALL_TIMES
namespace vantrel {
struct TimedCall {
  const char* call;
  long long ns;
};
void TimingCallsBegin();
void TimingCallDone(const char* call);
// What was noted since TimingCallsBegin, in order; their number.
int TimingCalls(const TimedCall** calls);
}  // namespace vantrel
#define VANTREL_CALL_DONE(call) ::vantrel::TimingCallDone(call)
#else
#define VANTREL_CALL_DONE(call) static_cast<void>(0)
#endif
