#pragma once
// The application object on Windows (platform/Application.h): the message
// loop over the thread's queue.

#include <functional>
#include <string>

#include "platform/Form.h"

class TApplication final : public TCustomApplication {
public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // The caption of the program's message boxes.
  void SetTitle(const std::string& title) { title_ = title; }

  // Shows the main form and handles messages until the application is
  // terminated.
  void Run();

  void Terminate() override;

  // One pass over every pending message; returns when the queue is empty.
  void ProcessMessages();

  // SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) call
  // `handler` with the signal from the event loop, where any work is safe,
  // for as long as the application lives. Windows ends no program by a
  // signal: nothing calls it here.
  void WatchStopSignals(std::function<void(int signal)> /*handler*/) {}
};
