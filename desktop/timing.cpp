// The timing build's marks (see timing.h). Compiled to nothing elsewhere.
#include "desktop/timing.h"

#ifdef VANTREL_CALL_TIMES

#include "desktop/win32.h"

namespace vantrel {
namespace {

constexpr int kMostCalls = 64;
// Entries keep the name's pointer, not a copy, so a name must stay valid until the table has been
// read, as a string literal does.
TimedCall g_calls[kMostCalls];
int g_callCount = 0;
LARGE_INTEGER g_callFrequency{};
LARGE_INTEGER g_lastCall{};

}  // namespace

// Has to run before the first TimingCallDone: until the frequency is known, that notes nothing.
void TimingCallsBegin() {
  if (!g_callFrequency.QuadPart) QueryPerformanceFrequency(&g_callFrequency);
  g_callCount = 0;
  QueryPerformanceCounter(&g_lastCall);
}

void TimingCallDone(const char* call) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Guards the division below as well as the table: a 65th call is dropped, though the clock still
  // restarts after it.
  if (g_callCount < kMostCalls && g_callFrequency.QuadPart) {
    // Multiplied before dividing to keep fractions of a microsecond: 25 counts at 10 MHz give 2500
    // ns.
    g_calls[g_callCount++] = {
        call, (now.QuadPart - g_lastCall.QuadPart) * 1000000000LL / g_callFrequency.QuadPart};
  }
  // The note itself is not the next call's.
  QueryPerformanceCounter(&g_lastCall);
}

// Hands out the table itself; the next TimingCallsBegin lets later notes overwrite it.
int TimingCalls(const TimedCall** calls) {
  *calls = g_calls;
  return g_callCount;
}

}  // namespace vantrel

#endif  // VANTREL_CALL_TIMES

#ifdef VANTREL_TIMING

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/win32.h"

namespace vantrel {
namespace {

enum class State { Unknown, On, Off };
State g_state = State::Unknown;
LARGE_INTEGER g_frequency{};
LARGE_INTEGER g_pasteBegan{};
std::size_t g_memcpyBytes = 0;
char* g_from = nullptr;
char* g_to = nullptr;

// Reads the environment on the first call only. Any non-empty value switches the marks on, even
// "0".
bool On() {
  if (g_state == State::Unknown) {
    char value[32] = {};
    g_state =
        GetEnvironmentVariableA("VANTREL_MARKS", value, sizeof value) ? State::On : State::Off;
    QueryPerformanceFrequency(&g_frequency);
    if (GetEnvironmentVariableA("VANTREL_MEMCPY_BYTES", value, sizeof value)) {
      g_memcpyBytes = std::strtoull(value, nullptr, 10);
    }
  }
  return g_state == State::On;
}

// Goes straight to the handle with no stdio buffer, so a mark is out before TimingMark blocks on
// its answer.
void Write(const char* line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(std::strlen(line)), &written,
            nullptr);
}

// Needs On() to have run, since that fills in the divisor.
long long NanosecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (now.QuadPart - start.QuadPart) * 1000000000LL / g_frequency.QuadPart;
}

// The same number of bytes as the paste, between two buffers that are in memory
// already (touched once, reused), as the box's text is.
long long TimeMemcpy() {
  if (g_memcpyBytes == 0) return 0;
  if (!g_from) {
    g_from = static_cast<char*>(std::malloc(g_memcpyBytes));
    g_to = static_cast<char*>(std::malloc(g_memcpyBytes));
    if (!g_from || !g_to) return -1;
    // Writing both buffers brings their pages in now, so that page faults don't count in the timed
    // copy.
    std::memset(g_from, 'x', g_memcpyBytes);
    std::memset(g_to, 0, g_memcpyBytes);
  }
  LARGE_INTEGER began;
  QueryPerformanceCounter(&began);
  std::memcpy(g_to, g_from, g_memcpyBytes);
  const long long ns = NanosecondsSince(began);
  // Read back, so that the copy is not optimised away.
  if (static_cast<volatile char*>(g_to)[g_memcpyBytes - 1] != 'x') return -1;
  return ns;
}

}  // namespace

void TimingMark(const char* step) {
  if (!On()) return;
  char line[128];
  std::snprintf(line, sizeof line, "mark %s\n", step);
  Write(line);
  char go = 0;
  DWORD read = 0;
  // Blocks until a byte comes; a closed or failing input lets the process go on.
  ReadFile(GetStdHandle(STD_INPUT_HANDLE), &go, 1, &read, nullptr);
}

void TimingPasteBegin() {
  if (On()) QueryPerformanceCounter(&g_pasteBegan);
}

void TimingPasteEnd() {
  if (!On()) return;
  // Taken before TimeMemcpy, whose allocation and copy would otherwise count as paste time.
  const long long paste = NanosecondsSince(g_pasteBegan);
  const long long copy = TimeMemcpy();
  char line[128];
  std::snprintf(line, sizeof line, "paste %lld memcpy %lld\n", paste, copy);
  Write(line);
}

}  // namespace vantrel

#endif  // VANTREL_TIMING
