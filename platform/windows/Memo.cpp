#include "platform/Memo.h"

#include "platform/Busy.h"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include "platform/windows/WideText.h"
#include "text/Exceptions.h"

namespace {

HWND EditorWindow(const TMemo& memo) { return static_cast<HWND>(memo.Handle()); }

// The editor as the keyboard user expects it in a window of controls: Tab
// moves the focus on rather than typing a tab, Ctrl+A selects the whole
// text, and Escape does not close the window.
// The context menu is the program's own (see TMemo::ShowMenu), so that it
// can hold entries of the window's.
LRESULT CALLBACK EditorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                                 DWORD_PTR data) {
  switch (message) {
  case WM_CONTEXTMENU:
    reinterpret_cast<TMemo*>(data)->ShowMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return 0;
  case WM_GETDLGCODE: {
    const auto* keys = reinterpret_cast<const MSG*>(lParam);
    const bool keyDown = keys != nullptr && keys->message == WM_KEYDOWN;
    // Asked about Escape, the editor itself closes the window it is in;
    // here Escape comes to the editor, which lets it pass.
    if (keyDown && keys->wParam == VK_ESCAPE)
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTALLKEYS;
    LRESULT code = DefSubclassProc(window, message, wParam, lParam);
    if (keyDown && keys->wParam == VK_TAB) code &= ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS);
    return code;
  }
  case WM_KEYDOWN:
    if (wParam == VK_ESCAPE) return 0;
    break;
  case WM_CHAR:
    if (wParam == 1) {  // Ctrl+A
      SendMessageW(window, EM_SETSEL, 0, -1);
      return 0;
    }
    if (wParam == VK_ESCAPE) return 0;
    break;
  default:
    break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

std::string MemoTextBuffer::Text() const {
  const HWND window = EditorWindow(editor_);
  if (window == nullptr) return {};
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return WideEditorTextToBytes(text);
}

void MemoTextBuffer::SetText(std::string bytes) {
  if (bytes.size() > kMemoCapacity) throw EInvalidOperation(bytes.size(), kMemoCapacity);
  const HWND window = EditorWindow(editor_);
  if (window != nullptr) SetWindowTextW(window, BytesToWideEditorText(bytes).c_str());
}

void MemoTextBuffer::LoadText(std::string bytes) {
  if (Text() != bytes) SetText(std::move(bytes));
}

// The whole text replaced in one edit: the editor's undo brings back the text
// from before.
void MemoTextBuffer::LoadTextAsOneEdit(std::string bytes) {
  if (bytes.size() > kMemoCapacity) throw EInvalidOperation(bytes.size(), kMemoCapacity);
  if (Text() == bytes) return;
  const HWND window = EditorWindow(editor_);
  if (window == nullptr) return;
  SendMessageW(window, EM_SETSEL, 0, -1);
  SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(BytesToWideEditorText(bytes).c_str()));
}

void MemoTextBuffer::BeginUpdate() {
  if (updateDepth_++ == 0 && EditorWindow(editor_) != nullptr)
    SendMessageW(EditorWindow(editor_), WM_SETREDRAW, FALSE, 0);
}

