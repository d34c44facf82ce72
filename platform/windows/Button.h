#pragma once
// A push button (the system's BUTTON class). Space clicks it while it has
// the focus, and so does Enter: it is the default button while focused.

#include "platform/windows/Control.h"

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
