#include "platform/PassphraseDialog.h"

#include <windows.h>

#include <vector>

#include "platform/Application.h"
#include "platform/PassphraseWords.h"
#include "platform/windows/WideText.h"

namespace {

enum ControlId : WORD { kPassphraseId = 101, kAgainId, kShowId, kNoteId };
constexpr WORD kNoId = 0xFFFF;
// The system's classes as a dialog template names them.
constexpr WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082;

// A dialog template built in memory (DLGTEMPLATE and its items), in the
// dialog's own units: the system scales them to its font.
class DialogTemplate {
public:
  DialogTemplate(DWORD style, const wchar_t* title, short width, short height) {
    Double(style | DS_SETFONT);
    Double(0);      // extended style
    words_.push_back(0);  // the item count, counted as they come
    Word(0), Word(0), Word(static_cast<WORD>(width)), Word(static_cast<WORD>(height));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(title);
    Word(8);
    Text(L"MS Shell Dlg");
  }

  void Add(DWORD style, short x, short y, short width, short height, WORD id, WORD windowClass,
           const wchar_t* text) {
    if (words_.size() % 2 != 0) words_.push_back(0);  // each item on a DWORD
    Double(style | WS_CHILD | WS_VISIBLE);
    Double(0);
    Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(width)),
        Word(static_cast<WORD>(height));
    Word(id);
    Word(0xFFFF);
    Word(windowClass);
    Text(text);
    Word(0);  // no creation data
    ++words_[4];
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
  void Word(WORD word) { words_.push_back(word); }
  void Double(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Text(const wchar_t* text) {
    do Word(static_cast<WORD>(*text));
    while (*text++ != L'\0');
  }

  std::vector<WORD> words_;
};

// A copy of what a field holds, wiped when it goes.
class FieldText {
public:
  explicit FieldText(HWND field) : units_(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0') {
    const int got = GetWindowTextW(field, units_.data(), static_cast<int>(units_.size()));
    length_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  ~FieldText() { base::WipeBytes(units_.data(), units_.size() * sizeof(wchar_t)); }
  FieldText(const FieldText&) = delete;
  FieldText& operator=(const FieldText&) = delete;

  bool Empty() const { return length_ == 0; }
  bool operator==(const FieldText& other) const {
    return length_ == other.length_ && wmemcmp(units_.data(), other.units_.data(), length_) == 0;
  }

  // The text as UTF-8, held as a secret; the buffer it was made in is wiped.
  base::SecretBytes Bytes() const {
    if (length_ == 0) return {};
    const int units = static_cast<int>(length_);
    const int size = WideCharToMultiByte(CP_UTF8, 0, units_.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::vector<char> utf8(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, units_.data(), units, utf8.data(), size, nullptr, nullptr);
    base::SecretBytes bytes(std::string_view(utf8.data(), utf8.size()));
    base::WipeBytes(utf8.data(), utf8.size());
    return bytes;
  }

private:
  std::vector<wchar_t> units_;
  std::size_t length_ = 0;
};

struct DialogState {
  TPassphrasePurpose purpose;
  const TPassphraseRules* rules;
  base::SecretBytes taken;
  LRESULT maskCharacter = 0;
  bool emptying = false;  // the fields are being emptied: nothing to check
};

DialogState& StateOf(HWND dialog) { return *reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

bool Sealing(const DialogState& state) { return state.purpose == TPassphrasePurpose::ppSeal; }

// The note takes its place only while it says something; a screen reader
// hears the change.
void SetNote(HWND dialog, const std::wstring& text) {
  const HWND note = GetDlgItem(dialog, kNoteId);
  SetWindowTextW(note, text.c_str());
  ShowWindow(note, text.empty() ? SW_HIDE : SW_SHOWNA);
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, note, OBJID_WINDOW, CHILDID_SELF);
}

std::wstring Checked(const std::function<std::string(std::string_view)>& rule, const FieldText& field) {
  if (!rule) return {};
  const base::SecretBytes bytes = field.Bytes();
  return Wide(passphrase_words::Sentence(rule(bytes.View())));
}

// A field emptied: first overwritten in place, as far as the control keeps
// its buffer, then cleared, its undo step with it.
void EmptyField(HWND field) {
  if (field == nullptr) return;
  const int length = GetWindowTextLengthW(field);
  if (length > 0) SetWindowTextW(field, std::wstring(static_cast<std::size_t>(length), L' ').c_str());
  SetWindowTextW(field, L"");
  SendMessageW(field, EM_EMPTYUNDOBUFFER, 0, 0);
}

void EmptyFields(HWND dialog) {
  DialogState& state = StateOf(dialog);
  state.emptying = true;
  EmptyField(GetDlgItem(dialog, kPassphraseId));
  EmptyField(GetDlgItem(dialog, kAgainId));
  state.emptying = false;
}

// A passphrase refused for what it holds is told at once. A weak one is
// told while it is typed, and allowed; it only matters for one that seals.
void CheckAsTyped(HWND dialog) {
  const DialogState& state = StateOf(dialog);
  if (state.emptying) return;
  const FieldText typed(GetDlgItem(dialog, kPassphraseId));
  const std::wstring problem = typed.Empty() ? std::wstring() : Checked(state.rules->problem, typed);
  if (!problem.empty() || !Sealing(state)) {
    SetNote(dialog, problem);
    return;
  }
  SetNote(dialog, Checked(state.rules->warning, typed));
}

void TryAccept(HWND dialog) {
  DialogState& state = StateOf(dialog);
  const HWND passphrase = GetDlgItem(dialog, kPassphraseId);
  const FieldText typed(passphrase);
  const std::wstring problem = Checked(state.rules->problem, typed);
  if (!problem.empty()) {
    SetNote(dialog, problem);
    SetFocus(passphrase);
    return;
  }
  if (Sealing(state)) {
    const HWND again = GetDlgItem(dialog, kAgainId);
    if (!(FieldText(again) == typed)) {
      SetNote(dialog, Wide(passphrase_words::kTheTwoDiffer));
      SendMessageW(again, EM_SETSEL, 0, -1);
      SetFocus(again);
      return;
    }
  }
  state.taken = typed.Bytes();
  EmptyFields(dialog);
  EndDialog(dialog, IDOK);
}

void ShowTyped(HWND dialog, bool shown) {
  const DialogState& state = StateOf(dialog);
  for (const int id : {kPassphraseId, kAgainId}) {
    const HWND field = GetDlgItem(dialog, id);
    if (field == nullptr) continue;
    SendMessageW(field, EM_SETPASSWORDCHAR, shown ? 0 : static_cast<WPARAM>(state.maskCharacter), 0);
    InvalidateRect(field, nullptr, TRUE);
  }
}

// The clipboard's text as UTF-8, held as a secret; empty when it has none.
base::SecretBytes ClipboardText(HWND owner) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return {};
  struct Close {
    ~Close() { CloseClipboard(); }
  } close;
  const HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* units = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (units == nullptr) return {};
  struct Unlock {
    HANDLE data;
    ~Unlock() { GlobalUnlock(data); }
  } unlock{data};
  const int length = static_cast<int>(wcslen(units));
  const int size = WideCharToMultiByte(CP_UTF8, 0, units, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::vector<char> utf8(static_cast<std::size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, units, length, utf8.data(), size, nullptr, nullptr);
  base::SecretBytes bytes(std::string_view(utf8.data(), utf8.size()));
  base::WipeBytes(utf8.data(), utf8.size());
  return bytes;
}

// A passphrase field: nothing leaves it for the clipboard, even shown (the
// control copies whatever is not masked), and it has no menu to copy
// from. What is pasted in that the rule refuses (a line break, which the
// control would cut the paste at without a word) is refused whole, and
// the note says why.
LRESULT CALLBACK SecretFieldProcedure(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(field, GWLP_USERDATA));
  switch (message) {
  case WM_COPY:
  case WM_CUT:
  case WM_CONTEXTMENU:
    return 0;
  case WM_CHAR:
    if (wParam == 0x03 || wParam == 0x18) return 0;  // Ctrl+C, Ctrl+X
    break;
  case WM_PASTE: {
    const HWND dialog = GetParent(field);
    const DialogState& state = StateOf(dialog);
    const base::SecretBytes pasted = ClipboardText(field);
    if (!pasted.Empty() && state.rules->problem) {
      const std::string problem = state.rules->problem(pasted.View());
      if (!problem.empty()) {
        SetNote(dialog, Wide(passphrase_words::Sentence(problem)));
        MessageBeep(MB_ICONWARNING);
        return 0;
      }
    }
    break;
  }
  default:
    break;
  }
  return CallWindowProcW(original, field, message, wParam, lParam);
}

void MakeSecretField(HWND field) {
  if (field == nullptr) return;
  SetWindowLongPtrW(field, GWLP_USERDATA, GetWindowLongPtrW(field, GWLP_WNDPROC));
  SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SecretFieldProcedure));
}

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Before WM_INITDIALOG the dialog has no state yet.
  if (message != WM_INITDIALOG && GetWindowLongPtrW(dialog, DWLP_USER) == 0) return FALSE;
  switch (message) {
  case WM_INITDIALOG: {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    DialogState& state = StateOf(dialog);
    const HWND passphrase = GetDlgItem(dialog, kPassphraseId);
    state.maskCharacter = SendMessageW(passphrase, EM_GETPASSWORDCHAR, 0, 0);
    for (const int id : {kPassphraseId, kAgainId}) {
      if (const HWND field = GetDlgItem(dialog, id)) {
        SendMessageW(field, EM_LIMITTEXT, passphrase_words::kMaxCharacters, 0);
        MakeSecretField(field);
      }
    }
    ShowWindow(GetDlgItem(dialog, kNoteId), SW_HIDE);
    // Asked in the middle of a command: the dialog waits for the user.
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    SetFocus(passphrase);
    return FALSE;  // the focus is set
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:
      TryAccept(dialog);
      return TRUE;
    case IDCANCEL:
      EmptyFields(dialog);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kShowId:
      if (HIWORD(wParam) == BN_CLICKED) ShowTyped(dialog, IsDlgButtonChecked(dialog, kShowId) == BST_CHECKED);
      return TRUE;
    case kPassphraseId:
    case kAgainId:
      // Typing again puts the warning back in place of a refusal.
      if (HIWORD(wParam) == EN_CHANGE) CheckAsTyped(dialog);
      return TRUE;
    default:
      return FALSE;
    }
  case WM_DESTROY:
    EmptyFields(dialog);
    return FALSE;
  default:
    return FALSE;
  }
}

