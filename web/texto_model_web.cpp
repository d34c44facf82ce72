// The page's stand-in for the model compiled into texto.exe: the same Model,
// read in place from bytes the page fetched.
#include "texto_model_web.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "texto_model.h"

namespace {

struct Adopted {
  std::unique_ptr<char, decltype(&std::free)> bytes{nullptr, &std::free};
  std::optional<texto::Model> model;
};

Adopted& English() {
  static Adopted english;
  return english;
}

}  // namespace

namespace web {

void AdoptModel(const std::string& name, char* bytes, std::size_t size) {
  if (name != "english") throw std::runtime_error("no model is called " + name);
  texto::Model model(std::string_view(bytes, size));
  Adopted& english = English();
  english.model.emplace(model);
  english.bytes.reset(bytes);
}

}  // namespace web

namespace texto {

const Model& Model::English() {
  const Adopted& english = ::English();
  if (!english.model) throw web::ModelMissing("english");
  return *english.model;
}

}  // namespace texto
