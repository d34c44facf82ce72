#pragma once
// The root of everything that can raise an event (TObject): handlers receive
// the object that raised it as `Sender`; and the kinds the forms' and the
// controls' properties take.

#include <functional>

#ifdef VEXTREL_PLATFORM_WINDOWS
#include "platform/windows/Classes.h"
#else
#include "platform/qt/Classes.h"
#endif

// An event property (a button's OnClick): the handler the form sets,
// called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The edges of its form a control keeps its distance to.
enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// How a window first shows: in its normal state, minimised or maximised.
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
