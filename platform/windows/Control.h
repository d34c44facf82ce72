#pragma once
// What every control on Windows is (TControl): a window of the system's own
// class, with the settings the form description gives it. The form lays its
// controls out and makes their windows (TForm::Loaded); a control knows
// nothing of the form beyond being its child.

#include <string>
#include <utility>
#include <vector>

#include "platform/Classes.h"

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
