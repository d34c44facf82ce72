#pragma once
// The application object (TApplication): its title, its main form, the
// terminated flag and the event loop. One instance, reached through the
// global `Application`. What it is on every platform is TCustomApplication
// below; the platform's TApplication adds how it starts, its event loop
// (Run, ProcessMessages, Terminate) and its title's reach.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Form.h"

class TCustomApplication {
public:
  virtual ~TCustomApplication() = default;
  TCustomApplication(const TCustomApplication&) = delete;
  TCustomApplication& operator=(const TCustomApplication&) = delete;

  void Initialize() {}

  const std::string& Title() const { return title_; }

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

  // Marks the application as ending. In the event loop itself that ends the
  // loop; inside a handler that waits in ProcessMessages the handler runs to
  // its end first, and the loop ends once control is back in it.
  virtual void Terminate() = 0;
  bool Terminated() const { return terminated_; }

  // Ends the application because of `signal` (SIGTERM, SIGHUP, SIGINT; on
  // Windows the session's end): as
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

  // True while some handler is inside ProcessMessages.
  bool ProcessingMessages() const { return processDepth_ > 0; }

protected:
  TCustomApplication() = default;

  // Held for one pass of ProcessMessages.
  class MessagePass {
  public:
    explicit MessagePass(TCustomApplication& application) : depth_(application.processDepth_) { ++depth_; }
    ~MessagePass() { --depth_; }
    MessagePass(const MessagePass&) = delete;
    MessagePass& operator=(const MessagePass&) = delete;

  private:
    int& depth_;
  };

  std::string title_;
  TForm* mainForm_ = nullptr;
  TWindowState mainFormState_ = TWindowState::wsNormal;
  // The platform's destructor empties it while the toolkit still stands.
  std::vector<std::unique_ptr<TForm>> forms_;
  bool terminated_ = false;

private:
  int stopSignal_ = 0;
  bool stoppedAtOnce_ = false;
  int processDepth_ = 0;
};

#ifdef VEXTREL_PLATFORM_WINDOWS
#include "platform/windows/Application.h"
#else
#include "platform/qt/Application.h"
#endif

extern TApplication* Application;
