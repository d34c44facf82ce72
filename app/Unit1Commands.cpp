// The window's two commands: each runs one conversion over the editor text
// while the window shows it is busy, and tells the user when it failed.

#include <chrono>
#include <optional>
#include <string>

#include "app/ApplicationRunHost.h"
#include "app/Conversion.h"
#include "app/FolderLock.h"
#include "app/Messages.h"
#include "app/Unit1.h"
#include "base/UserSentences.h"
#include "platform/Application.h"
#include "platform/Busy.h"
#include "platform/Button.h"
#include "platform/Dialogs.h"
#include "runner/Runner.h"

namespace {

// While a conversion runs the window stays live (it repaints, moves and can
// be closed), but a second conversion must not start inside the first one
// over the same work files: the form is busy, and the cursor says so. The
// buttons stay enabled: disabling the clicked one would throw the keyboard
// focus on to the next control, and a screen reader would announce each one
// passed. The editor refuses edits until the conversion ends: its result, or
// the text from before the click, replaces the editor text, and anything
// typed, pasted or dropped meanwhile would vanish with it. Its text can still
// be selected, scrolled and copied.
class BusyWindow {
public:
  explicit BusyWindow(TForm1& form) : form_(form) {
    form_.SetBusy(true);
    ShowBusyCursor();
    SetEditorReadOnly(*form_.Memo1, true);
  }
  ~BusyWindow() {
    SetEditorReadOnly(*form_.Memo1, false);
    RestoreCursor();
    form_.SetBusy(false);
  }
  BusyWindow(const BusyWindow&) = delete;
  BusyWindow& operator=(const BusyWindow&) = delete;

private:
  TForm1& form_;
};

using TextConversion = ConversionResult (*)(TStrings&, const RunTool&, const Sealing&);

// The last command's conversion and when it ended; none has yet when empty.
struct Ended {
  TextConversion conversion;
  std::chrono::steady_clock::time_point when;
};
std::optional<Ended> lastCommand;

// The second click of a double click (given to a button by habit) lands once
// a quick command has ended: within the system's double-click time of that
// end, a click of the mouse on the same button is part of the first and
// starts nothing. Space and Enter always act, and so does the other button.
bool SecondHalfOfADoubleClick(TextConversion conversion) {
  return ClickFromTheMouse() && lastCommand && lastCommand->conversion == conversion &&
         std::chrono::steady_clock::now() - lastCommand->when < DoubleClickInterval();
}

// One command: the folder's lock, the busy window around the conversion, and
// the message when it failed.
void RunCommand(TForm1& form, TextConversion conversion, const std::string& failure) {
  // A click while a command runs is refused without a word: the busy cursor
  // and the form's busy state already tell why.
  if (form.Busy() || SecondHalfOfADoubleClick(conversion)) return;
  FolderLock lock;
  if (lock.Refused()) {
    const std::string refused = "Another conversion is running in this folder.";
    ShowMessage(base::UserSentence(refused) + ("\n\n" + refused));
    return;
  }
  ConversionResult result;
  bool asked = false;
  {
    BusyWindow busy(form);
    // A tool that cannot start is told in the command's own message.
    const RunTool run = [&form](const std::string& commandLine, runner::RunResult* ran, int inheritedFd) {
      std::string toldInTheFailure;
      return form.RunProgramAndWaitForRelease(commandLine, ran, &toldInTheFailure, inheritedFd);
    };
    result = conversion(*form.Memo1->Lines, run,
                        Sealing{&form.Passphrase, [&form, &asked] {
                                  asked = true;
                                  return form.AskRevealPassphrase();
                                }});
  }
  // A command that shows a dialog or a message holds the second click of a
  // double click there, and a click once it has been answered is one of its
  // own.
  const bool quiet = !asked && result.done && result.notice.empty();
  if (quiet) lastCommand = Ended{conversion, std::chrono::steady_clock::now()};
  else lastCommand.reset();
  // A passphrase asked for, or forgotten as wrong, shows at once.
  form.UpdateSealMark();
  // Ending at once (a signal, or the user stopped the tool): the command was
  // cut short on purpose, and nobody waits for a message.
  if (Application->Stopping()) return;
  // Cancel in the passphrase dialog ends the command as it stands.
  if (result.declined) return;
  // Each message leads with a sentence in the user's words; what the tools
  // said, which names files the user never sees, follows as the detail.
  if (!result.done)
    ShowMessage(base::UserSentence(result.reason) +
                ("\n\n" + failure + "\n\n" + result.reason + "\n\nThe text is as it was."));
  if (result.done && !result.notice.empty())
    ShowMessage(base::UserSentencesOfEachLine(result.notice) + "\n\n" + result.notice);
}

}  // namespace

void TForm1::ClosedAgainWhileBusy() {
  if (askingToStop_ || Application->Stopping()) return;
  askingToStop_ = true;
  const bool stop = AskYesNo(messages::kStopTheTool);
  askingToStop_ = false;
  if (!stop) return;
  Application->StopAtOnce();
  runner::StopRunningToolsWithGrace();
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  RunCommand(*this, EncodeText, "The text could not be disguised.");
}

void TForm1::Button2Click(TObject* /*Sender*/) {
  RunCommand(*this, DecodeText, "The text could not be turned back.");
}
