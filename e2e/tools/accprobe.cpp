// accprobe.exe: reads the text boxes of a running Vantrel as a screen reader
// in another process does. For each EDIT child of the window, in Z order, it
// asks the system for the box's accessible object (AccessibleObjectFromWindow,
// OBJID_CLIENT) and writes one line to stdout:
//
//   <child id> <role> <name as hex of its UTF-8 bytes, "-" when it has none>
//
// The role and the name are those of CHILDID_SELF. Exit code 0, or 1 when no
// Vantrel window is found or a box's object cannot be had.
//
//   accprobe.exe [PID]
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// IID_IAccessible, {618736E0-3C3D-11CF-810C-00AA00389B71}. MinGW's liboleacc
// exports it as data, which a plain &IID_IAccessible would take as the address
// of an import thunk; so it is spelt out here.
const GUID kIidAccessible = {
    0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct Search {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindMain(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  char cls[64] = {};
  char title[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  GetWindowTextA(hwnd, title, sizeof title);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (std::string(cls) == "VantrelWindow" && std::string(title) == "Vantrel" &&
      (search->pid == 0 || pid == search->pid)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Utf8(BSTR text) {
  if (!text) return {};
  const int length = static_cast<int>(SysStringLen(text));
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], size, nullptr, nullptr);
  return out;
}

// One box: false when the system gives no accessible object for it.
bool Probe(HWND box) {
  IAccessible* object = nullptr;
  HRESULT hr = AccessibleObjectFromWindow(box, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                          reinterpret_cast<void**>(&object));
  if (FAILED(hr) || !object) {
    std::fprintf(stderr, "AccessibleObjectFromWindow failed for %d: 0x%08lx\n", GetDlgCtrlID(box),
                 static_cast<unsigned long>(hr));
    return false;
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role;
  VariantInit(&role);
  long roleNumber = -1;
  if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) roleNumber = role.lVal;
  VariantClear(&role);
  BSTR name = nullptr;
  hr = object->get_accName(self, &name);
  const std::string text = hr == S_OK ? Utf8(name) : std::string();
  if (name) SysFreeString(name);
  object->Release();
  std::printf("%d %ld %s\n", GetDlgCtrlID(box), roleNumber, text.empty() ? "-" : Hex(text).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Search search = {argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)) : 0, nullptr};
  EnumWindows(FindMain, reinterpret_cast<LPARAM>(&search));
  if (!search.found) {
    std::fprintf(stderr, "no Vantrel window\n");
    return 1;
  }
  if (FAILED(CoInitialize(nullptr))) return 1;
  bool ok = true;
  for (HWND child = GetWindow(search.found, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[16] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "EDIT") == 0 && !Probe(child)) ok = false;
  }
  std::fflush(stdout);
  CoUninitialize();
  return ok ? 0 : 1;
}
