#include "platform/Label.h"

#include <windows.h>

#include "platform/windows/WideText.h"

void TLabel::SetVisible(bool visible) {
  visible_ = visible;
  if (handle_ != nullptr) ShowWindow(static_cast<HWND>(handle_), visible ? SW_SHOWNA : SW_HIDE);
}

void TLabel::CreateHandle(void* parent, const TBounds& bounds, int id, void* font) {
  // One line, centred on its height as the buttons' captions are; SS_NOTIFY
  // lets the mouse reach it, for its tooltip.
  const DWORD style = WS_CHILD | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY | (visible_ ? WS_VISIBLE : 0);
  handle_ = CreateWindowExW(0, L"STATIC", Wide(Caption()).c_str(), style, bounds.left, bounds.top, bounds.width,
                            bounds.height, static_cast<HWND>(parent),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (handle_ != nullptr) SendMessageW(static_cast<HWND>(handle_), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}
