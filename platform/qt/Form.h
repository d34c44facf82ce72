#pragma once
// The base of every window of the program. Its stored bounds are those of
// the outer frame, title bar included, as the window manager draws it; its
// controls may be anchored to its edges; it scrolls its controls into reach
// when its client area is too small for them; and it adapts its font and
// controls to the screen's resolution.
//
// A form description sets the stored settings as properties (Left, Top,
// Width, Height, PixelsPerInch, TextHeight, FontName, FontHeight on the form;
// Anchors on a control) and the form's constructor calls Loaded() once the
// controls exist.

#include <QFont>
#include <QKeySequence>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/Classes.h"
#include "platform/Shortcuts.h"


class QScrollBar;

class TForm : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Left READ Left WRITE SetLeft)
  Q_PROPERTY(int Top READ Top WRITE SetTop)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
  Q_PROPERTY(int TextHeight READ TextHeight WRITE SetTextHeight)
  Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
  Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)
  Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE SetAutoScroll)

public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value) { left_ = value; }
  void SetTop(int value) { top_ = value; }
  void SetWidth(int value) { width_ = value; }
  void SetHeight(int value) { height_ = value; }
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int value) { pixelsPerInch_ = value; }
  int TextHeight() const { return textHeight_; }
  void SetTextHeight(int value) { textHeight_ = value; }
  QString FontName() const { return fontName_; }
  void SetFontName(const QString& value) { fontName_ = value; }
  int FontHeight() const { return fontHeight_; }
  void SetFontHeight(int value) { fontHeight_ = value; }
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool value) { autoScroll_ = value; }
  // The state the window opens in when it first shows. Minimised, it opens
  // without being activated; either way its normal place and size, those it
  // shows at once restored, are the stored ones.
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState value) { windowState_ = value; }

  // The controls' bounds as the form description gives them, after scaling.
  QRect DesignBounds(const QWidget* control) const;
  // The font height in pixels chosen for this screen, and the measured
  // height of "0" in that font.
  int FontPixelHeight() const { return fontPixelHeight_; }
  int MeasuredTextHeight() const { return measuredTextHeight_; }

  // Whether a command is running in this form. The form stays live and its
  // controls stay as they are (disabling the focused one would move the
  // focus); the busy state is told to assistive technology.
  bool Busy() const { return busy_; }
  void SetBusy(bool busy);

  // A key that calls `handler` wherever the focus is in the form: `key` is
  // an upper-case letter or digit ('P'), `modifiers` the TShortcutModifier
  // bits held with it. `hint` tells what it does.
  void AddShortcut(unsigned key, unsigned modifiers, std::function<void()> handler, const std::string& hint = {});

  QScrollBar* HorzScrollBar() const { return horzScrollBar_; }
  QScrollBar* VertScrollBar() const { return vertScrollBar_; }

protected:
  // Applies the stored settings: font, scaling, anchors. Call once, after the
  // controls have been created.
  void Loaded();

  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void setVisible(bool visible) override;
  void resizeEvent(QResizeEvent* event) override;
  // The main form closed again, once its first close has asked the program
  // to end, while a command still runs (Busy): the user may not want to wait
  // for it. The end stays asked for either way.
  virtual void ClosedAgainWhileBusy() {}

private:
  struct Control {
    QWidget* widget;
    QRect bounds;  // scaled design bounds, relative to the unscrolled client area
    unsigned anchors;
  };

  void ApplyFont();
  void ScaleControls();
  void PlaceWindow();
  void WatchForFrame();
  void FollowFrame();
  void LayOut();
  QSize DesignClientSize() const;
  QSize ScrollExtent() const;

  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int pixelsPerInch_ = 96;
  int textHeight_ = 0;
  QString fontName_;
  int fontHeight_ = 0;
  bool autoScroll_ = true;
  TWindowState windowState_ = TWindowState::wsNormal;
  bool busy_ = false;

  int fontPixelHeight_ = 0;
  int measuredTextHeight_ = 0;
  std::vector<Control> controls_;
  QScrollBar* horzScrollBar_ = nullptr;
  QScrollBar* vertScrollBar_ = nullptr;
  bool placed_ = false;
  bool watchingForFrame_ = false;
  QMargins placedMargins_;
  QSize placedClientSize_;
};

// The key sequence Qt knows `shortcut` by.
QKeySequence KeySequenceOf(TShortCut shortcut);

// The family the form uses for `wanted` at `pixelSize`: the first of the
// font itself and the sans-serif faces close to it that the machine has and
// whose line height there is `lineHeight`; else the one whose line height
// comes closest.
QString ClosestFontFamily(const QString& wanted, int pixelSize, int lineHeight);
