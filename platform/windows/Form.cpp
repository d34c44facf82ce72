#include "platform/Form.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "platform/Application.h"
#include "platform/Busy.h"
#include "platform/Button.h"
#include "platform/windows/SystemCalls.h"
#include "platform/windows/WideText.h"

namespace {

constexpr wchar_t kFormClass[] = L"VextrelForm";
// Control ids start past IDOK and IDCANCEL, which the dialog keys send.
constexpr int kFirstControlId = 100;
// The commands the shortcuts send, far past the controls' ids.
constexpr int kFirstShortcutId = 0x7000;

int busyCursorDepth = 0;

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Until CreateWindowExW has returned the form does not know its window.
  if (form == nullptr || form->Handle() != window) return DefWindowProcW(window, message, wParam, lParam);
  return form->HandleMessage(message, wParam, lParam);
}

void RegisterFormClass() {
  [[maybe_unused]] static const ATOM registered = [] {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW formClass{};
    formClass.cbSize = sizeof formClass;
    formClass.lpfnWndProc = FormProcedure;
    formClass.hInstance = instance;
    formClass.hIcon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                    GetSystemMetrics(SM_CYICON), 0));
    formClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
    formClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    formClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    formClass.lpszClassName = kFormClass;
    return RegisterClassExW(&formClass);
  }();
}

// The part of the screen a window may take (the taskbar left out) on the
// monitor nearest to `point`.
RECT WorkArea(POINT point) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &monitor)) return monitor.rcWork;
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// `outer` where it lies within `area`; otherwise shrunk to at most the size
// of `area` and moved into it by the least distance.
RECT FitOnScreen(RECT outer, const RECT& area) {
  const LONG width = std::min(outer.right - outer.left, area.right - area.left);
  const LONG height = std::min(outer.bottom - outer.top, area.bottom - area.top);
  const LONG left = std::clamp(outer.left, area.left, area.right - width);
  const LONG top = std::clamp(outer.top, area.top, area.bottom - height);
  return RECT{left, top, left + width, top + height};
}

}  // namespace

void ShowBusyCursor() {
  if (busyCursorDepth++ == 0) SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
}

void RestoreCursor() {
  if (busyCursorDepth == 0 || --busyCursorDepth != 0) return;
  // The cursor the window under it asks for, now rather than at the next move.
  POINT where{};
  if (!GetCursorPos(&where)) return;
  const HWND under = WindowFromPoint(where);
  if (under == nullptr || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return;
  const auto hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(where.x, where.y));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, WM_MOUSEMOVE));
}

bool BusyCursorShown() { return busyCursorDepth > 0; }

TForm::TForm(TControl* parent) : TControl(parent) {}

