#pragma once
// The application object (TApplication): its title, its main form, the
// terminated flag and the event loop. One instance, reached through the
// global `Application`.

#include "platform/Form.h"

#ifdef VEXTREL_PLATFORM_WINDOWS
#include "platform/windows/Application.h"
#else
#include "platform/qt/Application.h"
#endif

extern TApplication* Application;
