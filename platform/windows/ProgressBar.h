#pragma once
// The progress bar on Windows (platform/ProgressBar.h): the system's
// msctls_progress32 class.

#include "platform/windows/Control.h"

class TProgressBar : public TControl {
public:
  explicit TProgressBar(TControl* parent = nullptr) : TControl(parent) {}

  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  void SetPosition(int position);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  void CreateHandle(void* parent, const TBounds& bounds, int id, void* font) override;

private:
  int min_ = 0, max_ = 100, position_ = 0;
  bool visible_ = true;
};
