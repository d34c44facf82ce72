#include "platform/Application.h"

#include "platform/Form.h"

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : qt_(argc, argv) {
  // The end of the program is ours to decide: closing the main form ends it,
  // but only once a waiting handler has finished.
  QApplication::setQuitOnLastWindowClosed(false);
  Application = this;
}

TApplication::~TApplication() {
  forms_.clear();
  if (Application == this) Application = nullptr;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  QCoreApplication::setApplicationName(QString::fromStdString(title));
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
  if (!mainForm_) mainForm_ = form.get();
  forms_.push_back(std::move(form));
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
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } inside(processDepth_);
  QCoreApplication::processEvents();
}
