#pragma once
// A push button (the system's BUTTON class). Space clicks it while it has
// the focus, and so does Enter: it is the default button while focused.

#include <chrono>
#include <functional>

#include "platform/Form.h"

class TButton : public TControl {
public:
  explicit TButton(TControl* parent = nullptr) : TControl(parent) {}

  // What a click does.
  TNotifyEvent OnClick;
  // The form calls it when the button is pressed.
  void Click() {
    if (OnClick) OnClick(this);
  }

  void CreateHandle(void* parent, const TBounds& bounds, int id, void* font) override;
};

// Whether the click being handled now came from the mouse, not from Space or
// Enter on a focused button.
bool ClickFromTheMouse();
// The system's double-click time: a second click within it of the first is
// the second half of a double click.
std::chrono::milliseconds DoubleClickInterval();