// The dialog's layout, in dialog units: the intro, the fields under their
// labels' names, Show, the note, the buttons. The labels stand just before
// their fields, which screen readers name by them.
DialogTemplate MakeTemplate(TPassphrasePurpose purpose) {
  const bool sealing = purpose == TPassphrasePurpose::ppSeal;
  const short width = 240;
  const short fieldsTop = 40;
  const short showTop = static_cast<short>(fieldsTop + (sealing ? 36 : 18));
  const short noteTop = static_cast<short>(showTop + 14);
  const short buttonsTop = static_cast<short>(noteTop + 30);
  DialogTemplate dialog(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                        Wide(sealing ? passphrase_words::kSealTitle : passphrase_words::kRevealTitle).c_str(), width,
                        static_cast<short>(buttonsTop + 21));
  dialog.Add(SS_LEFT | SS_NOPREFIX, 7, 7, 226, 28, kNoId, kStaticClass,
             Wide(sealing ? passphrase_words::kSealIntro : passphrase_words::kRevealIntro).c_str());
  dialog.Add(SS_LEFT, 7, static_cast<short>(fieldsTop + 2), 58, 8, kNoId, kStaticClass, L"&Passphrase:");
  dialog.Add(ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 68, fieldsTop, 165, 13, kPassphraseId,
             kEditClass, L"");
  if (sealing) {
    dialog.Add(SS_LEFT, 7, static_cast<short>(fieldsTop + 20), 58, 8, kNoId, kStaticClass, L"&Again:");
    dialog.Add(ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 68, static_cast<short>(fieldsTop + 18), 165,
               13, kAgainId, kEditClass, L"");
  }
  dialog.Add(BS_AUTOCHECKBOX | WS_TABSTOP, 68, showTop, 120, 10, kShowId, kButtonClass, L"&Show");
  dialog.Add(SS_LEFT | SS_NOPREFIX, 7, noteTop, 226, 26, kNoteId, kStaticClass, L"");
  dialog.Add(BS_DEFPUSHBUTTON | WS_TABSTOP, 129, buttonsTop, 50, 14, IDOK, kButtonClass, L"OK");
  dialog.Add(BS_PUSHBUTTON | WS_TABSTOP, 183, buttonsTop, 50, 14, IDCANCEL, kButtonClass, L"Cancel");
  return dialog;
}

}  // namespace

bool AskPassphrase(TForm* parent, TPassphrasePurpose purpose, const TPassphraseRules& rules,
                   base::SecretBytes& passphrase) {
  // Nobody is there to answer once the program is ending.
  if (Application && Application->Terminated()) return false;
  // What is typed lies in the toolkit's memory too, beyond our reach: from
  // now on the program leaves no core dump.
  base::KeepProcessOutOfCoreDumps();
  const DialogTemplate dialog = MakeTemplate(purpose);
  DialogState state{purpose, &rules, {}, 0, false};
  const INT_PTR answer =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(),
                              static_cast<HWND>(parent != nullptr ? parent->Handle() : nullptr), DialogProcedure,
                              reinterpret_cast<LPARAM>(&state));
  if (answer != IDOK) return false;
  passphrase = std::move(state.taken);
  return true;
}
