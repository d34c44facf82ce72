#include "platform/Button.h"

#include <windows.h>

#include "platform/windows/WideText.h"

void TButton::CreateHandle(void* parent, const TBounds& bounds, int id, void* font) {
  // BS_NOTIFY: the form hears when the focus comes and goes.
  handle_ = CreateWindowExW(0, L"BUTTON", Wide(Caption()).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, bounds.left, bounds.top,
                            bounds.width, bounds.height, static_cast<HWND>(parent),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (handle_ != nullptr) SendMessageW(static_cast<HWND>(handle_), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}
