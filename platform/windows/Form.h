#pragma once
// The controls and the form on Windows, over the system's own window
// classes. The form code made from the form description (ui_Unit1.h) sets
// the stored settings; the form's constructor then calls Loaded(), which
// makes the windows: the form at its stored place and outer size, and its
// controls in the stored tab order, scaled from the description's resolution
// to the screen's and anchored to the form's edges.
//
// No header of the platform includes the system's own: its macros (DeleteFile,
// MessageBeep, ...) would rename the program's functions of the same names.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Shortcuts.h"
#include "platform/windows/Control.h"


class TForm : public TControl {
public:
  explicit TForm(TControl* parent = nullptr);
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
  const std::string& FontName() const { return fontName_; }
  void SetFontName(std::string value) { fontName_ = std::move(value); }
  int FontHeight() const { return fontHeight_; }
  void SetFontHeight(int value) { fontHeight_ = value; }
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool value) { autoScroll_ = value; }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState value) { windowState_ = value; }
  // The order Tab moves the focus in; controls not named follow in the
  // order they were made.
  void SetTabOrder(std::initializer_list<TControl*> order) { tabOrder_.assign(order); }

  // Whether a command is running in this form: the cursor over the form is
  // the busy one, and the controls stay as they are.
  bool Busy() const { return busy_; }
  void SetBusy(bool busy);

  // Shows the form in its window state (the first time) or brings it back.
  void Show();
  void Hide();

  // A key that calls `handler` wherever the focus is in the form: `key` is
  // a virtual-key code ('P'), `modifiers` the TShortcutModifier bits held
  // with it. Add them before the form shows. `hint` tells what it does.
  void AddShortcut(unsigned key, unsigned modifiers, std::function<void()> handler, const std::string& hint = {});
  // Whether `message` (a MSG* taken from the queue) was a shortcut of the
  // form; it has been handled then. The message loop asks first.
  bool TranslateShortcut(void* message);

  // The form's window procedure, for the window class.
  std::intptr_t HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  void CreateHandle(void* parent, const TBounds& bounds, int id, void* font) override;

protected:
  // Makes the windows from the stored settings. Call once, after the
  // controls have been created.
  void Loaded();
  // The main form closed again, once its first close has asked the program
  // to end, while a command still runs (Busy): the user may not want to wait
  // for it. The end stays asked for either way.
  virtual void ClosedAgainWhileBusy() {}

private:
  void LayOut();
  TControl* ControlOf(void* handle) const;

  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int pixelsPerInch_ = 96;
  int textHeight_ = 0;
  std::string fontName_;
  int fontHeight_ = 0;
  bool autoScroll_ = true;
  TWindowState windowState_ = TWindowState::wsNormal;
  bool busy_ = false;
  bool shown_ = false;
  std::vector<TControl*> tabOrder_;
  // Scaled to the screen: the controls' bounds and the design client size.
  std::vector<std::pair<TControl*, TBounds>> placed_;
  int designClientWidth_ = 0, designClientHeight_ = 0;
  void* font_ = nullptr;       // HFONT
  void* toolTips_ = nullptr;   // the tooltip window
  void* lastFocus_ = nullptr;  // the control that had the focus when the form was left
  struct Shortcut {
    unsigned key, modifiers;
    std::function<void()> handler;
  };
  std::vector<Shortcut> shortcuts_;
  void* accelerators_ = nullptr;  // HACCEL, made from shortcuts_ when first needed
};
