#include "platform/Button.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include "platform/qt/FocusMark.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoDefault(false);
  QObject* form = parent != nullptr ? static_cast<QObject*>(parent) : this;
  connect(this, &QPushButton::clicked, form, [this] {
    if (OnClick) OnClick(this);
  });
}

void TButton::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) {
    QPushButton::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    click();
    return;
  case Qt::Key_Right:
  case Qt::Key_Down:
    focusNextPrevChild(true);
    return;
  case Qt::Key_Left:
  case Qt::Key_Up:
    focusNextPrevChild(false);
    return;
  default:
    QPushButton::keyPressEvent(event);
  }
}

namespace {
// True while a button's mouse release is handled: the click it gives then
// comes from the mouse.
bool releasingTheMouse = false;
}  // namespace

void TButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool before = releasingTheMouse;
  releasingTheMouse = true;
  QPushButton::mouseReleaseEvent(event);
  releasingTheMouse = before;
}

bool ClickFromTheMouse() { return releasingTheMouse; }

std::chrono::milliseconds DoubleClickInterval() {
  return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void TButton::focusInEvent(QFocusEvent* event) {
  setDefault(true);
  QPushButton::focusInEvent(event);
}

void TButton::focusOutEvent(QFocusEvent* event) {
  setDefault(false);
  QPushButton::focusOutEvent(event);
}

void TButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  // Inside the style's bevel, over the button's face.
  constexpr int kInset = 2;
  QPainter painter(this);
  const QPalette& colours = palette();
  DrawFocusMark(painter, rect().adjusted(kInset, kInset, -kInset, -kInset),
                FocusMarkColour(colours, {colours.color(QPalette::Button), colours.color(QPalette::Light),
                                          colours.color(QPalette::Window)}));
}
