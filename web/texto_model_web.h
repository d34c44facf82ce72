#pragma once
// In the page the language models are not compiled in: each is a file the
// page fetches (with progress, and cached) when a command first needs it, and
// hands over here. Until then a command that needs a model stops with
// ModelMissing, the page fetches it and runs the command again.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace web {

class ModelMissing : public std::runtime_error {
public:
  explicit ModelMissing(const std::string& name) : std::runtime_error(name), name_(name) {}
  // The model's name, as the page knows its file.
  const std::string& name() const { return name_; }

private:
  std::string name_;
};

// Takes over `bytes` (from malloc, which aligns them as the models want) as
// the model `name`: "novels" (the newest format's) or "english" (format 2's).
// Throws std::runtime_error, and frees nothing, when they are no such model.
void AdoptModel(const std::string& name, char* bytes, std::size_t size);

}  // namespace web
