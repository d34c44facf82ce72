#include "platform/windows/Control.h"

#include <windows.h>

#include "platform/windows/WideText.h"

TControl::TControl(TControl* parent) : parent_(parent) {
  if (parent_ != nullptr) parent_->children_.push_back(this);
}

TControl::~TControl() {
  for (TControl* child : children_) delete child;
  if (handle_ != nullptr && IsWindow(static_cast<HWND>(handle_))) DestroyWindow(static_cast<HWND>(handle_));
}

void TControl::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (handle_ != nullptr) SetWindowTextW(static_cast<HWND>(handle_), Wide(caption_).c_str());
}

void TControl::SetAnchors(const std::string& names) {
  anchors_ = 0;
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    std::string name = names.substr(start, end - start);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (name == "akLeft") anchors_ |= akLeft;
    else if (name == "akTop") anchors_ |= akTop;
    else if (name == "akRight") anchors_ |= akRight;
    else if (name == "akBottom") anchors_ |= akBottom;
    start = end + 1;
  }
}
