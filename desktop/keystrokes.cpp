#include "desktop/keystrokes.h"

namespace vantrel {

BYTE Key::Resolve() const {
  switch (kind_) {
    case Kind::Text: {
      // Only the virtual key counts: the shift state the layout asks for is dropped.
      const SHORT scan = VkKeyScanExA(text_ ? text_[0] : '\0', GetKeyboardLayout(0));
      return static_cast<BYTE>(scan & 0xFF);
    }
    case Kind::Code:
      return static_cast<BYTE>(code_ & 0xFF);
    case Kind::Omitted:
      break;
  }
  return 0;
}

namespace {

// The keyboard layout of the thread the keys will reach: the window in front's.
// Ours when there is none.
HKL TargetLayout() {
  const HWND front = GetForegroundWindow();
  return GetKeyboardLayout(front ? GetWindowThreadProcessId(front, nullptr) : 0);
}

}  // namespace

bool SimulateKeys(Key key1, Key key2, Key key3) {
  const BYTE codes[3] = {key1.Resolve(), key2.Resolve(), key3.Resolve()};
  // Each key also carries its scan code in the target's layout, as a typed key
  // does: remote desktop clients, virtual machine consoles and programs that read
  // raw input forward keys by scan code, and see nothing of a key sent with 0.
  // A key the layout has no scan code for goes with the virtual key alone.
  const HKL layout = TargetLayout();
  WORD scans[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (codes[i])
      scans[i] = static_cast<WORD>(MapVirtualKeyExW(codes[i], MAPVK_VK_TO_VSC_EX, layout));
  }
  // One SendInput call: the system puts the events into the input stream without
  // anything between them. Sent one by one, a key the user pressed meanwhile
  // would arrive with our Ctrl held down: a function key would then be no hotkey
  // (the press lost) and any other key a Ctrl shortcut in the application.
  INPUT events[6] = {};
  UINT count = 0;
  constexpr DWORD kPhases[2] = {0, KEYEVENTF_KEYUP};
  for (const DWORD flags : kPhases) {
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && codes[i] == 0) continue;
      events[count].type = INPUT_KEYBOARD;
      events[count].ki.wVk = codes[i];
      // The high byte is the prefix of an extended key (right Ctrl, the arrows).
      events[count].ki.wScan = scans[i] & 0xFF;
      events[count].ki.dwFlags = flags | ((scans[i] & 0xFF00) ? KEYEVENTF_EXTENDEDKEY : 0);
      ++count;
    }
  }
  return SendInput(count, events, static_cast<int>(sizeof(INPUT))) == count;
}

namespace {

// The integrity level of a process (its mandatory label's last sub-authority),
// or 0 when it cannot be read.
DWORD IntegrityOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return 0;
  // The label and its SID, which follows it in the same buffer.
  alignas(8) BYTE buffer[64];
  DWORD length = 0;
  DWORD level = 0;
  if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &length)) {
    const PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count > 0) level = *GetSidSubAuthority(sid, count - 1u);
  }
  CloseHandle(token);
  return level;
}

}  // namespace

bool InjectedInputReaches(HWND window) {
  DWORD processId = 0;
  if (!window || !GetWindowThreadProcessId(window, &processId) || !processId) return true;
  if (processId == GetCurrentProcessId()) return true;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return true;
  const DWORD theirs = IntegrityOf(process);
  CloseHandle(process);
  // Ours is the one the process was started with: read at the first press only
  // (again where that failed).
  static DWORD ours = 0;
  if (!ours) ours = IntegrityOf(GetCurrentProcess());
  return !(theirs && ours && theirs > ours);
}

bool InjectedEventsMayInterleave() {
  // Only Wine's ntdll exports its version.
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace vantrel