TForm::~TForm() {
  // The window and its controls' windows go first, while the form can still
  // hear their last messages; then the controls' objects find theirs gone.
  if (handle_ != nullptr) {
    const auto window = static_cast<HWND>(handle_);
    handle_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  if (font_ != nullptr) DeleteObject(static_cast<HFONT>(font_));
  if (accelerators_ != nullptr) DestroyAcceleratorTable(static_cast<HACCEL>(accelerators_));
}

void TForm::AddShortcut(unsigned key, unsigned modifiers, std::function<void()> handler,
                        const std::string& /*hint*/) {
  shortcuts_.push_back(Shortcut{key, modifiers, std::move(handler)});
  if (accelerators_ != nullptr) DestroyAcceleratorTable(static_cast<HACCEL>(std::exchange(accelerators_, nullptr)));
}

bool TForm::TranslateShortcut(void* message) {
  const auto window = static_cast<HWND>(handle_);
  auto* msg = static_cast<MSG*>(message);
  if (window == nullptr || shortcuts_.empty() || (msg->hwnd != window && !IsChild(window, msg->hwnd)))
    return false;
  if (accelerators_ == nullptr) {
    std::vector<ACCEL> keys;
    for (std::size_t i = 0; i < shortcuts_.size(); ++i) {
      const Shortcut& shortcut = shortcuts_[i];
      BYTE flags = FVIRTKEY;
      if (shortcut.modifiers & smCtrl) flags |= FCONTROL;
      if (shortcut.modifiers & smShift) flags |= FSHIFT;
      if (shortcut.modifiers & smAlt) flags |= FALT;
      keys.push_back(ACCEL{flags, static_cast<WORD>(shortcut.key), static_cast<WORD>(kFirstShortcutId + i)});
    }
    accelerators_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
    if (accelerators_ == nullptr) return false;
  }
  return TranslateAcceleratorW(window, static_cast<HACCEL>(accelerators_), msg) != 0;
}

void TForm::CreateHandle(void* /*parent*/, const TBounds& bounds, int /*id*/, void* /*font*/) {
  RegisterFormClass();
  handle_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, Wide(Caption()).c_str(),
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, bounds.left, bounds.top, bounds.width,
                            bounds.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
}

void TForm::Loaded() {
  // The description's pixels at its resolution to the screen's (the
  // program is aware of the system's resolution, see its manifest).
  const HDC screen = GetDC(nullptr);
  const int screenPixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const int designPixelsPerInch = pixelsPerInch_ > 0 ? pixelsPerInch_ : 96;
  const auto scale = [&](int value) { return MulDiv(value, screenPixelsPerInch, designPixelsPerInch); };

  if (!fontName_.empty() && fontHeight_ != 0) {
    font_ = CreateFontW(scale(fontHeight_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                        Wide(fontName_).c_str());
  }
  if (font_ == nullptr) font_ = GetStockObject(DEFAULT_GUI_FONT);

  // The stored bounds are the outer ones, frame and title bar included; the
  // client area is what the frame leaves of them.
  CreateHandle(nullptr, {left_, top_, scale(width_), scale(height_)}, 0, nullptr);
  const auto window = static_cast<HWND>(handle_);
  if (window == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  designClientWidth_ = client.right;
  designClientHeight_ = client.bottom;

  toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                              GetModuleHandleW(nullptr), nullptr);

  // Windows are made in the tab order: Tab follows the order they were made in.
  std::vector<TControl*> order;
  for (TControl* control : tabOrder_)
    if (std::find(children_.begin(), children_.end(), control) != children_.end()) order.push_back(control);
  for (TControl* control : children_)
    if (std::find(order.begin(), order.end(), control) == order.end()) order.push_back(control);
  int id = kFirstControlId;
  for (TControl* control : order) {
    const TBounds& design = control->DesignBounds();
    const TBounds bounds{scale(design.left), scale(design.top), scale(design.width), scale(design.height)};
    control->CreateHandle(window, bounds, id++, font_);
    placed_.emplace_back(control, bounds);
    const std::string& tip = control->ToolTip();
    if (toolTips_ != nullptr && control->Handle() != nullptr && !tip.empty()) {
      std::wstring text = Wide(tip);
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = window;
      tool.uId = reinterpret_cast<UINT_PTR>(control->Handle());
      tool.lpszText = text.data();
      SendMessageW(static_cast<HWND>(toolTips_), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
  LayOut();
}

void TForm::LayOut() {
  const auto window = static_cast<HWND>(handle_);
  if (window == nullptr || IsIconic(window)) return;
  RECT client{};
  GetClientRect(window, &client);
  for (const auto& [control, bounds] : placed_) {
    TBounds r = bounds;
    const unsigned anchors = control->Anchors();
    const int rightGap = designClientWidth_ - (bounds.left + bounds.width);
    const int bottomGap = designClientHeight_ - (bounds.top + bounds.height);
    if (anchors & akRight) {
      if (anchors & akLeft) r.width = std::max(0, static_cast<int>(client.right) - rightGap - r.left);
      else r.left = static_cast<int>(client.right) - rightGap - r.width;
    }
    if (anchors & akBottom) {
      if (anchors & akTop) r.height = std::max(0, static_cast<int>(client.bottom) - bottomGap - r.top);
      else r.top = static_cast<int>(client.bottom) - bottomGap - r.height;
    }
    if (control->Handle() != nullptr) MoveWindow(static_cast<HWND>(control->Handle()), r.left, r.top, r.width, r.height, TRUE);
  }
}

void TForm::Show() {
  const auto window = static_cast<HWND>(handle_);
  if (window == nullptr) return;
  if (shown_) {
    ShowWindow(window, SW_SHOW);
    return;
  }
  shown_ = true;
  // The stored place and size, moved and shrunk where the screen is too small;
  // they stay the normal ones of a window that opens minimised or maximised.
  RECT outer{};
  GetWindowRect(window, &outer);
  const RECT fitted = FitOnScreen(outer, WorkArea(POINT{outer.left, outer.top}));
  SetWindowPos(window, nullptr, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  LayOut();
  switch (WindowState()) {
  case TWindowState::wsMinimized:
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    break;
  case TWindowState::wsMaximized:
    ShowWindow(window, SW_SHOWMAXIMIZED);
    break;
  case TWindowState::wsNormal:
    // As the program's starter asks (a shortcut set to open minimised).
    ShowWindow(window, SW_SHOWDEFAULT);
    break;
  }
  UpdateWindow(window);
}

void TForm::Hide() {
  if (handle_ != nullptr) ShowWindow(static_cast<HWND>(handle_), SW_HIDE);
}

void TForm::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  // Assistive technology reads the state again.
  if (handle_ != nullptr)
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, static_cast<HWND>(handle_), OBJID_CLIENT, CHILDID_SELF);
}

TControl* TForm::ControlOf(void* handle) const {
  for (const auto& [control, bounds] : placed_)
    if (control->Handle() == handle) return control;
  return nullptr;
}

std::intptr_t TForm::HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  const auto window = static_cast<HWND>(handle_);
  switch (message) {
  case WM_COMMAND: {
    // A shortcut: no control, the command its place in shortcuts_.
    if (lParam == 0 && HIWORD(wParam) == 1) {
      const std::size_t index = LOWORD(wParam) - static_cast<std::size_t>(kFirstShortcutId);
      if (LOWORD(wParam) >= kFirstShortcutId && index < shortcuts_.size()) {
        // A copy: the handler may add shortcuts.
        const std::function<void()> handler = shortcuts_[index].handler;
        if (handler) handler();
      }
      return 0;
    }
    const auto control = reinterpret_cast<HWND>(lParam);
    auto* button = dynamic_cast<TButton*>(ControlOf(control));
    if (button == nullptr) break;
    switch (HIWORD(wParam)) {
    case BN_CLICKED:
      button->Click();
      return 0;
    // The focused button is the default one: Enter clicks it.
    case BN_SETFOCUS:
      SendMessageW(control, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return 0;
    case BN_KILLFOCUS:
      SendMessageW(control, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      return 0;
    default:
      break;
    }
    break;
  }
  // Enter presses the default button: the one with the focus, if any.
  case DM_GETDEFID: {
    const HWND focus = GetFocus();
    if (focus != nullptr && dynamic_cast<TButton*>(ControlOf(focus)) != nullptr)
      return MAKELONG(GetDlgCtrlID(focus), DC_HASDEFID);
    return 0;
  }
  case WM_SIZE:
    LayOut();
    return 0;
  case WM_SETCURSOR:
    if (BusyCursorShown() && LOWORD(lParam) == HTCLIENT) {
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
      return TRUE;
    }
    break;
  // The focus goes back where it was when the window is activated again.
  case WM_ACTIVATE:
    if (LOWORD(wParam) == WA_INACTIVE) {
      const HWND focus = GetFocus();
      if (focus != nullptr && IsChild(window, focus)) lastFocus_ = focus;
      return 0;
    }
    [[fallthrough]];
  case WM_SETFOCUS:
    if (lastFocus_ != nullptr && IsWindow(static_cast<HWND>(lastFocus_))) {
      SetFocus(static_cast<HWND>(lastFocus_));
    } else if (!placed_.empty() && placed_.front().first->Handle() != nullptr) {
      SetFocus(static_cast<HWND>(placed_.front().first->Handle()));
    }
    return 0;
  // Closing the main form is the request to end the program; the window
  // stays until a handler that is still waiting has finished, unless a
  // second close stops it.
  case WM_CLOSE:
    if (Application && Application->MainForm() == this) {
      const bool again = Application->Terminated() && busy_;
      Application->Terminate();
      if (again) ClosedAgainWhileBusy();
      return 0;
    }
    break;
  default:
    break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
