#pragma once
// The application object: its title, its main form, the terminated flag and
// the event loop. One instance, reached through the global `Application`.

#include <QApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Form.h"

class StopSignals;

class TApplication {
public:
  // Creates the Qt application; `argc` and `argv` must outlive this object.
  // A display that cannot be opened is the toolkit's fatal error, which
  // would abort the program and dump its core: `displayCannotOpen`, when
  // given, is called in its place, after the toolkit's own words, and ends
  // the program.
  TApplication(int& argc, char** argv, void (*displayCannotOpen)() = nullptr);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize() {}

  // The name under which the desktop lists the running program and the
  // caption of its message boxes. It is the application name, so the X11
  // window class and the Wayland app id carry it too.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);

  TForm* MainForm() const { return mainForm_; }
  // The first form created becomes the main form.
  template <typename Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    Adopt(std::move(form));
  }

  // How the launch asks the main form to open (TForm::WindowState).
  void SetMainFormState(TWindowState state) { mainFormState_ = state; }

  // Shows the main form and handles events until the application is
  // terminated.
  void Run();

  // Marks the application as ending. In the event loop itself that ends the
  // loop; inside a handler that waits in ProcessMessages the handler runs to
  // its end first, and the loop ends once control is back in it.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Ends the application because of `signal` (SIGTERM, SIGHUP, SIGINT): as
  // Terminate() does, but a handler that waits should end its work now
  // rather than finish it. StopSignal() is 0 until then.
  void Stop(int signal) {
    stopSignal_ = signal;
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

  // One pass over every pending event; returns when the queue is empty.
  void ProcessMessages();
  // True while some handler is inside ProcessMessages.
  bool ProcessingMessages() const { return processDepth_ > 0; }

  // SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) call
  // `handler` with the signal from the event loop, where any work is safe,
  // for as long as the application lives.
  void WatchStopSignals(std::function<void(int signal)> handler);

private:
  void Adopt(std::unique_ptr<TForm> form);

  // Watches the toolkit's messages while it starts (before qt_).
  struct StartWatch {
    explicit StartWatch(void (*displayCannotOpen)());
    ~StartWatch();
  };
  std::optional<StartWatch> startWatch_;
  QApplication qt_;
  // After qt_, so that it ends before the toolkit does.
  std::unique_ptr<StopSignals> stopSignals_;
  std::string title_;
  TForm* mainForm_ = nullptr;
  TWindowState mainFormState_ = TWindowState::wsNormal;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool terminated_ = false;
  int stopSignal_ = 0;
  bool stoppedAtOnce_ = false;
  int processDepth_ = 0;
};
