#include "platform/ProgressBar.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

void TProgressBar::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
  if (handle_ == nullptr) return;
  SendMessageW(static_cast<HWND>(handle_), PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageW(static_cast<HWND>(handle_), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  if (handle_ != nullptr) SendMessageW(static_cast<HWND>(handle_), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetVisible(bool visible) {
  visible_ = visible;
  if (handle_ != nullptr) ShowWindow(static_cast<HWND>(handle_), visible ? SW_SHOWNA : SW_HIDE);
}

void TProgressBar::CreateHandle(void* parent, const TBounds& bounds, int id, void* /*font*/) {
  const DWORD style = WS_CHILD | (visible_ ? WS_VISIBLE : 0);
  handle_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, style, bounds.left, bounds.top, bounds.width, bounds.height,
                            static_cast<HWND>(parent), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
  SetRange(min_, max_);
}
