#pragma once
// The root of everything that can raise an event: handlers receive the
// object that raised it as `Sender`. On Windows the program's own; the form
// code's Q_OBJECT (which the Qt build's meta-object compiler reads) says
// nothing here.

class TObject {
public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

#define Q_OBJECT
