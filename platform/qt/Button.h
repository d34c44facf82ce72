#pragma once
// A push button that behaves as the keyboard user expects of a dialog
// button: Space and Enter click it while it has the focus, it is drawn as the
// default button while it has the focus, and the arrow keys move the focus on
// (Right and Down forward, Left and Up backward). Its focus is marked with a
// ring that stands out from the button in any palette.

#include <QPushButton>

#include "platform/Classes.h"

class TButton : public QPushButton {
  Q_OBJECT
public:
  explicit TButton(QWidget* parent = nullptr);

  // What a click does. The click reaches it through the form the button is
  // on, as the form's own handler.
  TNotifyEvent OnClick;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
