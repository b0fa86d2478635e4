// A moveable global memory block, the kind the clipboard takes.
#pragma once

#include <utility>

#include "desktop/win32.h"

namespace vantrel {

// Owns a global memory block and frees it unless it was handed over.
class GlobalBlock {
 public:
  GlobalBlock() = default;
  explicit GlobalBlock(HGLOBAL handle) : handle_(handle) {}
  ~GlobalBlock() { reset(); }
  GlobalBlock(GlobalBlock&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  GlobalBlock& operator=(GlobalBlock&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;

  HGLOBAL get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Gives the block away, unfreed: the clipboard owns it once SetClipboardData
  // has taken it.
  HGLOBAL release() { return std::exchange(handle_, nullptr); }
  void reset() {
    if (handle_) GlobalFree(handle_);
    handle_ = nullptr;
  }

 private:
  HGLOBAL handle_ = nullptr;
};

// Keeps a block locked for one scope; get() is null when the lock failed.
template <typename T>
class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL block)
      : block_(block), data_(static_cast<T*>(GlobalLock(block))) {}
  ~GlobalLockScope() {
    if (data_) GlobalUnlock(block_);
  }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  T* get() const { return data_; }

 private:
  HGLOBAL block_;
  T* data_;
};

}  // namespace vantrel
