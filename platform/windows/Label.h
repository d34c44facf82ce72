#pragma once
// A line of text on the form (the system's STATIC class): screen readers
// name it by its text. It can be hidden and shown again.

#include "platform/windows/Control.h"

class TLabel : public TControl {
public:
  explicit TLabel(TControl* parent = nullptr) : TControl(parent) {}

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  void CreateHandle(void* parent, const TBounds& bounds, int id, void* font) override;

private:
  bool visible_ = true;
};
