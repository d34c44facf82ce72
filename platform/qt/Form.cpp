#include "platform/Form.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "platform/Application.h"
#include "platform/qt/FormAccessible.h"
#include "platform/qt/Scaling.h"
#include "platform/qt/ScreenFit.h"

namespace {

unsigned ParseAnchors(const QVariant& value) {
  if (!value.isValid()) return akLeft | akTop;
  unsigned anchors = 0;
  const QStringList names = value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& raw : names) {
    const QString name = raw.trimmed();
    if (name == QLatin1String("akLeft")) anchors |= akLeft;
    else if (name == QLatin1String("akTop")) anchors |= akTop;
    else if (name == QLatin1String("akRight")) anchors |= akRight;
    else if (name == QLatin1String("akBottom")) anchors |= akBottom;
  }
  return anchors;
}

// The width of the frame and title bar the window manager puts around the
// client area; zero until the window manager has framed the window.
QMargins FrameMargins(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle ? handle->frameMargins() : QMargins();
}

// The part of the screen a window may take (the desktop's panels left out)
// on the screen that holds the window's stored top-left corner.
QRect AvailableArea(const QWidget& window, const QPoint& topLeft) {
  const QScreen* screen = QGuiApplication::screenAt(topLeft);
  if (!screen) screen = window.screen();
  return screen ? screen->availableGeometry() : QRect();
}

// How long after the window first shows the form keeps looking for the
// window manager's frame. No window manager, no frame: it then stops.
constexpr int kFrameWatchMs = 5000;
constexpr int kFrameWatchIntervalMs = 20;

} // namespace

QString ClosestFontFamily(const QString& wanted, int pixelSize, int lineHeight) {
  // The font itself, then sans-serif faces close to it in look, then the
  // desktop's own sans-serif face: the first of them the machine has whose
  // line height at this size is the one the form was laid out with, so the
  // controls keep their stored bounds. Faces of the same look differ in
  // their line height (at 11 pixels Liberation Sans measures 12, DejaVu Sans
  // 13, Noto Sans 15, the Type 1 Helvetica clones 16), so a face is taken by
  // what it measures, not by its name alone. Where none measures it, the
  // closest one is taken, and the controls are scaled to it.
  QFont sans;
  sans.setStyleHint(QFont::SansSerif);
  const QStringList candidates{wanted,          QStringLiteral("Microsoft Sans Serif"),
                               QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                               QStringLiteral("Arial"),           QStringLiteral("DejaVu Sans"),
                               sans.defaultFamily()};
  const QStringList available = QFontDatabase::families();
  QString best;
  int bestDistance = 0;
  for (const QString& family : candidates) {
    if (!available.contains(family, Qt::CaseInsensitive)) continue;
    QFont font(family);
    font.setPixelSize(pixelSize);
    const int distance = lineHeight > 0 ? std::abs(QFontMetrics(font).height() - lineHeight) : 0;
    if (best.isEmpty() || distance < bestDistance) {
      best = family;
      bestDistance = distance;
    }
    if (distance == 0) break;
  }
  return best.isEmpty() ? sans.defaultFamily() : best;
}

TForm::TForm(QWidget* parent) : QWidget(parent) {
  // Assistive technology gets each object's interface from the factories
  // installed; forms have one of their own.
  [[maybe_unused]] static const bool accessibleForms = [] {
    QAccessible::installFactory(FormAccessibleFactory);
    return true;
  }();
  horzScrollBar_ = new QScrollBar(Qt::Horizontal, this);
  vertScrollBar_ = new QScrollBar(Qt::Vertical, this);
  horzScrollBar_->hide();
  vertScrollBar_->hide();
  horzScrollBar_->setFocusPolicy(Qt::NoFocus);
  vertScrollBar_->setFocusPolicy(Qt::NoFocus);
  connect(horzScrollBar_, &QScrollBar::valueChanged, this, &TForm::LayOut);
  connect(vertScrollBar_, &QScrollBar::valueChanged, this, &TForm::LayOut);
}

TForm::~TForm() = default;

void TForm::Loaded() {
  ApplyFont();
  ScaleControls();
  LayOut();
}