void MemoTextBuffer::EndUpdate() {
  if (updateDepth_ == 0 || --updateDepth_ != 0) return;
  const HWND window = EditorWindow(editor_);
  if (window == nullptr) return;
  SendMessageW(window, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(window, nullptr, TRUE);
}

TMemo::TMemo(TControl* parent) : TControl(parent), lines_(std::make_unique<TMemoStrings>(*this)) {
  Lines = lines_.get();
}

TMemo::~TMemo() = default;

void TMemo::CreateHandle(void* parent, const TBounds& bounds, int id, void* font) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // Screen readers name an editor by the label just before it: a hidden one
  // carries the editor's accessible name.
  if (!AccessibleName().empty()) {
    label_ = CreateWindowExW(0, L"STATIC", Wide(AccessibleName()).c_str(), WS_CHILD | SS_LEFT, 0, 0, 0, 0,
                             static_cast<HWND>(parent), nullptr, instance, nullptr);
  }
  // Lines wrap at the editor's width; the vertical scroll bar is always there.
  handle_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN |
                                ES_AUTOVSCROLL | ES_NOHIDESEL,
                            bounds.left, bounds.top, bounds.width, bounds.height, static_cast<HWND>(parent),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  const HWND window = static_cast<HWND>(handle_);
  if (window == nullptr) return;
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The editor takes what the line view allows (kMemoCapacity), not the
  // system's default of 30,000 characters.
  SendMessageW(window, EM_SETLIMITTEXT, 0, 0);
  SetWindowSubclass(window, EditorProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
  if (readOnly_) SendMessageW(window, EM_SETREADONLY, TRUE, 0);
}

void TMemo::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (handle_ != nullptr) SendMessageW(static_cast<HWND>(handle_), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

namespace {

// The editor's own entries, as the system's menu for an editor has them.
enum EditorCommand : UINT { kUndo = 1, kCut, kCopy, kPaste, kDelete, kSelectAll, kFirstEntry = 100 };

}  // namespace

void TMemo::ShowMenu(int screenX, int screenY) {
  const HWND window = static_cast<HWND>(handle_);
  if (window == nullptr) return;
  SetFocus(window);
  DWORD start = 0, end = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool selected = start != end;
  const bool editable = !readOnly_;
  const auto length = static_cast<DWORD>(GetWindowTextLengthW(window));
  const HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  const auto add = [menu](UINT id, const std::wstring& caption, bool enabled) {
    AppendMenuW(menu, static_cast<UINT>(MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED)), id, caption.c_str());
  };
  add(kUndo, L"&Undo", editable && SendMessageW(window, EM_CANUNDO, 0, 0) != 0);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kCut, L"Cu&t", editable && selected);
  add(kCopy, L"&Copy", selected);
  add(kPaste, L"&Paste", editable && IsClipboardFormatAvailable(CF_UNICODETEXT));
  add(kDelete, L"&Delete", editable && selected);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kSelectAll, L"Select &All", length > 0 && (start != 0 || end != length));
  if (!menuEntries_.empty()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (std::size_t i = 0; i < menuEntries_.size(); ++i) {
    const TMenuEntry& entry = menuEntries_[i];
    const std::string shortcut = ShortCutText(entry.shortcut);
    add(kFirstEntry + static_cast<UINT>(i), Wide(shortcut.empty() ? entry.caption : entry.caption + "\t" + shortcut), !entry.enabled || entry.enabled());
  }

  // From the keyboard: at the caret, or at the editor's corner.
  if (screenX == -1 && screenY == -1) {
    const LRESULT at = SendMessageW(window, EM_POSFROMCHAR, end, 0);
    POINT point{0, 0};
    if (at != -1) point = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    ClientToScreen(window, &point);
    screenX = point.x;
    screenY = point.y;
  }
  const auto chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screenX, screenY, 0, window, nullptr));
  DestroyMenu(menu);
  switch (chosen) {
  case 0:
    return;
  case kUndo:
    SendMessageW(window, WM_UNDO, 0, 0);
    return;
  case kCut:
    SendMessageW(window, WM_CUT, 0, 0);
    return;
  case kCopy:
    SendMessageW(window, WM_COPY, 0, 0);
    return;
  case kPaste:
    SendMessageW(window, WM_PASTE, 0, 0);
    return;
  case kDelete:
    SendMessageW(window, WM_CLEAR, 0, 0);
    return;
  case kSelectAll:
    SendMessageW(window, EM_SETSEL, 0, -1);
    return;
  default:
    break;
  }
  const std::size_t index = chosen - kFirstEntry;
  if (chosen >= kFirstEntry && index < menuEntries_.size()) {
    // A copy: the handler may change the entries.
    const std::function<void()> onClick = menuEntries_[index].onClick;
    if (onClick) onClick();
  }
}

void SetEditorReadOnly(TMemo& memo, bool readOnly) { memo.SetReadOnly(readOnly); }
