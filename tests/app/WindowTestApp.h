#pragma once
// The application object for an in-process window test, and a wait for the
// window manager to have framed a window.

#include <QTest>
#include <QWidget>

#include "platform/Application.h"

inline TApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "vextrel";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the other statics at exit crashes.
  static TApplication* app = new TApplication(argc, argv);
  if (app->Title().empty()) app->SetTitle("vextrel");
  return *app;
}

// Shows `window` and waits until it is framed at `outer` (or 20 s have
// gone: the first window of a run may wait for its fonts' cache to be built,
// seconds on a busy machine, and the wait ends as soon as the frame is
// there).
inline bool ShowFramed(QWidget& window, const QRect& outer) {
  window.show();
  window.activateWindow();
  return QTest::qWaitFor(
      [&] { return window.frameGeometry() == outer && window.isActiveWindow(); }, 20000);
}