void TForm::ApplyFont() {
  if (fontName_.isEmpty() || fontHeight_ == 0) return;
  const int screenPixelsPerInch = logicalDpiY();
  fontPixelHeight_ = std::abs(ScaledFontHeight(fontHeight_, pixelsPerInch_, screenPixelsPerInch));
  // The line height the stored layout asks for at this resolution: the one
  // it was laid out with, scaled as the font is.
  const int wantedTextHeight = ScaledFontHeight(textHeight_, pixelsPerInch_, screenPixelsPerInch);
  QFont font(ClosestFontFamily(fontName_, fontPixelHeight_, wantedTextHeight));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(fontPixelHeight_);
  setFont(font);
  measuredTextHeight_ = QFontMetrics(font).height();
}

void TForm::ScaleControls() {
  controls_.clear();
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget == horzScrollBar_ || widget == vertScrollBar_) continue;
    QRect bounds = widget->geometry();
    if (textHeight_ > 0 && measuredTextHeight_ > 0)
      bounds = ScaledControlBounds(bounds, measuredTextHeight_, textHeight_);
    controls_.push_back({widget, bounds, ParseAnchors(widget->property("Anchors"))});
  }
}

QRect TForm::DesignBounds(const QWidget* control) const {
  for (const Control& c : controls_)
    if (c.widget == control) return c.bounds;
  return {};
}

// The stored size is the outer one; the client area is what remains once the
// window manager's frame is taken off.
QSize TForm::DesignClientSize() const {
  return QSize(width_ - placedMargins_.left() - placedMargins_.right(),
               height_ - placedMargins_.top() - placedMargins_.bottom());
}

void TForm::PlaceWindow() {
  if (width_ <= 0 || height_ <= 0) return;
  placedMargins_ = FrameMargins(*this);
  const QRect stored(left_, top_, width_, height_);
  const QRect outer = FitOnScreen(stored, AvailableArea(*this, stored.topLeft()));
  placedClientSize_ = outer.size().shrunkBy(placedMargins_);
  // Placed by its client area: where the frame goes is then the window
  // manager's sum, not a guess of Qt's made before the frame existed.
  setGeometry(QRect(outer.topLeft() + QPoint(placedMargins_.left(), placedMargins_.top()),
                    placedClientSize_));
  placed_ = true;
  LayOut();
}

// The frame's size is known only once the window manager has framed the
// window. Until the user resizes the window, keep its outer size the stored one.
// A minimised or maximised window is left alone: placing it would show it in
// its normal state. Restored, it is followed again.
void TForm::FollowFrame() {
  if (!placed_ || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) ||
      FrameMargins(*this) == placedMargins_ || size() != placedClientSize_)
    return;
  PlaceWindow();
}

QSize TForm::ScrollExtent() const {
  QSize extent(0, 0);
  for (const Control& c : controls_) {
    // A control that stretches with the window never needs scrolling to.
    if (!((c.anchors & akLeft) && (c.anchors & akRight)))
      extent.setWidth(std::max(extent.width(), c.bounds.x() + c.bounds.width()));
    if (!((c.anchors & akTop) && (c.anchors & akBottom)))
      extent.setHeight(std::max(extent.height(), c.bounds.y() + c.bounds.height()));
  }
  return extent;
}

