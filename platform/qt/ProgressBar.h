#pragma once
// The progress bar over Qt (platform/ProgressBar.h): the toolkit's own,
// which assistive technology already knows.

#include <QProgressBar>
#include <string>

class TProgressBar : public QProgressBar {
public:
  explicit TProgressBar(QWidget* parent = nullptr);

  void SetName(const std::string& name) { setObjectName(QString::fromStdString(name)); }
  void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
  void SetAnchors(const std::string& names) { setProperty("Anchors", QString::fromStdString(names)); }

  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  void SetRange(int min, int max) { setRange(min, max); }
  int Position() const { return value(); }
  // Kept within the range, as on Windows (the toolkit would ignore it).
  void SetPosition(int position);
  bool Visible() const { return !isHidden(); }
  void SetVisible(bool visible) { setVisible(visible); }
};
