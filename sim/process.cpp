// The simulated process and the machine it runs on.
// - GetLastError is the calling thread's last-error code: a failing call sets
//   it, and most calls that succeed leave it as it was.
// - ExitProcess does not return; here it ends the simulated process and the
//   driver returns its exit code, the test runner carries on.
// - Sleep, GetTickCount and GetTickCount64 share one millisecond clock that
//   moves only when the program sleeps or the test moves it. GetTickCount is
//   its low 32 bits: it wraps to 0 after 2^32 ms (49.7 days); GetTickCount64
//   does not wrap. All go by the system timer's tick: a Sleep ends on the
//   first tick at or after its time is up (so Sleep(10) lasts a whole tick
//   when the tick is coarser), and the tick counts move a tick at a time.
// - GetModuleHandleA(NULL) is the program's own module; "ntdll.dll" and
//   "user32.dll" are the system's; other names fail with ERROR_MOD_NOT_FOUND.
//   GetProcAddress finds user32's per-monitor DPI calls except on Windows 7
//   (sim/display.cpp).
// - MulDiv(a, b, c) is a * b / c worked out in 64 bits and rounded to the
//   nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3); -1
//   when c is 0 or the result does not fit in an int.

#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "sim/machine.h"

namespace sim::detail {

Machine* g = nullptr;

Machine& M() {
  if (!g) throw std::logic_error("a Win32 function was called while no sim::Desktop exists");
  return *g;
}

void fail(const std::string& what) {
  if (g && !g->failure) g->failure = what;
  throw Failure(what);
}

void fault(const std::string& what) {
  if (g) g->faults.push_back(what);
}

void log(const char* fn, std::initializer_list<intptr_t> args, std::string_view text) {
  Machine& m = M();
  if (m.logging) m.calls.push_back(Call{fn, std::vector<intptr_t>(args), std::string(text)});
}

std::optional<DWORD> integrityOf(DWORD process) {
  if (process == kProgramProcess) return SECURITY_MANDATORY_MEDIUM_RID;
  for (const auto& w : g->windows) {
    if (w->process == process) return w->integrity;
  }
  return std::nullopt;
}

}  // namespace sim::detail

using namespace sim::detail;

DWORD WINAPI GetLastError() { return M().lastError; }
void WINAPI SetLastError(DWORD code) { M().lastError = code; }

void WINAPI ExitProcess(UINT exitCode) {
  log("ExitProcess", {static_cast<intptr_t>(exitCode)});
  throw sim::ProcessExit(exitCode);
}

void WINAPI Sleep(DWORD milliseconds) {
  log("Sleep", {static_cast<intptr_t>(milliseconds)});
  Machine& m = M();
  if (milliseconds == 0) return;  // gives up the rest of the time slice only
  const Clock due = m.clock + milliseconds;
  m.clock = due + (m.timerTick - due % m.timerTick) % m.timerTick;
}

DWORD WINAPI GetTickCount() {
  log("GetTickCount", {});
  Machine& m = M();
  return static_cast<DWORD>(m.clock - m.clock % m.timerTick);
}

ULONGLONG WINAPI GetTickCount64() {
  log("GetTickCount64", {});
  Machine& m = M();
  return m.clock - m.clock % m.timerTick;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  log("GetModuleHandleA", {}, name ? name : "");
  M();
  if (!name) return reinterpret_cast<HMODULE>(kProgramModule);
  if (std::string_view(name) == "ntdll.dll") return reinterpret_cast<HMODULE>(kNtdllModule);
  if (std::string_view(name) == "user32.dll") return reinterpret_cast<HMODULE>(kUser32Module);
  g->lastError = ERROR_MOD_NOT_FOUND;
  return nullptr;
}

namespace {

INT_PTR WINAPI WineGetVersion() { return 0; }

// A mandatory label SID, S-1-16-<level>: revision, count, authority, level.
struct LabelSid {
  BYTE revision = 1;
  BYTE count = 1;
  BYTE authority[6] = {0, 0, 0, 0, 0, 16};
  DWORD level = 0;
};

}  // namespace

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  log("GetProcAddress", {H(module)}, name ? name : "");
  Machine& m = M();
  // Only Wine's ntdll has it.
  if (reinterpret_cast<std::uintptr_t>(module) == kNtdllModule && name &&
      std::string_view(name) == "wine_get_version" && m.options.wine) {
    return &WineGetVersion;
  }
  if (reinterpret_cast<std::uintptr_t>(module) == kUser32Module) {
    if (FARPROC found = user32Export(name)) return found;
  }
  m.lastError = ERROR_PROC_NOT_FOUND;
  return nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  log("GetWindowThreadProcessId", {H(hwnd)});
  Window* w = liveOrError(hwnd);
  if (!w) return 0;
  if (processId) *processId = w->process;
  return w->process + 1;  // one thread a process
}

DWORD WINAPI GetCurrentProcessId() { return kProgramProcess; }

HANDLE WINAPI GetCurrentProcess() {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}

HANDLE WINAPI OpenProcess(DWORD access, BOOL /*inherit*/, DWORD processId) {
  log("OpenProcess", {static_cast<intptr_t>(access), static_cast<intptr_t>(processId)});
  Machine& m = M();
  if (!integrityOf(processId)) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(kProcessHandleBase + processId);
}

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  log("OpenProcessToken", {H(process), static_cast<intptr_t>(access)});
  Machine& m = M();
  const auto value = reinterpret_cast<std::uintptr_t>(process);
  const DWORD id = value == static_cast<std::uintptr_t>(-1)
                       ? kProgramProcess
                       : static_cast<DWORD>(value - kProcessHandleBase);
  if (!token || !integrityOf(id)) {
    m.lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  *token = reinterpret_cast<HANDLE>(kTokenHandleBase + id);
  return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID info,
                                DWORD length, PDWORD returned) {
  log("GetTokenInformation", {H(token), kind, static_cast<intptr_t>(length)});
  Machine& m = M();
  const auto id = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(token) - kTokenHandleBase);
  const std::optional<DWORD> level = integrityOf(id);
  if (!level || kind != TokenIntegrityLevel) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  // The label, and its SID right behind it in the same buffer.
  const DWORD needed = sizeof(TOKEN_MANDATORY_LABEL) + sizeof(LabelSid);
  if (returned) *returned = needed;
  if (!info || length < needed) {
    m.lastError = ERROR_INSUFFICIENT_BUFFER;
    return FALSE;
  }
  auto* label = static_cast<TOKEN_MANDATORY_LABEL*>(info);
  auto* sid = reinterpret_cast<LabelSid*>(label + 1);
  *sid = LabelSid{};
  sid->level = *level;
  label->Label.Sid = sid;
  label->Label.Attributes = 0x20;  // SE_GROUP_INTEGRITY
  return TRUE;
}

PUCHAR WINAPI GetSidSubAuthorityCount(PSID sid) { return &static_cast<LabelSid*>(sid)->count; }

PDWORD WINAPI GetSidSubAuthority(PSID sid, DWORD /*index*/) {
  return &static_cast<LabelSid*>(sid)->level;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  log("CloseHandle", {H(handle)});
  return TRUE;
}

int WINAPI lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int WINAPI MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const std::uint64_t n =
      product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
  const std::uint64_t d = denominator < 0 ? 0 - static_cast<std::uint64_t>(denominator)
                                          : static_cast<std::uint64_t>(denominator);
  const std::uint64_t q = (n + d / 2) / d;
  if (q > static_cast<std::uint64_t>(INT_MAX)) return -1;
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}
