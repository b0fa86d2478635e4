#include "desktop/ticks.h"

namespace vantrel {

Tick TickNow() { return GetTickCount64(); }

Tick TickOfLastMessage() {
  const Tick now = TickNow();
  // Both counts share their low 32 bits; their difference is the message's age
  // as long as that is under 2^31 ms.
  const DWORD age = static_cast<DWORD>(now) - static_cast<DWORD>(GetMessageTime());
  if (age > 0x7FFFFFFFu) return now;
  return age < now ? now - age : 0;
}

ULONGLONG MillisecondsSince(Tick then) {
  const Tick now = TickNow();
  return now > then ? now - then : 0;
}

}  // namespace vantrel
