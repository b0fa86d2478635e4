// Window and control operations by form and control number.
#pragma once

#include <cstddef>
#include <utility>

#include "desktop/controls.h"
#include "desktop/global_block.h"
#include "desktop/win32.h"

namespace vantrel {

// A text read out of a text box as the user sees it: UTF-16 and a terminating
// zero in a moveable global block, the kind the clipboard takes as it is, so
// that a paste copies the text once. Owned here and freed when this goes away,
// unless given away with release().
class TextCopy {
 public:
  TextCopy() = default;
  TextCopy(GlobalBlock block, std::size_t length) : block_(std::move(block)), length_(length) {}
  TextCopy(TextCopy&&) noexcept = default;
  TextCopy& operator=(TextCopy&&) noexcept = default;

  // False when there is no text copy at all (memory ran out); an empty box
  // gives a copy of length 0.
  explicit operator bool() const { return static_cast<bool>(block_); }
  HGLOBAL block() const { return block_.get(); }
  std::size_t length() const { return length_; }  // in UTF-16 units, without the zero
  HGLOBAL release() {
    length_ = 0;
    return block_.release();
  }

 private:
  GlobalBlock block_;
  std::size_t length_ = 0;
};

// The window handle of a control; null when its window is gone (another program
// may have had it destroyed), a fatal error for a form that is not loaded or a
// control number it never held.
HWND GetWindowHandle(FormNumber form, ControlNumber control);
// Makes the form's window topmost (or not) without showing, moving or activating it.
void SetAlwaysOnTop(FormNumber form, ControlNumber window, bool on);
// Records the visibility and hides or shows the control if it is live.
void SetVisible(FormNumber form, ControlNumber control, bool visible);
// The text of a text box, or no copy at all when memory runs out or the box is
// gone.
TextCopy ReadContent(FormNumber form, ControlNumber control);

}  // namespace vantrel
