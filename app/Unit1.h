#pragma once
// The main window: the editor and the two buttons that convert its text.

#include <string>

#include "platform/Button.h"
#include "platform/Classes.h"
#include "platform/Form.h"
#include "platform/Memo.h"
#include "runner/RunResult.h"

class TForm1 : public TForm {
  Q_OBJECT
public:
  explicit TForm1(QWidget* parent = nullptr);

  void Button1Click(TObject* Sender);
  // Runs one outside program from `commandLine` and waits for its end while
  // the window stays live. False when it could not be started, or was not
  // because the program is ending on a signal. `result`, when
  // given, receives its exit status and the end of its standard error.
  // `keptMessage`, when given, receives the message about a program that
  // cannot start in place of the message box (the beep still sounds).
  bool RunProgramAndWaitForRelease(const std::string& commandLine, runner::RunResult* result = nullptr,
                                   std::string* keptMessage = nullptr);
  void Button2Click(TObject* Sender);

  TMemo* Memo1;
  TButton* Button1;
  TButton* Button2;
};

extern TForm1* Form1;
