#include "platform/Application.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "platform/Button.h"
#include "platform/windows/SystemCalls.h"
#include "platform/windows/WideText.h"

TApplication* Application = nullptr;

namespace {

// Whether the message being dispatched is the mouse's: a button clicked while
// it is handled was clicked with the mouse.
bool dispatchingMouseMessage = false;

// The form's shortcuts first; then Tab, Shift+Tab, Enter and Space move and
// click as in a dialog; everything else goes to its window.
void Dispatch(MSG& message, TForm* mainForm) {
  struct Dispatching {
    bool before;
    explicit Dispatching(const MSG& message) : before(dispatchingMouseMessage) {
      dispatchingMouseMessage = message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST;
    }
    ~Dispatching() { dispatchingMouseMessage = before; }
  } dispatching(message);
  if (mainForm != nullptr && mainForm->TranslateShortcut(&message)) return;
  const auto form = static_cast<HWND>(mainForm ? mainForm->Handle() : nullptr);
  if (form != nullptr && IsDialogMessageW(form, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

TApplication::TApplication(int& /*argc*/, char** /*argv*/) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  Application = this;
}

TApplication::~TApplication() {
  forms_.clear();
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  if (terminated_) return;
  if (mainForm_) {
    mainForm_->SetWindowState(mainFormState_);
    mainForm_->Show();
  }
  MSG message;
  while (!terminated_ && GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message, mainForm_);
  terminated_ = true;
  if (mainForm_) mainForm_->Hide();
}

void TApplication::Terminate() {
  terminated_ = true;
  // Wakes the loop, which then sees the flag. A handler that waits in
  // ProcessMessages goes on getting its messages until it returns.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void TApplication::ProcessMessages() {
  const MessagePass inside(*this);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // For the loop that owns it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message, mainForm_);
  }
}

bool ClickFromTheMouse() { return dispatchingMouseMessage; }

std::chrono::milliseconds DoubleClickInterval() { return std::chrono::milliseconds(GetDoubleClickTime()); }

void SystemBeep(unsigned type) { ::MessageBeep(type); }

void SystemMessageBox(void* owner, const std::string& caption, const std::string& text) {
  // A box without an icon; Ctrl+C in it copies its caption, text and button.
  MessageBoxW(static_cast<HWND>(owner), Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_SETFOREGROUND);
}

bool SystemYesNoBox(void* owner, const std::string& caption, const std::string& text) {
  return MessageBoxW(static_cast<HWND>(owner), Wide(text).c_str(), Wide(caption).c_str(),
                     MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES;
}

std::vector<std::string> ProgramArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}
