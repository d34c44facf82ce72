#pragma once
// The root of everything that can raise an event: handlers receive the
// object that raised it as `Sender`.

#include <functional>

class TObject {
public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

// An event property (a button's OnClick): the handler the form sets,
// called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;
