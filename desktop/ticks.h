// Times on the system's millisecond clock, compared without a wrap.
//
// GetTickCount goes round to 0 every 2^32 ms (49.7 days): the difference of two
// of its counts means nothing once they may lie that far apart, and read as a
// signed number it turns negative after 24.9 days. The paste keeps its times as
// Ticks, milliseconds on a count that does not go round (GetTickCount64), and
// compares them with these helpers only, whatever the gap between two presses.
#pragma once

#include "desktop/win32.h"

namespace vantrel {

using Tick = ULONGLONG;

// Now.
Tick TickNow();
// When the message taken last (GetMessageTime) was made. A message is taken
// moments after it was made, so its 32-bit time is read as at most 24.9 days
// before now; one that reads as later than now counts as now.
Tick TickOfLastMessage();
// How long ago `then` was; 0 for a time not yet come.
ULONGLONG MillisecondsSince(Tick then);
// Whether `then` came less than `milliseconds` ago.
inline bool Within(Tick then, DWORD milliseconds) { return MillisecondsSince(then) < milliseconds; }

}  // namespace vantrel
