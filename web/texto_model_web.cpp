// The page's stand-in for the models compiled into texto.exe: the same
// models, read in place from bytes the page fetched.
#include "texto_model_web.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "novel_model.h"
#include "texto_model.h"

namespace {

// malloc's bytes suit any type of the module, so these too: a NovelModel
// reads its tables in place and wants 8-byte aligned bytes.
static_assert(alignof(std::max_align_t) >= 8);

template <typename Model>
struct Adopted {
  std::unique_ptr<char, decltype(&std::free)> bytes{nullptr, &std::free};
  std::optional<Model> model;

  // Takes over `bytes` once they read as a model; throws, freeing nothing,
  // when they do not.
  void Adopt(char* given, std::size_t size) {
    Model adopted{std::string_view(given, size)};
    model.emplace(adopted);
    bytes.reset(given);
  }
};

// Format 2's model.
Adopted<texto::Model>& English() {
  static Adopted<texto::Model> english;
  return english;
}

// The third format's model.
Adopted<texto::NovelModel>& Novels() {
  static Adopted<texto::NovelModel> novels;
  return novels;
}

template <typename Model>
const Model& Given(const Adopted<Model>& adopted, const char* name) {
  if (!adopted.model) throw web::ModelMissing(name);
  return *adopted.model;
}

}  // namespace

namespace web {

void AdoptModel(const std::string& name, char* bytes, std::size_t size) {
  if (name == "novels")
    Novels().Adopt(bytes, size);
  else if (name == "english")
    English().Adopt(bytes, size);
  else
    throw std::runtime_error("no model is called " + name);
}

}  // namespace web

namespace texto {

const Model& Model::English() { return Given(::English(), "english"); }

const NovelModel& NovelModel::Novels() { return Given(::Novels(), "novels"); }

}  // namespace texto
