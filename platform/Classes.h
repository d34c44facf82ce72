#pragma once
// The root of everything that can raise an event: handlers receive the
// object that raised it as `Sender`.

#include <QObject>
#include <functional>

using TObject = QObject;

// An event property (a button's OnClick): the handler the form sets,
// called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;
