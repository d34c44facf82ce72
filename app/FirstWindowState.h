// How the launch asks the first window to open, in the terms of the form of
// whichever platform the program is built for (both name the states alike).
#pragma once

#include "app/LaunchOptions.h"
#include "platform/Form.h"

inline TWindowState FirstWindowState(LaunchWindowState state) {
  switch (state) {
  case LaunchWindowState::Maximized:
    return TWindowState::wsMaximized;
  case LaunchWindowState::Minimized:
    return TWindowState::wsMinimized;
  case LaunchWindowState::Normal:
    break;
  }
  return TWindowState::wsNormal;
}
