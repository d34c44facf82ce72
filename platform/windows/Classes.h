#pragma once
// TObject on Windows: the program's own root (platform/Classes.h).

class TObject {
public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};
