#include "platform/ProgressBar.h"

#include <algorithm>

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
}

void TProgressBar::SetPosition(int position) { setValue(std::clamp(position, minimum(), maximum())); }
