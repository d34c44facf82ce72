#pragma once
// The root of everything that can raise an event: handlers receive the
// object that raised it as `Sender`.

#include <QObject>

using TObject = QObject;
