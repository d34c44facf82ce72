#include "platform/Application.h"

#include <cstdio>

#include "platform/Form.h"
#include "platform/qt/StopSignals.h"

TApplication* Application = nullptr;

namespace {

QtMessageHandler toolkitsHandler = nullptr;
void (*whenTheDisplayCannotOpen)() = nullptr;

void WhileTheToolkitStarts(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && whenTheDisplayCannotOpen != nullptr) whenTheDisplayCannotOpen();
  if (toolkitsHandler != nullptr) toolkitsHandler(type, context, text);
  else std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

TApplication::StartWatch::StartWatch(void (*displayCannotOpen)()) {
  whenTheDisplayCannotOpen = displayCannotOpen;
  toolkitsHandler = qInstallMessageHandler(WhileTheToolkitStarts);
}

TApplication::StartWatch::~StartWatch() {
  qInstallMessageHandler(toolkitsHandler);
  whenTheDisplayCannotOpen = nullptr;
}

TApplication::TApplication(int& argc, char** argv, void (*displayCannotOpen)())
    : startWatch_(std::in_place, displayCannotOpen), qt_(argc, argv) {
  startWatch_.reset();
  // The end of the program is ours to decide: closing the main form ends it,
  // but only once a waiting handler has finished.
  QApplication::setQuitOnLastWindowClosed(false);
  Application = this;
}

TApplication::~TApplication() {
  stopSignals_.reset();
  forms_.clear();
  if (Application == this) Application = nullptr;
}

void TApplication::WatchStopSignals(std::function<void(int signal)> handler) {
  stopSignals_ = std::make_unique<StopSignals>(std::move(handler));
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  QCoreApplication::setApplicationName(QString::fromStdString(title));
}

void TApplication::Run() {
  if (terminated_) return;
  if (mainForm_) {
    mainForm_->SetWindowState(mainFormState_);
    mainForm_->show();
  }
  QApplication::exec();
  terminated_ = true;
  if (mainForm_) mainForm_->hide();
}

void TApplication::Terminate() {
  terminated_ = true;
  // Ends the main loop. A handler that waits in ProcessMessages keeps
  // getting its events: processEvents does not look at this request; only
  // the loop the handler returns to does.
  QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
  const MessagePass inside(*this);
  QCoreApplication::processEvents();
}
