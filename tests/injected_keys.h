// Comparing and printing the injected key events the tests expect.
#pragma once

#include <ostream>
#include <vector>

#include "sim/desktop.h"

namespace sim {

inline bool operator==(const InjectedKey& a, const InjectedKey& b) {
  return a.vk == b.vk && a.flags == b.flags;
}

inline std::ostream& operator<<(std::ostream& out, const InjectedKey& key) {
  return out << "{vk " << int(key.vk) << (key.flags & 2 ? " up}" : " down}");
}

}  // namespace sim

namespace vantrel::testing {

// One paste: Ctrl and V go down in that order, then come up in the same order.
inline const std::vector<sim::InjectedKey> kCtrlV = {
    {VK_CONTROL, 0}, {'V', 0}, {VK_CONTROL, KEYEVENTF_KEYUP}, {'V', KEYEVENTF_KEYUP}};

}  // namespace vantrel::testing
