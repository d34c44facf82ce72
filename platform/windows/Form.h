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

#include "platform/Classes.h"
#include "platform/Shortcuts.h"

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// How a window first shows: in its normal state, minimised or maximised.
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

struct TBounds {
  int left = 0, top = 0, width = 0, height = 0;
};

class TControl : public TObject {
public:
  // A control belongs to its parent, which deletes it.
  explicit TControl(TControl* parent);
  ~TControl() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The window text: the form's title, a button's caption.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // Bounds in the description's pixels, relative to the client area.
  void SetBounds(int left, int top, int width, int height) { design_ = {left, top, width, height}; }
  const TBounds& DesignBounds() const { return design_; }
  // "akLeft,akTop,..." as the description writes them; left and top by default.
  void SetAnchors(const std::string& names);
  unsigned Anchors() const { return anchors_; }
  // What assistive technology names and describes the control by, and the
  // tip that shows while the mouse rests on it.
  const std::string& AccessibleName() const { return accessibleName_; }
  void SetAccessibleName(std::string name) { accessibleName_ = std::move(name); }
  const std::string& AccessibleDescription() const { return accessibleDescription_; }
  void SetAccessibleDescription(std::string text) { accessibleDescription_ = std::move(text); }
  const std::string& ToolTip() const { return toolTip_; }
  void SetToolTip(std::string text) { toolTip_ = std::move(text); }

  TControl* Parent() const { return parent_; }
  // The window (an HWND) once made, else null.
  void* Handle() const { return handle_; }

  // Makes the control's window as a child of `parent` at `bounds` (screen
  // pixels) with the control id `id` and the font `font` (an HFONT).
  virtual void CreateHandle(void* parent, const TBounds& bounds, int id, void* font) = 0;

protected:
  void* handle_ = nullptr;

private:
  friend class TForm;
  TControl* parent_;
  std::vector<TControl*> children_;
  std::string name_, caption_, accessibleName_, accessibleDescription_, toolTip_;
  TBounds design_;
  unsigned anchors_ = akLeft | akTop;
};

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
