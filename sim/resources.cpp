// Resources of the simulated program module: one icon, "DEFAULT_ICON", and the
// system's stock cursors and icons.
// - Resource names compare without regard to case. LoadImageA loads the
//   module's icon at the size asked for (0 gives 32, the system's icon size);
//   other image types and LR_LOADFROMFILE are not modelled. A name the module
//   does not hold fails with ERROR_RESOURCE_NAME_NOT_FOUND.
// - LoadIconA and LoadCursorA with a NULL module and an IDI_/IDC_ value give
//   the system's shared icons and cursors; LoadIconA of the module's icon
//   gives it at 32 by 32.
// - DestroyIcon of an icon already destroyed fails and is a fault
//   (Desktop::faults).
// Documented in: lmc nf-winuser-loadimagea, nf-winuser-loadicona,
// nf-winuser-loadcursora, nf-winuser-destroyicon.
#include <cctype>
#include <string>

#include "sim/machine.h"

using namespace sim::detail;

namespace {

constexpr char kIconResource[] = "DEFAULT_ICON";

bool isProgramModule(HINSTANCE instance) {
  return reinterpret_cast<std::uintptr_t>(instance) == kProgramModule;
}

// Resource names compare without regard to case.
bool sameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

HICON newIcon(std::string resource, int cx, int cy) {
  Machine& m = *g;
  m.icons.push_back(Icon{std::move(resource), cx, cy, false});
  return reinterpret_cast<HICON>(kIconBase + (m.icons.size() - 1) * 4);
}

std::string nameArg(LPCSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
  return name;
}

}  // namespace

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  log("LoadCursorA", {H(instance)}, nameArg(name));
  Machine& m = M();
  if (instance || !name || !IS_INTRESOURCE(name)) {
    m.lastError = ERROR_RESOURCE_NAME_NOT_FOUND;
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(kCursorBase + reinterpret_cast<std::uintptr_t>(name) * 4);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  log("LoadIconA", {H(instance)}, nameArg(name));
  Machine& m = M();
  if (!instance && name && IS_INTRESOURCE(name)) return newIcon(nameArg(name), 32, 32);
  if (isProgramModule(instance) && name && !IS_INTRESOURCE(name) && sameName(name, kIconResource)) {
    return newIcon(kIconResource, 32, 32);
  }
  m.lastError = ERROR_RESOURCE_NAME_NOT_FOUND;
  return nullptr;
}

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  log("LoadImageA", {H(instance), type, cx, cy, flags}, nameArg(name));
  Machine& m = M();
  if (type != IMAGE_ICON || (flags & LR_LOADFROMFILE)) {
    m.lastError = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return nullptr;
  }
  if (!isProgramModule(instance) || !name || IS_INTRESOURCE(name) ||
      !sameName(name, kIconResource)) {
    m.lastError = ERROR_RESOURCE_NAME_NOT_FOUND;
    return nullptr;
  }
  if (cx == 0) cx = (flags & LR_DEFAULTSIZE) ? 32 : 32;
  if (cy == 0) cy = (flags & LR_DEFAULTSIZE) ? 32 : 32;
  return newIcon(kIconResource, cx, cy);
}

BOOL WINAPI DestroyIcon(HICON icon) {
  log("DestroyIcon", {H(icon)});
  Machine& m = M();
  const auto index = handleIndex(icon, kIconBase, 4, m.icons.size());
  if (!index) {
    m.lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  Icon& i = m.icons[*index];
  if (i.destroyed) {
    fault("DestroyIcon of an icon already destroyed");
    return FALSE;
  }
  i.destroyed = true;
  return TRUE;
}
