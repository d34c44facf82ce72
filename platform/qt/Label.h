#pragma once
// A line of text on the form, named by its text for screen readers. It can
// be hidden and shown again.

#include <QLabel>
#include <string>

class TLabel : public QLabel {
public:
  explicit TLabel(QWidget* parent = nullptr);

  void SetName(const std::string& name) { setObjectName(QString::fromStdString(name)); }
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
  // Bounds in the description's pixels, relative to the client area.
  void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
  // "akLeft,akTop,..." as the description writes them (TForm::Loaded).
  void SetAnchors(const std::string& names) { setProperty("Anchors", QString::fromStdString(names)); }
  std::string ToolTip() const { return toolTip().toStdString(); }
  void SetToolTip(const std::string& text) { setToolTip(QString::fromStdString(text)); }
  void SetAccessibleDescription(const std::string& text) { setAccessibleDescription(QString::fromStdString(text)); }
  bool Visible() const { return !isHidden(); }
  void SetVisible(bool visible) { setVisible(visible); }
};
