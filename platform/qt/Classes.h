#pragma once
// TObject over Qt: the toolkit's own root object (platform/Classes.h).

#include <QObject>

using TObject = QObject;