void TForm::LayOut() {
  const QSize client = size();
  const QSize extent = ScrollExtent();
  const bool horz = autoScroll_ && client.width() < extent.width();
  const bool vert = autoScroll_ && client.height() < extent.height();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int visibleWidth = client.width() - (vert ? bar : 0);
  const int visibleHeight = client.height() - (horz ? bar : 0);

  horzScrollBar_->setRange(0, horz ? std::max(0, extent.width() - visibleWidth) : 0);
  horzScrollBar_->setPageStep(std::max(1, visibleWidth));
  horzScrollBar_->setGeometry(0, client.height() - bar, std::max(0, visibleWidth), bar);
  horzScrollBar_->setVisible(horz);
  vertScrollBar_->setRange(0, vert ? std::max(0, extent.height() - visibleHeight) : 0);
  vertScrollBar_->setPageStep(std::max(1, visibleHeight));
  vertScrollBar_->setGeometry(client.width() - bar, 0, bar, std::max(0, visibleHeight));
  vertScrollBar_->setVisible(vert);

  const QSize design = DesignClientSize();
  const int dx = horz ? horzScrollBar_->value() : 0;
  const int dy = vert ? vertScrollBar_->value() : 0;
  for (const Control& c : controls_) {
    QRect r = c.bounds;
    const int rightGap = design.width() - (c.bounds.x() + c.bounds.width());
    const int bottomGap = design.height() - (c.bounds.y() + c.bounds.height());
    if (c.anchors & akRight) {
      if (c.anchors & akLeft) r.setWidth(std::max(0, client.width() - rightGap - r.x()));
      else r.moveLeft(client.width() - rightGap - r.width());
    }
    if (c.anchors & akBottom) {
      if (c.anchors & akTop) r.setHeight(std::max(0, client.height() - bottomGap - r.y()));
      else r.moveTop(client.height() - bottomGap - r.height());
    }
    c.widget->setGeometry(r.translated(-dx, -dy));
  }
  horzScrollBar_->raise();
  vertScrollBar_->raise();
}

bool TForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
  case QEvent::Move:
  case QEvent::Resize:
  case QEvent::Expose:
  case QEvent::WindowActivate:
    FollowFrame();
    break;
  default:
    break;
  }
  return handled;
}

// The window is placed before it first shows, and only then given the state
// it opens in: the stored place and size are its normal ones, and a window
// placed once minimised or maximised would be shown in its normal state.
void TForm::setVisible(bool visible) {
  if (visible && !placed_ && isWindow()) {
    PlaceWindow();
    switch (windowState_) {
    case TWindowState::wsMinimized:
      setWindowState(Qt::WindowMinimized);
      break;
    case TWindowState::wsMaximized:
      setWindowState(Qt::WindowMaximized);
      break;
    case TWindowState::wsNormal:
      break;
    }
  }
  QWidget::setVisible(visible);
}

void TForm::showEvent(QShowEvent* event) {
  if (!watchingForFrame_ && isWindow()) {
    watchingForFrame_ = true;
    WatchForFrame();
  }
  QWidget::showEvent(event);
}

// The window manager frames the window some time after it is mapped, and
// says so only through a window property that reaches no widget event:
// look for it until it has come.
void TForm::WatchForFrame() {
  auto* timer = new QTimer(this);
  timer->setInterval(kFrameWatchIntervalMs);
  QElapsedTimer clock;
  clock.start();
  connect(timer, &QTimer::timeout, this, [this, timer, clock] {
    FollowFrame();
    if (!FrameMargins(*this).isNull() || clock.elapsed() > kFrameWatchMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

QKeySequence KeySequenceOf(TShortCut shortcut) {
  Qt::KeyboardModifiers modifiers;
  if (shortcut.modifiers & smCtrl) modifiers |= Qt::ControlModifier;
  if (shortcut.modifiers & smShift) modifiers |= Qt::ShiftModifier;
  if (shortcut.modifiers & smAlt) modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(shortcut.key)));
}

void TForm::AddShortcut(unsigned key, unsigned modifiers, std::function<void()> handler, const std::string& hint) {
  auto* action = new QAction(this);
  action->setShortcut(KeySequenceOf(TShortCut{key, modifiers}));
  action->setShortcutContext(Qt::WindowShortcut);
  action->setToolTip(QString::fromStdString(hint));
  addAction(action);
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
}

void TForm::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.busy = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

// Closing the main form is the request to end the program. The window stays
// on screen until the program has ended: a handler that is still waiting for
// events gets to finish first, unless a second close stops it.
void TForm::closeEvent(QCloseEvent* event) {
  if (Application && Application->MainForm() == this) {
    event->ignore();
    const bool again = Application->Terminated() && busy_;
    Application->Terminate();
    if (again) ClosedAgainWhileBusy();
    return;
  }
  QWidget::closeEvent(event);
}
