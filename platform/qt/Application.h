#pragma once
// The application object over Qt (platform/Application.h): the toolkit's
// application and its event loop.

#include <QApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Form.h"

class StopSignals;

class TApplication final : public TCustomApplication {
public:
  // Creates the Qt application; `argc` and `argv` must outlive this object.
  // A display that cannot be opened is the toolkit's fatal error, which
  // would abort the program and dump its core: `displayCannotOpen`, when
  // given, is called in its place, after the toolkit's own words, and ends
  // the program.
  TApplication(int& argc, char** argv, void (*displayCannotOpen)() = nullptr);
  ~TApplication() override;

  // The name under which the desktop lists the running program and the
  // caption of its message boxes. It is the application name, so the X11
  // window class and the Wayland app id carry it too.
  void SetTitle(const std::string& title);

  // Shows the main form and handles events until the application is
  // terminated.
  void Run();

  void Terminate() override;

  // One pass over every pending event; returns when the queue is empty.
  void ProcessMessages();

  // SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) call
  // `handler` with the signal from the event loop, where any work is safe,
  // for as long as the application lives.
  void WatchStopSignals(std::function<void(int signal)> handler);

private:
  // Watches the toolkit's messages while it starts (before qt_).
  struct StartWatch {
    explicit StartWatch(void (*displayCannotOpen)());
    ~StartWatch();
  };
  std::optional<StartWatch> startWatch_;
  QApplication qt_;
  // After qt_, so that it ends before the toolkit does.
  std::unique_ptr<StopSignals> stopSignals_;
};
