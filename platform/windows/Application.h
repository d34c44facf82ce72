#pragma once
// The application object: its title, its main form, the terminated flag and
// the message loop. One instance, reached through the global `Application`.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Form.h"

class TApplication {
public:
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize() {}

  // The caption of the program's message boxes.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  TForm* MainForm() const { return mainForm_; }
  // The first form created becomes the main form.
  template <typename Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
  }

  // How the launch asks the main form to open (TForm::WindowState).
  void SetMainFormState(TWindowState state) { mainFormState_ = state; }

  // Shows the main form and handles messages until the application is
  // terminated.
  void Run();

  // Marks the application as ending. In the message loop itself that ends
  // the loop; inside a handler that waits in ProcessMessages the handler runs
  // to its end first, and the loop ends once control is back in it.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // As Terminate(), for an end that does not wait (the session ends): a
  // handler that waits should end its work now. StopSignal() is 0 until then.
  void Stop(int reason) {
    stopSignal_ = reason;
    Terminate();
  }
  int StopSignal() const { return stopSignal_; }
  // Ends the application at the user's request without waiting for the
  // handler that waits, which should end its work now, as on Stop().
  void StopAtOnce() {
    stoppedAtOnce_ = true;
    Terminate();
  }
  // Whether a handler that waits should end its work now.
  bool Stopping() const { return stopSignal_ != 0 || stoppedAtOnce_; }

  // One pass over every pending message; returns when the queue is empty.
  void ProcessMessages();
  bool ProcessingMessages() const { return processDepth_ > 0; }

  // SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) call
  // `handler` with the signal from the event loop, where any work is safe,
  // for as long as the application lives. Windows ends no program by a
  // signal: nothing calls it here.
  void WatchStopSignals(std::function<void(int signal)> /*handler*/) {}

private:
  std::string title_;
  TForm* mainForm_ = nullptr;
  TWindowState mainFormState_ = TWindowState::wsNormal;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool terminated_ = false;
  int stopSignal_ = 0;
  bool stoppedAtOnce_ = false;
  int processDepth_ = 0;
};
